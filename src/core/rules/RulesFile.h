// The rules file in the program's configuration folder, shared by the
// desktop program and t740ctl. Every change is a read-modify-write under a
// per-user lock, written atomically, so two programs changing it at once
// both keep their change and a reader never sees half a file.
#pragma once

#include "core/rules/Rules.h"
#include "core/util/UserLock.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace t740 {

// $XDG_CONFIG_HOME/T740LMX/app-profiles.conf
std::filesystem::path RulesFilePath();

struct RulesLoad {
    AppRules rules;
    // "FILE:LINE: what is wrong" or "cannot read FILE: why"; empty when the
    // file was good or is missing (no rules yet).
    std::string error;
    bool Ok() const { return error.empty(); }
};
RulesLoad LoadRules(const std::filesystem::path& file);

// One change of the rules file at a time for this user, across processes.
class RulesLock {
public:
    explicit RulesLock(std::chrono::milliseconds timeout = UserLock::kWaitForever);
    bool Held() const { return lock_.Held(); }

private:
    UserLock lock_;
};

// Loads, lets `change` edit, and saves when it returns true, all under the
// lock. A file that does not read is never written over: the error comes
// back and nothing changes.
struct RulesEdit {
    AppRules rules; // as saved, or as loaded when nothing was saved
    std::string error;
    bool Ok() const { return error.empty(); }
};
RulesEdit EditRules(const std::filesystem::path& file,
                    const std::function<bool(AppRules&, std::string& error)>& change);

// Follows the file for a reader that keeps the last good rules: a file that
// stops reading keeps what was read before, with the error to show.
class RulesKeeper {
public:
    explicit RulesKeeper(std::filesystem::path file) : file_(std::move(file)) {}
    // Reads the file again; true when the rules differ from before.
    bool Reload() { return Take(LoadRules(file_)); }
    // The same with a read done elsewhere (on another thread).
    bool Take(RulesLoad load);
    const AppRules& Rules() const { return rules_; }
    const std::string& Error() const { return error_; }
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    AppRules rules_;
    std::string error_;
};

} // namespace t740
