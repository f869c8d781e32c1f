// The commands of t740ctl, each the core's own operation run for the command
// line. A command that cannot do its work throws Failure.
#pragma once

#include "cli/Session.h"

#include <optional>
#include <string>

namespace t740::cli {

// The keyboard and its profiles.
void RunInfo(Session& s);
void RunProfile(Session& s, std::optional<int> profile);

// Assignments.
void RunKeys(Session& s, bool all);
void RunAssign(Session& s, const std::string& key, const std::string& action);
void RunDefault(Session& s, bool lighting);
// verify: read the upload back and compare.
void RunApply(Session& s, bool verify);

// Macros.
void RunMacroList(Session& s);
void RunMacroShow(Session& s, const std::string& name);
void RunMacroAdd(Session& s, const std::string& name, const std::string& actions, int cycles);
void RunMacroRename(Session& s, const std::string& from, const std::string& to);
void RunMacroDelete(Session& s, const std::string& name);

// Lighting and per-key colours.
void RunLightingShow(Session& s);
// setting: mode, brightness, speed, direction, color, multicolor, choice, rate.
void RunLightingSet(Session& s, const std::string& setting, const std::string& value);
void RunKeyColor(Session& s, const std::string& key, const std::string& color, bool base);
// What the keyboard's colour page of the current set holds, key by key.
void RunKeyColors(Session& s);
void RunColorSet(Session& s, int set);
void RunBaseColor(Session& s, const std::string& color);
// The lighting part of Default: the default parameter block and, where the
// keyboard has per-key colours, the template colour sets.
void RestoreDefaultLighting(Session& s);
// The keyboard's page of the current profile's chosen set takes the colours
// of its colour set file (where the keyboard has per-key colours).
void UploadPresentColorSet(Session& s);

// Profile files.
void RunBackup(Session& s, const std::string& file);
void RunRestore(Session& s, const std::string& file);
void RunExport(Session& s, const std::string& file);
void RunDump(Session& s, const std::string& file);
void RunConvert(Session& s, const std::string& in, const std::string& out);

// Per-application profiles (numbers as people count: rules and profiles from 1).
void RunRulesList(Session& s);
void RunRulesAdd(Session& s, const std::string& app, int profile, const std::string& title);
void RunRulesRemove(Session& s, int number);
void RunRulesMove(Session& s, int from, int to);
// choice: "stay" or a profile 1-3.
void RunRulesDefault(Session& s, const std::string& choice);
void RunRulesTest(Session& s, const std::string& app, const std::string& title);

} // namespace t740::cli
