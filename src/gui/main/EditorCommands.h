// The main window's way into the key editor: a click on a key or G button
// and the macro-edit button open it, modally, for that button's record;
// removal of the keyboard and the exit cancel it. The window owns one
// editor for the whole run and hands these events here.
#pragma once

#include "core/util/Paths.h"
#include "gui/main/KeyboardView.h"

#include <QObject>

namespace t740 {

struct AppContext;
class CommandHost;
class KeyEditor;

class EditorCommands : public QObject {
    Q_OBJECT
public:
    // The editor is made, when first needed, as a child of the host's
    // dialog parent; it edits the working model of `context`.
    EditorCommands(CommandHost& host, AppContext& context, const ProgramPaths& paths,
                   KeyboardView& view);
    ~EditorCommands() override;

    // The keyboard view's request; returns once the editor closed.
    void Open(const KeyboardView::EditorRequest& request);
    // The macro button: G9's record, on the macro page only, centred.
    void OpenMacroEditor();
    // Cancels the editor if it is open.
    void CancelIfOpen();
    bool IsOpen() const;
    // The editor's texts follow the language.
    void OnLanguage(int index);

    // Null until the first opening.
    KeyEditor* Editor() const { return editor_; }

signals:
    // The editor has shown for a request (for tests and measurements).
    void editorShown();

private:
    KeyEditor& MakeEditor();

    CommandHost& host_;
    AppContext& context_;
    ProgramPaths paths_;
    KeyboardView& view_;
    KeyEditor* editor_ = nullptr;
};

} // namespace t740
