/*
 * Shows the core's messages and asks its questions on the given stream, keeping both in order in
 * one list under a single mutex. Say prints the prefixed line; ShowMessage records the text and
 * releases the lock before calling Say, because the mutex is not recursive. Ask answers from the
 * fixed choice, or else prompts and reads a reply from standard input.
 */
#include "cli/ConsoleFrontEnd.h"

#include <iostream>
#include <string>

namespace t740::cli {

ConsoleFrontEnd::ConsoleFrontEnd(std::ostream& err, Answer answer) : err_(err), answer_(answer) {}

void ConsoleFrontEnd::Say(const std::string& text) {
    std::lock_guard lock(mutex_);
    err_ << "t740ctl: " << text << '\n' << std::flush;
}

void ConsoleFrontEnd::ShowMessage(const std::string& text, MessageStyle) {
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(text);
    }
    Say(text);
}

bool ConsoleFrontEnd::Ask(const std::string& question) {
    std::lock_guard lock(mutex_);
    messages_.push_back(question);
    switch (answer_) {
    case Answer::Yes:
        err_ << "t740ctl: " << question << " yes (--yes)\n" << std::flush;
        return true;
    case Answer::No:
        err_ << "t740ctl: " << question << " no (give --yes to answer yes)\n" << std::flush;
        return false;
    case Answer::AskTerminal:
        break;
    }
    err_ << "t740ctl: " << question << " [y/N] " << std::flush;
    std::string reply;
    // End of input counts as no; only y, Y, yes, Yes and YES count as yes.
    if (!std::getline(std::cin, reply)) return false;
    return reply == "y" || reply == "Y" || reply == "yes" || reply == "Yes" || reply == "YES";
}

std::vector<std::string> ConsoleFrontEnd::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

} // namespace t740::cli
