// How the desktop program speaks to the user: messages, yes/no questions,
// the exit question and links to open. Each is a message box or the
// desktop's opener unless replaced (tests catch them).
#pragma once

#include "core/app/FrontEnd.h"

#include <QIcon>
#include <QString>
#include <QUrl>
#include <functional>

namespace t740 {

class UserPrompts {
public:
    explicit UserPrompts(QIcon icon);

    using MessageSink = std::function<void(const QString&, FrontEnd::MessageStyle)>;
    using QuestionSink = std::function<bool(const QString&)>;
    // What the user chose when asked about changes not yet applied on exit.
    enum class ExitChoice { Apply, Discard, Stay };
    // The exit question's texts, in the user's language.
    struct ExitTexts {
        QString question, apply, discard, stay;
    };
    using ExitQuestion = std::function<ExitChoice(const ExitTexts&)>;
    using UrlOpener = std::function<bool(const QUrl&)>;
    // A question with two named answers, the first preselected; true for it.
    using ChoiceQuestion =
        std::function<bool(const QString& question, const QString& first, const QString& second)>;

    void SetMessageSink(MessageSink sink) { message_ = std::move(sink); }
    void SetQuestionSink(QuestionSink sink) { question_ = std::move(sink); }
    void SetExitQuestion(ExitQuestion question) { exitQuestion_ = std::move(question); }
    void SetUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    void SetChoiceQuestion(ChoiceQuestion question) { choice_ = std::move(question); }

    void ShowMessage(const QString& text, FrontEnd::MessageStyle style) const;
    // Yes/No with No preselected; true for Yes.
    bool Ask(const QString& question) const;
    ExitChoice AskExit(const ExitTexts& texts) const;
    bool AskChoice(const QString& question, const QString& first, const QString& second) const;
    // False when nothing could open it.
    bool Open(const QUrl& url) const;

private:
    QIcon icon_;
    MessageSink message_;
    QuestionSink question_;
    ExitQuestion exitQuestion_;
    UrlOpener urlOpener_;
    ChoiceQuestion choice_;
};

} // namespace t740
