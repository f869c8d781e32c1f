// What the window offers about itself: the about box, the help page and
// the skin's link, and opening any address with a plain message when
// nothing on the desktop can open it.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <filesystem>

class QDialog;

namespace t740 {

class AboutDialog;
class IniFile;
class UserPrompts;

class HelpAndLinks : public QObject {
    Q_OBJECT
public:
    HelpAndLinks(std::filesystem::path helpFolder, const UserPrompts& prompts, QIcon appIcon,
                 QObject* parent);
    ~HelpAndLinks() override;

    // The link comes from the skin; without an address there it leads to
    // the help page that ships with the program.
    void ReadLink(const IniFile& skin);
    const QString& LinkText() const { return linkText_; }
    void OnLanguage(int index);
    // The about box is a window of its own, open or null.
    const QDialog* AboutBox() const;
    void CloseAbout();
    void DeleteAbout();

public slots:
    void About();
    void Help();
    void OpenLink();
    void OpenUrl(const QUrl& url);

private:
    QUrl HelpPage() const;

    std::filesystem::path helpFolder_;
    const UserPrompts& prompts_;
    QIcon appIcon_;
    QString linkText_;
    int languageIndex_ = 0;
    QPointer<AboutDialog> about_;
};

} // namespace t740
