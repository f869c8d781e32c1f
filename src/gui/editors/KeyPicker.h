// The program's own key picker (the editor's keyboard button): every key a
// key can be given, by name in the current language, with a filter box. It
// stands in for keys that cannot be typed: the desktop keeps them, or the
// user's keyboard has none. Its filter box is named "filter", its list "keys".
#pragma once

#include "core/model/KeyCode.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace t740 {

class KeyPicker : public QDialog {
    Q_OBJECT
public:
    KeyPicker(int language, QWidget* parent = nullptr);

    // The chosen key; 0 until one is chosen.
    KeyCode Chosen() const { return chosen_; }

    // Selects `key` in the list, when it is listed.
    void Select(KeyCode key);

    // Shows only the keys whose name holds every word of `text`.
    void SetFilter(const QString& text);

signals:
    void keyChosen(KeyCode key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose();

    QLineEdit* filter_;
    QListWidget* list_;
    QPushButton* ok_;
    KeyCode chosen_ = 0;
};

} // namespace t740
