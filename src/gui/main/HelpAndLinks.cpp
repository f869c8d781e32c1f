/*
 * Opens the about box, the help page and the skin's link. When nothing opens an address, it
 * reports this to stderr and in a message. ReadLink must run before About or OpenLink, which use
 * linkText_. OnLanguage sets the language of both the about box and that message.
 */
#include "gui/main/HelpAndLinks.h"

#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/UserPrompts.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <cstdio>

namespace t740 {

HelpAndLinks::HelpAndLinks(std::filesystem::path helpFolder, const UserPrompts& prompts,
                           QIcon appIcon, QObject* parent)
    : QObject(parent), helpFolder_(std::move(helpFolder)), prompts_(prompts),
      appIcon_(std::move(appIcon)) {}

HelpAndLinks::~HelpAndLinks() {
    DeleteAbout();
}

void HelpAndLinks::ReadLink(const IniFile& skin) {
    // The program has no web site of its own.
    const std::optional<std::string> link = ReadScreenValue(skin, skin::kScreenLink);
    // Without a link value in the skin, the text is the help page's local file URL, built from
    // helpFolder_.
    linkText_ = link ? QString::fromStdString(*link) : HelpPage().toString();
}

void HelpAndLinks::OnLanguage(int index) {
    languageIndex_ = index;
    if (about_) about_->OnLanguage(index);
}

const QDialog* HelpAndLinks::AboutBox() const {
    return about_.data();
}

void HelpAndLinks::CloseAbout() {
    if (about_) about_->close();
}

void HelpAndLinks::DeleteAbout() {
    // The about box has no parent, so it is deleted here; the destructor also calls this. QPointer
    // turns null once the box is gone.
    if (about_) delete about_.data();
}

void HelpAndLinks::About() {
    if (about_) {
        about_->raise();
        return;
    }
    // Made only when none exists, using the link text and icon as they are at that moment.
    about_ = new AboutDialog(linkText_, appIcon_);
    connect(about_, &AboutDialog::helpRequested, this, &HelpAndLinks::Help);
    about_->OnLanguage(languageIndex_);
    about_->show();
}

QUrl HelpAndLinks::HelpPage() const {
    return QUrl::fromLocalFile(QString::fromStdString((helpFolder_ / "index.html").string()));
}

void HelpAndLinks::Help() {
    OpenUrl(HelpPage());
}

void HelpAndLinks::OpenLink() {
    OpenUrl(QUrl(linkText_));
}

void HelpAndLinks::OpenUrl(const QUrl& url) {
    // When UserPrompts::Open returns false, nothing took the address. A local file is then
    // reported by its path, and anything else by its URL text.
    if (prompts_.Open(url)) return;
    // No browser or file viewer: say so rather than nothing at all.
    const std::string where =
        url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString().toStdString();
    std::fprintf(stderr, "t740lmx: nothing could open %s\n", where.c_str());
    prompts_.ShowMessage(QString::fromStdString(FormatText(
                             LookupText(TextKey("MAIN_NO_OPENER"), languageIndex_), where)),
                         FrontEnd::MessageStyle::Error);
}

} // namespace t740
