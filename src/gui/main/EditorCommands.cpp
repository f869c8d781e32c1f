#include "gui/main/EditorCommands.h"

#include "core/util/Settings.h"
#include "gui/editors/KeyEditor.h"
#include "gui/main/MainWindow.h"

namespace t740 {

EditorCommands::EditorCommands(MainWindow& window) : QObject(&window), window_(window) {}

EditorCommands::~EditorCommands() = default;

KeyEditor& EditorCommands::MakeEditor() {
    if (editor_) return *editor_;
    editor_ = new KeyEditor(window_.Context(), SettingsKey::AppSection("PROFILES"), window_.Paths(),
                            &window_);
    editor_->OnLanguage(window_.LanguageIndex());
    editor_->SetMessageSink(
        [this](const QString& text) { window_.ShowMessage(text, FrontEnd::MessageStyle::Error); });
    editor_->SetQuestionSink([this](const QString& question) { return window_.Ask(question); });
    editor_->SetUrlOpener([this](const QUrl& url) { window_.OpenUrl(url); });
    connect(&window_, &MainWindow::languageChanged, editor_, &KeyEditor::OnLanguage);
    connect(editor_, &KeyEditor::shown, this, &EditorCommands::editorShown);
    return *editor_;
}

void EditorCommands::Open(const KeyboardView::EditorRequest& request) {
    KeyEditor& editor = MakeEditor();
    if (editor.OpenCount() > 0) return;
    KeyEditor::Opening opening;
    opening.row = request.row;
    opening.buttonId = request.buttonId;
    opening.macroOnly = request.macroOnly;
    if (const ImageButton* b = window_.View().Button(request.buttonId); b && b->isVisible())
        opening.keyRect = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    editor.Run(opening);
}

void EditorCommands::OpenMacroEditor() {
    window_.View().OpenAssignmentEditor(kMacroEditButton);
}

void EditorCommands::CancelIfOpen() {
    if (editor_) editor_->CancelIfOpen();
}

bool EditorCommands::IsOpen() const {
    return editor_ && editor_->OpenCount() > 0;
}

} // namespace t740
