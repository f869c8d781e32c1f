/*
 * Builds the program's default user prompts: each kind of prompt is a stored function, filled here
 * with a Qt message box dressed in the program's icon and look, or with the desktop's URL opener.
 * The public calls only forward to those functions, and a setter can replace any of them. When a
 * function is empty, each call gives a fixed fallback answer.
 */
#include "gui/dialogs/UserPrompts.h"

#include "gui/skin/ProgramLook.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace t740 {

UserPrompts::UserPrompts(QIcon icon) : icon_(std::move(icon)) {
    // The program's icon and look on every box it asks with.
    const auto dress = [this](QMessageBox& box) {
        box.setWindowIcon(icon_);
        DressMessageBox(box);
    };
    message_ = [dress](const QString& text, FrontEnd::MessageStyle style) {
        // No icon and an empty title; OK is the only button.
        QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
        dress(box);
        if (style == FrontEnd::MessageStyle::TopMost)
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
    };
    question_ = [dress](const QString& question) {
        QMessageBox box(QMessageBox::Question, QString(), question,
                        QMessageBox::Yes | QMessageBox::No);
        dress(box);
        // No is the default, so Enter alone never answers yes.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    exitQuestion_ = [dress](const ExitTexts& texts) {
        QMessageBox box(QMessageBox::Question, QString(), texts.question, QMessageBox::NoButton);
        dress(box);
        QPushButton* apply = box.addButton(texts.apply, QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(texts.discard, QMessageBox::DestructiveRole);
        QPushButton* stay = box.addButton(texts.stay, QMessageBox::RejectRole);
        // Stay is both the default and the Escape button; any close other than Apply or Discard
        // keeps the program running.
        box.setDefaultButton(stay);
        box.setEscapeButton(stay);
        box.exec();
        return box.clickedButton() == apply     ? ExitChoice::Apply
               : box.clickedButton() == discard ? ExitChoice::Discard
                                                : ExitChoice::Stay;
    };
    choice_ = [dress](const QString& question, const QString& first, const QString& second) {
        QMessageBox box(QMessageBox::Question, QString(), question, QMessageBox::NoButton);
        dress(box);
        QPushButton* one = box.addButton(first, QMessageBox::AcceptRole);
        QPushButton* two = box.addButton(second, QMessageBox::RejectRole);
        // Escape picks the second answer, so it returns false.
        box.setDefaultButton(one);
        box.setEscapeButton(two);
        box.exec();
        return box.clickedButton() == one;
    };
    urlOpener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void UserPrompts::ShowMessage(const QString& text, FrontEnd::MessageStyle style) const {
    if (message_) message_(text, style);
}

bool UserPrompts::Ask(const QString& question) const {
    // No question function answers false.
    return question_ && question_(question);
}

UserPrompts::ExitChoice UserPrompts::AskExit(const ExitTexts& texts) const {
    // Without a question the changes go, as a quit without applying.
    return exitQuestion_ ? exitQuestion_(texts) : ExitChoice::Discard;
}

bool UserPrompts::AskChoice(const QString& question, const QString& first,
                            const QString& second) const {
    // Without a function the second answer, false, is taken.
    return choice_ && choice_(question, first, second);
}

bool UserPrompts::Open(const QUrl& url) const {
    // False when there is no opener or the opener fails.
    return urlOpener_ && urlOpener_(url);
}

} // namespace t740
