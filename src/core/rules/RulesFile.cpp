/*
 * Locates, reads, edits and follows the rules file. LoadRules turns a missing file into empty
 * rules and size, read or parse failures into errors. EditRules runs load, change and atomic write
 * under the lock slot g_slot, and RulesKeeper keeps the last good rules across reloads.
 */
#include "core/rules/RulesFile.h"

#include "core/util/AtomicFile.h"
#include "core/util/Paths.h"

#include <cerrno>
#include <system_error>

namespace t740 {

namespace {
UserLock::Slot g_slot("t740lmx-rules.lock");
} // namespace

std::filesystem::path RulesFilePath() {
    return ConfigHome() / "T740LMX" / "app-profiles.conf";
}

RulesLoad LoadRules(const std::filesystem::path& file) {
    RulesLoad load;
    std::error_code ec;
    // A failed existence check falls through, so the read below reports it.
    if (!std::filesystem::exists(file, ec) && !ec) return load; // no rules yet
    if (std::filesystem::file_size(file, ec) > kMaxRulesFileBytes && !ec) {
        load.error = file.string() + ":1: the file is larger than " +
                     std::to_string(kMaxRulesFileBytes / 1024) + " KiB";
        return load;
    }
    std::string bytes, error;
    if (!ReadWholeFile(file, bytes, &error)) {
        load.error = error;
        return load;
    }
    RulesParse parse = ParseRules(bytes);
    if (!parse.Ok()) {
        load.error = file.string() + ":" + parse.error;
        return load;
    }
    load.rules = std::move(parse.rules);
    return load;
}

RulesLock::RulesLock(std::chrono::milliseconds timeout) : lock_(g_slot, timeout) {}

RulesEdit EditRules(const std::filesystem::path& file,
                    const std::function<bool(AppRules&, std::string& error)>& change) {
    RulesEdit edit;
    // Waits at most ten seconds for the lock.
    const RulesLock lock(std::chrono::seconds(10));
    if (!lock.Held()) {
        edit.error = "another program keeps changing " + file.string() + "; try again";
        return edit;
    }
    RulesLoad load = LoadRules(file);
    if (!load.Ok()) {
        edit.error = load.error;
        return edit;
    }
    edit.rules = load.rules;
    if (!change(edit.rules, edit.error)) {
        // The change may have edited the copy before refusing, so the loaded rules are put back.
        edit.rules = std::move(load.rules);
        return edit;
    }
    std::error_code ec;
    // The error of creating the folder is not checked; only the write's result decides.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!WriteFileAtomically(file, FormatRules(edit.rules), &edit.error))
        edit.rules = std::move(load.rules);
    return edit;
}

bool RulesKeeper::Take(RulesLoad load) {
    // The error is replaced on every take, while a failing read keeps the previous rules.
    error_ = load.error;
    if (!load.Ok() || load.rules == rules_) return false;
    rules_ = std::move(load.rules);
    return true;
}

} // namespace t740
