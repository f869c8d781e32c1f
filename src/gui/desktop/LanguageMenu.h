// The tray's language menu: the languages the program ships, named in their
// own language, and the system's choice. A choice is kept in the settings
// and every window follows it at once.
#pragma once

#include <QObject>
#include <cstdint>

class QAction;
class QMenu;
class QWidget;

namespace t740 {

class LanguageMenu : public QObject {
    Q_OBJECT
public:
    // The menu is made as a child of `parent`.
    explicit LanguageMenu(QWidget* parent);
    ~LanguageMenu() override;

    QMenu* Menu() const { return menu_; }

public slots:
    // The language every text is in now (its index in the language table).
    void SetLanguage(int index);

signals:
    // The user chose; the setting is written already.
    void languageChosen(int index);

private:
    void Choose(uint32_t languageId);
    void Retranslate();

    QMenu* menu_ = nullptr;
    QAction* system_ = nullptr;
    int language_ = 0;
};

} // namespace t740
