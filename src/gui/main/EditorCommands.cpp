/*
 * Opens the single key editor for the keyboard view's requests and passes language changes and
 * cancellation on to it. MakeEditor creates the editor when it is first needed, wires it to the
 * host for messages, questions and links, and keeps it for later openings. Calls that arrive
 * before it exists, such as OnLanguage or CancelIfOpen, are dropped.
 */
#include "gui/main/EditorCommands.h"

#include "core/util/Settings.h"
#include "gui/editors/KeyEditor.h"
#include "gui/main/CommandHost.h"

namespace t740 {

EditorCommands::EditorCommands(CommandHost& host, AppContext& context, const ProgramPaths& paths,
                               KeyboardView& view)
    : QObject(host.DialogParent()), host_(host), context_(context), paths_(paths), view_(view) {}

EditorCommands::~EditorCommands() = default;

KeyEditor& EditorCommands::MakeEditor() {
    // Later calls return the same editor. Only the first call hands it the host's current
    // language, because OnLanguage does nothing while editor_ is null.
    if (editor_) return *editor_;
    editor_ =
        new KeyEditor(context_, SettingsKey::AppSection("PROFILES"), paths_, host_.DialogParent());
    editor_->OnLanguage(host_.LanguageIndex());
    editor_->SetMessageSink(
        [this](const QString& text) { host_.ShowMessage(text, FrontEnd::MessageStyle::Error); });
    editor_->SetQuestionSink([this](const QString& question) { return host_.Ask(question); });
    editor_->SetUrlOpener([this](const QUrl& url) { host_.OpenUrl(url); });
    connect(editor_, &KeyEditor::shown, this, &EditorCommands::editorShown);
    return *editor_;
}

void EditorCommands::Open(const KeyboardView::EditorRequest& request) {
    KeyEditor& editor = MakeEditor();
    // If the editor is already running, for instance when a second click arrives during its modal
    // run, this request is dropped.
    if (editor.OpenCount() > 0) return;
    KeyEditor::Opening opening;
    opening.row = request.row;
    opening.buttonId = request.buttonId;
    opening.macroOnly = request.macroOnly;
    // A hidden or unknown button leaves keyRect as a default, null rectangle.
    if (const ImageButton* b = view_.Button(request.buttonId); b && b->isVisible())
        opening.keyRect = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    editor.Run(opening);
}

void EditorCommands::OpenMacroEditor() {
    // Goes through the view so that the key shows as selected while the editor runs.
    view_.OpenAssignmentEditor(kMacroEditButton);
}

void EditorCommands::CancelIfOpen() {
    if (editor_) editor_->CancelIfOpen();
}

void EditorCommands::OnLanguage(int index) {
    if (editor_) editor_->OnLanguage(index);
}

bool EditorCommands::IsOpen() const {
    return editor_ && editor_->OpenCount() > 0;
}

} // namespace t740
