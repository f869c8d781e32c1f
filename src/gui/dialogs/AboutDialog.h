// The about box: what the program is, its version, its copyright and the
// configured link. One at a time, modeless; OK closes and destroys it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace t740 {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const QString& link, const QIcon& icon, QWidget* parent = nullptr);

    // The texts of the language with this index.
    void OnLanguage(int index);

signals:
    void helpRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* about_;
    QLabel* copyright_;
    QLabel* link_;
    QPushButton* ok_;
};

} // namespace t740
