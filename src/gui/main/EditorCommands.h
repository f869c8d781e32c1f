// The main window's way into the assignment editor: a click on a key or G
// button and the macro-edit button open it, modally, for that button's
// record; removal of the keyboard and the exit cancel it. The window owns
// one editor for the whole run and hands these events here.
#pragma once

#include "gui/main/KeyboardView.h"

#include <QObject>

namespace t740 {

class KeyEditor;
class MainWindow;

class EditorCommands : public QObject {
    Q_OBJECT
public:
    explicit EditorCommands(MainWindow& window);
    ~EditorCommands() override;

    // The keyboard view's request; returns once the editor closed.
    void Open(const KeyboardView::EditorRequest& request);
    // Button 1007: G9's record, on the macro page only, centred.
    void OpenMacroEditor();
    // Cancels the editor if it is open.
    void CancelIfOpen();
    bool IsOpen() const;

    // Null until the first opening.
    KeyEditor* Editor() const { return editor_; }

signals:
    // The editor has shown for a request (for tests and measurements).
    void editorShown();

private:
    KeyEditor& MakeEditor();

    MainWindow& window_;
    KeyEditor* editor_ = nullptr;
};

} // namespace t740
