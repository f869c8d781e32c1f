/*
 * Asks whether to update outdated firmware, then either ends the process or opens the updater from
 * the help folder. The four callbacks set in the constructor are the only way Offer reaches the
 * user or the system, so each can be replaced on its own.
 */
#include "gui/dialogs/FirmwarePrompt.h"

#include "core/text/FormatText.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace t740 {

FirmwarePrompt::FirmwarePrompt(std::filesystem::path helpFolder)
    : helpFolder_(std::move(helpFolder)) {
    ask = [](const QString& text, const QString& title) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        return box.exec() == QMessageBox::Ok;
    };
    open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    tell = [](const QString& text, const QString& title) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
    };
    // Output is flushed first because _Exit skips exit handlers and stdio flushing, and the stderr
    // note would otherwise be lost.
    endProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
}

void FirmwarePrompt::Offer() {
    const int index = CurrentLanguageIndex();
    const auto text = [index](std::string_view key) {
        return QString::fromStdString(LookupText(key, index));
    };
    if (!ask(text(TextKey("UPDATE_VERSION_LOW")), text(TextKey("UPDATE_VERSION_TITLE")))) {
        std::fprintf(stderr, "t740lmx: the keyboard's firmware is too old; ending\n");
        // If a replaced endProcess returns, Offer stops here without opening anything.
        endProcess(0);
        return;
    }
    const std::filesystem::path updater = helpFolder_ / kVersionCheckUpdater;
    // The program keeps running whatever comes of it, and says what did.
    std::error_code ec;
    // An error from the check counts as no updater, and the message names the help folder rather
    // than the file.
    if (!std::filesystem::is_regular_file(updater, ec)) {
        std::fprintf(stderr, "t740lmx: no firmware updater at %s\n", updater.c_str());
        tell(QString::fromStdString(
                 FormatText(LookupText(TextKey("UPDATE_NOT_FOUND"), index), helpFolder_.string())),
             text(TextKey("UPDATE_VERSION_TITLE")));
        return;
    }
    // A false result means nothing could open the file; the failure goes both to stderr and to
    // tell.
    if (!open(QUrl::fromLocalFile(QString::fromStdString(updater.string())))) {
        std::fprintf(stderr, "t740lmx: cannot open the firmware updater %s\n", updater.c_str());
        tell(text(TextKey("UPDATE_RUN_FAILED")), text(TextKey("UPDATE_VERSION_TITLE")));
    }
}

} // namespace t740
