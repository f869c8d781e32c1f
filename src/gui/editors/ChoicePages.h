// The editor's pages that give a key one value: another key or a mouse
// function (the key page), a multimedia entry, a keyboard function. The
// dialog decides which page shows and what the record's kind is; these
// pages hold the inputs and read the value back for Apply.
#pragma once

#include "core/model/KeyCode.h"

#include <QObject>
#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace t740 {

class IniFile;

enum class EditorPage { Key, Macro, Media, Function };

class ChoicePages : public QObject {
    Q_OBJECT
public:
    // The controls go on `dialog`, each named after its skin key.
    explicit ChoicePages(QWidget& dialog);

    void Place(const IniFile& skin);
    // Every text and list in this language.
    void SetLanguage(int language);

    // Shows the controls of `page` and hides the others'; its input takes
    // the focus. `stored` is the record's value, on the first page of an
    // opening; `kind` the record's kind.
    void Show(EditorPage page, uint16_t kind, std::optional<uint32_t> stored);

    // The keyboard box shows `key`, switched on if the mouse list was.
    void TakeKey(KeyCode key);
    // The key the keyboard box shows; 0 for none.
    KeyCode ShownKey() const { return keyCode_; }
    // Whether a key press is a key for the keyboard box.
    bool TakesKeys() const;
    // Whether the key box is the dialog's focus: there keys are captured.
    bool HoldsFocus() const;
    // No key: the box empty (a new opening).
    void ForgetKey();
    // No key, and the keyboard box on (Clear).
    void ClearKey();

    // What Apply writes for a record of the page's kind.
    uint32_t Value(EditorPage page) const;

signals:
    // The keyboard box or the mouse list was switched on: the key gets a key.
    void keyModeChosen();
    // A list entry was chosen.
    void modified();

private:
    void SetKeyBoxMode(bool keyboard);
    void ShowKeyName();
    void FillLists();

    int language_ = 0;
    KeyCode keyCode_ = 0;

    QLabel* keyPrompt_;
    QLineEdit* keyBox_;
    QCheckBox* keyboardCheck_;
    QLabel* keyboardLabel_;
    QCheckBox* mouseCheck_;
    QLabel* mouseLabel_;
    QComboBox* mouseCombo_;
    QLabel* mediaPrompt_;
    QComboBox* mediaCombo_;
    QLabel* functionPrompt_;
    QComboBox* functionCombo_;
};

} // namespace t740
