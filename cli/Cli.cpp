/*
 * Turns the words after the program's name into one keyboard command and runs it, returning an
 * exit status. RunCli builds a CLI11 command tree in which each command's callback only records a
 * closure and the chosen subcommand; the closure runs later against a Session. Before parsing, it
 * strips --simulate, answers --complete and --completion, and checks the words itself so that
 * unknown options and commands get a hint. After parsing, it refuses --profile and --layer for
 * commands they don't apply to. Every positional and option writes into one shared Arguments
 * value, and every failure goes through one reject path that writes stderr and, under --json, a
 * JSON object.
 */
#include "cli/Cli.h"

#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Failure.h"
#include "cli/ProfileJson.h"
#include "core/util/AsciiCase.h"
#include "core/util/NearestNames.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>

namespace t740::cli {

namespace {

// The program-wide options, shown in the usage line only when the usage belongs to the program
// itself; commands get "[OPTIONS]" instead.
constexpr const char* kOptions =
    "[--simulate[=STATEFILE]] [--trace] [--json] [--profile N] [--layer A|B] [--yes]";

// Every option and positional of every command is bound to a field here; only one command runs per
// call, so the positionals a, b and c are shared by all commands, and each closure reads just the
// fields its own options fill.
struct Arguments {
    bool simulateHelp = false; // only shown in the help: the runner takes --simulate itself
    Options options;
    std::string layer;
    std::optional<int> profileNumber;
    std::string a, b, c;
    // The value RunMacroAdd gets when --cycles is not given; it lies inside the 1-255 range that
    // --cycles checks.
    int cycles = 1;
    // Rule numbers and the PROFILE of rules add; unlike --profile, these stay 1-based here.
    int n = 0, m = 0;
    bool all = false, lighting = false, base = false, verify = false;
};

// Every line of the runner is one sentence: the cause, then after a
// semicolon the remedy where there is one.
std::string Sentence(std::string text) {
    // A file's name at the start keeps its case.
    const std::string first = text.substr(0, text.find_first_of(" :"));
    // Capitalises only when the first word, up to a blank or colon, holds no '.' or '/'; "could
    // not read x" becomes "Could not read x.", but "a.kbp: bad header" keeps its lower-case start.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z' &&
        first.find_first_of("./") == std::string::npos)
        text[0] = char(text[0] - 'a' + 'A');
    // Ends with a full stop unless the text already ends with one of . ? !; an empty text stays
    // empty.
    if (!text.empty() && text.back() != '.' && text.back() != '?' && text.back() != '!')
        text += '.';
    // A message that is already a sentence comes back unchanged.
    return text;
}

// The shells' completion, each a few lines that ask t740ctl itself for the
// words (--complete): the commands, options and values are defined once, below.
constexpr const char* kBashCompletion = R"(# bash completion of t740ctl
_t740ctl() {
    local IFS=$'\n'
    COMPREPLY=($(t740ctl --complete "${COMP_WORDS[@]:1:COMP_CWORD}" 2>/dev/null))
}
complete -o default -F _t740ctl t740ctl
)";
// If --complete prints nothing, or its first line is empty, this falls back to completing file
// names, as bash's "-o default" does.
constexpr const char* kZshCompletion = R"(#compdef t740ctl
# zsh completion of t740ctl
local -a words_
words_=("${(@f)$(t740ctl --complete "${(@)words[2,CURRENT]}" 2>/dev/null)}")
if (( ${#words_} )) && [[ -n ${words_[1]} ]]; then
    compadd -a words_
else
    _files
fi
)";
// Passes the finished words after the program's name and then the word being typed, which Complete
// takes as the partial one.
constexpr const char* kFishCompletion = R"(# fish completion of t740ctl
complete -c t740ctl -a '(t740ctl --complete (commandline -opc)[2..-1] (commandline -ct) 2>/dev/null)'
)";

// Checking the length first keeps substr from returning a shorter piece that could never equal the
// prefix.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The predicate accepts every subcommand, so this gives all direct commands of `at` in the order
// they were added, parsed or not.
std::vector<std::string> CommandNames(const CLI::App& at) {
    std::vector<std::string> names;
    for (const CLI::App* sub : at.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

// Joins with ", "; an empty list gives an empty string.
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// Words that may follow `typed` and start with `partial`, one a line.
void Complete(const CLI::App& app, const std::vector<std::string>& typed,
              const std::string& partial, std::ostream& out) {
    // Walks the typed words from the top command down, so that the command the cursor is in is
    // known at the end.
    const CLI::App* at = &app;
    // Set by a bare long option that takes a value, so the next word is skipped as that option's
    // value.
    const CLI::Option* pending = nullptr; // an option whose value comes next
    size_t positionals = 0;
    // Each word is either the value of the option before it, an option, a subcommand of the
    // current command, or a positional.
    for (const std::string& word : typed) {
        if (pending) {
            pending = nullptr;
            continue;
        }
        // Only a bare "--name" that expects a value sets pending; "--profile=2" already carries
        // its value, and a flag such as --json expects none, so neither makes the next word a
        // value.
        if (word.rfind("--", 0) == 0) {
            const std::string name = word.substr(0, word.find('='));
            // Searches the current command and then each parent, because options of the program
            // are accepted after a command's name too.
            for (const CLI::App* a = at; a && !pending; a = a->get_parent())
                for (const CLI::Option* o : a->get_options())
                    if (o->check_lname(name.substr(2)) && o->get_expected_min() > 0 &&
                        name.size() == word.size())
                        pending = o;
            continue;
        }
        // A word naming a subcommand descends into it and restarts the count of positionals; any
        // other word counts as one positional of the current command.
        const auto subs =
            at->get_subcommands([&](const CLI::App* s) { return s->get_name() == word; });
        if (!subs.empty()) {
            at = subs.front();
            positionals = 0;
        } else {
            ++positionals;
        }
    }
    std::vector<std::string> words;
    // Only --profile and --layer have values to offer; any other option waiting for a value gets
    // no words.
    if (pending) {
        if (pending->check_lname("profile")) words = {"1", "2", "3"};
        if (pending->check_lname("layer")) words = {"A", "B"};
    } else if (partial.rfind("-", 0) == 0) {
        for (const CLI::App* a = at; a; a = a->get_parent())
            for (const CLI::Option* o : a->get_options())
                for (const std::string& name : o->get_lnames()) words.push_back("--" + name);
    } else if (at->get_subcommands([](const CLI::App*) { return true; }).empty()) {
        const std::string name = at->get_name();
        const bool keyFirst = name == "assign" || name == "keycolor";
        // Key names always come from layer A, whatever --layer says, and only for the first
        // positional of assign and keycolor; "Num 7" is offered as "Num7".
        if (keyFirst && positionals == 0) {
            // Without blanks, which the shells would split; FindKey reads them so.
            for (const KeyTarget& key : AssignableKeys(GLayer::A)) {
                std::string word;
                for (char c : key.name)
                    if (c != ' ') word += c;
                words.push_back(word);
            }
        }
        // The second word of assign gets the ACTION forms; those that need a name end in ':' so
        // the user types it next.
        if (name == "assign" && positionals == 1)
            words = {"default", "disable", "stop-macro", "key:",
                     "mouse:",  "macro:",  "media:",     "function:"};
        if (name == "profile") words = {"1", "2", "3"};
        if (name == "colorset") words = {"0", "1", "2", "3"};
    } else {
        words = CommandNames(*at);
        if (at == &app) words.push_back("help");
    }
    // Matching ignores case, so "IN" offers "info", but each word is printed in its own case.
    for (const std::string& w : words)
        if (StartsWithIgnoringCase(w, partial)) out << w << '\n';
}

// The option names a word may carry anywhere on the line: the program's and
// every command's.
void OptionNames(const CLI::App& at, std::vector<std::string>& names) {
    // Collects the long and short names of every option of this command and, through recursion, of
    // each command below it.
    for (const CLI::Option* o : at.get_options()) {
        for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
        for (const std::string& n : o->get_snames()) names.push_back("-" + n);
    }
    for (const CLI::App* sub : at.get_subcommands([](const CLI::App*) { return true; }))
        OptionNames(*sub, names);
}

// Profiles are given as the windows number them; 0, the first profile of
// earlier versions, is refused rather than taken for another.
std::string CheckProfileNumber(const std::string& value) {
    // Used as a CLI11 check: an empty string accepts the value and any other text is the error
    // message, so "0" or "4" gets the message.
    if (value == "1" || value == "2" || value == "3") return {};
    return "profiles are numbered 1-3 as in the window, not " + value;
}

} // namespace

// Runs in a fixed order: build the command tree, strip --simulate, answer completion requests,
// check the words, parse, check --profile and --layer against the command, then open a Session and
// run the command.
int RunCli(const std::vector<std::string>& args, Environment& env) {
    // The closures registered below capture `in` by reference and run after parsing, so it has to
    // live until the command has finished.
    Arguments in;
    // Filled by the callback of the subcommand that was parsed; it stays empty when no command
    // callback ran, and the call at the end checks for that.
    std::function<void(Session&)> command;

    CLI::App app{"t740ctl: the T740 keyboard from the command line: keys, macros, lighting, "
                 "per-key colours, profiles and profile files.",
                 "t740ctl"};
    app.set_help_all_flag("--help-all", "Print the help of every command");
    app.set_version_flag("--version", "t740ctl " T740_VERSION, "Print the version and end");
    // Lets options of the program, such as --json or --profile, also come after a command's name.
    app.fallthrough();
    // Exactly one command must be given at the top level; the word check below refuses a missing
    // command first, with its own message.
    app.require_subcommand(1);
    // Registered only so that --help lists it; every --simulate word is taken out of the arguments
    // before parsing.
    app.add_flag("--simulate", in.simulateHelp,
                 "Use the simulated keyboard; with =STATEFILE its memory is kept in that file "
                 "between runs")
        ->option_text("[=STATEFILE]");
    app.add_flag("--trace", in.options.trace, "Print every packet on stderr");
    app.add_flag("--json", in.options.json,
                 "Machine-readable results (info, profile, keys, macro list|show, lighting show, rules)");
    // Kept 1-based as typed and turned 0-based only after the command is known to accept it.
    app.add_option("--profile", in.profileNumber,
                   "Act on profile N (1-3, as the window numbers them) instead of the "
                   "keyboard's current one")
        ->check(CLI::Validator(CheckProfileNumber, "1-3"));
    app.add_option("--layer", in.layer, "The G keys' layer (A or B); A when not given")
        ->check(CLI::IsMember({"A", "B"}, CLI::ignore_case));
    app.add_flag("--yes", in.options.yes, "Answer yes to the questions a command asks");

    // Each command's usage line, shown after a wrong use of it.
    std::map<const CLI::App*, std::string> usages{{&app, "COMMAND ... (t740ctl --help)"}};
    // Stays the top command until a callback runs, so an error before that shows the program's
    // usage.
    const CLI::App* chosen = &app;
    // Registers the usage and a callback that only records the closure and the subcommand; nothing
    // touches the keyboard during parsing, so a parse or option error leaves the keyboard as it
    // was.
    auto on = [&](CLI::App* sub, std::string usage, std::function<void(Session&)> run) {
        usages[sub] = std::move(usage);
        sub->callback([&command, &chosen, sub, run] {
            command = run;
            chosen = sub;
        });
        return sub;
    };
    // Starts from `at` and follows the first parsed subcommand at each level, then climbs until
    // one has a usage: after "macro add" it gives the add line, and after "macro" alone the
    // group's line.
    auto usageLine = [&](const CLI::App* at) {
        // The innermost command named on the line that has a usage of its own.
        while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
        for (; at; at = at->get_parent())
            if (auto it = usages.find(at); it != usages.end())
                return "usage: t740ctl " + std::string(at == &app ? kOptions : "[OPTIONS]") + " " +
                       it->second;
        return std::string();
    };

    on(app.add_subcommand("info", "Firmware version, current profile, macro capacity and the "
                                  "lighting modes the keyboard offers"),
       "info", [](Session& s) { RunInfo(s); });

    auto* profile = on(app.add_subcommand("profile", "Show the keyboard's current profile, or "
                                                     "switch to profile N"),
                       "profile [1|2|3]", [&](Session& s) {
                           // The N positional only accepts "1" to "3", so stoi sees one of these;
                           // "3" becomes index 2, and an empty value means showing the current
                           // profile.
                           std::optional<int> n;
                           if (!in.a.empty()) n = std::stoi(in.a) - 1;
                           RunProfile(s, n);
                       });
    profile->add_option("N", in.a, "1, 2 or 3, as the window numbers them")
        ->check(CLI::Validator(CheckProfileNumber, "1-3"));

    auto* keys = on(app.add_subcommand("keys", "The assignments of a profile, by key name"),
                    "keys [--all]", [&](Session& s) { RunKeys(s, in.all); });
    keys->add_flag("--all", in.all, "List every key, not only those with another function");

    // KEY goes to `a` and ACTION to `b` as text; RunAssign receives both unchecked.
    auto* assign = on(app.add_subcommand("assign", "Give KEY a function, then save and upload"),
                      "assign KEY ACTION", [&](Session& s) { RunAssign(s, in.a, in.b); });
    assign->add_option("KEY", in.a, "A key name (A, F1, Esc, \"Num 7\", ...) or G1-G9")->required();
    assign
        ->add_option("ACTION", in.b,
                     "default | disable | key:NAME | mouse:left|right|middle|wheel-up|wheel-down "
                     "| macro:NAME | stop-macro | media:NAME | function:1..11")
        ->required();

    // A group only: with require_subcommand(1), "macro" alone fails in parsing, and its usage line
    // lists every subcommand.
    auto* macro = app.add_subcommand("macro", "List, show, add, rename or delete macros");
    macro->require_subcommand(1);
    usages[macro] =
        "macro list | show NAME | add NAME ACTIONS [--cycles N] | rename OLD NEW | delete NAME";
    on(macro->add_subcommand("list", "The macros"), "macro list",
       [](Session& s) { RunMacroList(s); });
    auto* show = on(macro->add_subcommand("show", "One macro's actions"), "macro show NAME",
                    [&](Session& s) { RunMacroShow(s, in.a); });
    show->add_option("NAME", in.a, "The macro's name")->required();
    auto* add = on(macro->add_subcommand("add", "A new macro, then save and upload"),
                   "macro add NAME \"KEY down|up DELAY, ...\" [--cycles N]",
                   [&](Session& s) { RunMacroAdd(s, in.a, in.b, in.cycles); });
    // The name limit is only stated here; the command line does not check it.
    add->add_option("NAME", in.a,
                    "The macro's name: UTF-8, at most 249 UTF-16 units as the keyboard stores it")
        ->required();
    add->add_option("ACTIONS", in.b,
                    "Like \"A down 120, A up 0, Space down 50, Space up 0\": key name, down or "
                    "up, then the delay after it: 0-40000 ms, kept in 10 ms steps (rounded "
                    "down); at most 2000 actions")
        ->required();
    // CLI11 refuses values outside 1-255 while parsing, before any command runs.
    add->add_option("--cycles", in.cycles, "How often one press plays it (1-255)")
        ->check(CLI::Range(1, 255));
    auto* rename = on(macro->add_subcommand("rename", "Rename a macro, then save and upload"),
                      "macro rename OLD NEW", [&](Session& s) { RunMacroRename(s, in.a, in.b); });
    rename->add_option("OLD", in.a, "The macro's name now")->required();
    rename->add_option("NEW", in.b, "Its new name, as NAME of macro add")->required();
    auto* del = on(macro->add_subcommand("delete", "Delete a macro, then save and upload (keys "
                                                   "that play it get their own function back)"),
                   "macro delete NAME", [&](Session& s) { RunMacroDelete(s, in.a); });
    del->add_option("NAME", in.a, "The macro's name")->required();

    auto* lighting = app.add_subcommand("lighting", "Show or change the profile's lighting");
    lighting->require_subcommand(1);
    usages[lighting] = "lighting show | mode N | brightness 0-5 | speed 0-5 | direction "
                       "left|right | color RRGGBB | multicolor on|off | choice "
                       "red|yellow|green|blue | rate 0-3";
    on(lighting->add_subcommand("show", "The lighting parameters"), "lighting show",
       [](Session& s) { RunLightingShow(s); });
    // One row per lighting setting: the subcommand's name and help, the usage suffix, and the help
    // of its VALUE.
    struct Setting {
        const char* name;
        const char* help;
        const char* usage;
        const char* value;
    };
    static constexpr Setting kSettings[] = {
        {"mode", "The lighting effect", "N",
         "1-20: a mode the keyboard offers ('t740ctl info' lists them; 20 is per-key colours)"},
        {"brightness", "Brightness", "0-5", "0-5"},
        {"speed", "Speed", "0-5", "0 (slowest) to 5 (fastest)"},
        {"direction", "Direction", "left|right",
         "left or right (mode 12: up or down, mode 18: out or in)"},
        {"color", "The effect colour (single colour)", "RRGGBB", "RRGGBB, hex"},
        {"multicolor", "Multicolour", "on|off", "on or off"},
        {"choice", "The colour choice of the preset modes", "red|yellow|green|blue",
         "red, yellow, green or blue"},
        {"rate", "The USB report rate", "0-3",
         "0-3: the window's four report rate buttons from left to right (0 is the default)"},
    };
    // The name is copied into the closure by value because the loop's strings go away after
    // registration; the VALUE text reaches RunLightingSet unchecked.
    for (const Setting& setting : kSettings) {
        const std::string name = setting.name;
        auto* sub = on(lighting->add_subcommand(name, setting.help),
                       "lighting " + name + " " + setting.usage,
                       [&, name](Session& s) { RunLightingSet(s, name, in.a); });
        sub->add_option("VALUE", in.a, setting.value)->required();
    }

    // RRGGBB is optional and --base is a flag, so RunKeyColor receives both and decides what the
    // pair means.
    auto* keycolor =
        on(app.add_subcommand("keycolor", "Paint a key (per-key colours, mode 20) with a colour, "
                                          "or with the base colour"),
           "keycolor KEY RRGGBB | keycolor KEY --base",
           [&](Session& s) { RunKeyColor(s, in.a, in.b, in.base); });
    keycolor->add_option("KEY", in.a, "A key name, G1-G5 or Fn")->required();
    keycolor->add_option("RRGGBB", in.b, "The colour in hex, 000000-ffffff (# allowed)");
    keycolor->add_flag("--base", in.base, "Paint with the set's base colour, and follow it");
    on(app.add_subcommand("keycolors", "The key colours the keyboard holds in the profile's "
                                       "colour set"),
       "keycolors", [](Session& s) { RunKeyColors(s); });
    // The IsMember check limits N to "0"-"3", so stoi sees only those.
    auto* colorset = on(app.add_subcommand("colorset", "Choose the profile's colour set"),
                        "colorset 0-3", [&](Session& s) { RunColorSet(s, std::stoi(in.a)); });
    colorset->add_option("N", in.a, "0-3")->required()->check(CLI::IsMember({"0", "1", "2", "3"}));
    auto* basecolor =
        on(app.add_subcommand("basecolor", "The colour set's base colour: keys that follow it "
                                           "take it"),
           "basecolor RRGGBB", [&](Session& s) { RunBaseColor(s, in.a); });
    basecolor->add_option("RRGGBB", in.a, "The colour in hex, 000000-ffffff (# allowed)")
        ->required();

    auto* reset = on(app.add_subcommand("default", "Restore the profile's default assignments "
                                                   "(and lighting), then save and upload"),
                     "default [--lighting]", [&](Session& s) { RunDefault(s, in.lighting); });
    reset->add_flag("--lighting", in.lighting, "The lighting too");

    auto* apply = on(app.add_subcommand("apply", "Upload the stored model to the keyboard (after "
                                                 "an upload that failed)"),
                     "apply [--verify]", [&](Session& s) { RunApply(s, in.verify); });
    apply->add_flag("--verify", in.verify,
                    "Read the upload back and compare it with what was written");

    // One row per command whose only argument is a FILE: the function that runs it and the help of
    // FILE.
    struct FileCommand {
        const char* name;
        const char* help;
        void (*run)(Session&, const std::string&);
        const char* file;
    };
    static constexpr const char* kProfileFile = "A profile file (.kbp)";
    static constexpr const char* kBackupFile =
        "A profile file (.kbp), or a .json backup that holds the lighting and colour sets too";
    static constexpr FileCommand kFileCommands[] = {
        {"backup", "Read the keyboard's whole image into a profile file", RunBackup, kBackupFile},
        {"restore", "Validate a profile file, load it, store it and upload all three profiles",
         RunRestore, kBackupFile},
        {"export", "Write the stored model to a profile file", RunExport, kProfileFile},
        {"dump", "Print a profile file as JSON", RunDump, kProfileFile},
    };
    // The function pointer is copied into the closure; each closure calls its own function with
    // the FILE in `a`.
    for (const FileCommand& f : kFileCommands) {
        auto run = f.run;
        auto* sub = on(app.add_subcommand(f.name, f.help), std::string(f.name) + " FILE",
                       [&, run](Session& s) { run(s, in.a); });
        sub->add_option("FILE", in.a, f.file)->required();
    }
    auto* convert = on(app.add_subcommand("convert", "A profile file to JSON and back, by the "
                                                     "extensions (.kbp, .json); exact both ways"),
                       "convert IN.kbp OUT.json | convert IN.json OUT.kbp",
                       [&](Session& s) { RunConvert(s, in.a, in.b); });
    convert->add_option("IN", in.a, "The file to read: .kbp or .json")->required();
    convert->add_option("OUT", in.b, "The file to write: .json or .kbp")->required();

    auto* rules = app.add_subcommand(
        "rules", "The per-application profiles the desktop program switches to by itself");
    rules->require_subcommand(1);
    usages[rules] = "rules list | add APP_GLOB PROFILE [--title PATTERN] | remove N | move N M | "
                    "default stay|PROFILE | test APP [TITLE]";
    on(rules->add_subcommand("list", "The rules in the order they are tried, and the choice "
                                     "when none matches"),
       "rules list", [](Session& s) { RunRulesList(s); });
    // APP_GLOB goes to `a`, PROFILE to `n` (1-3, checked by Range) and the optional title to `c`,
    // so c is empty when --title is absent.
    auto* ruleAdd = on(rules->add_subcommand("add", "A rule at the end of the list"),
                       "rules add APP_GLOB PROFILE [--title PATTERN]",
                       [&](Session& s) { RunRulesAdd(s, in.a, in.n, in.c); });
    ruleAdd
        ->add_option("APP_GLOB", in.a,
                     "The application id or X11 window class, any case; * any text, ? one "
                     "character, \\ takes the next character as it is")
        ->required();
    ruleAdd->add_option("PROFILE", in.n, "1, 2 or 3")->required()->check(CLI::Range(1, 3));
    ruleAdd->add_option("--title", in.c, "The window title must match this pattern too");
    auto* ruleRemove = on(rules->add_subcommand("remove", "Remove rule N"), "rules remove N",
                          [&](Session& s) { RunRulesRemove(s, in.n); });
    // N is parsed as an int, so a word that is not a number fails in parsing; its range is not
    // checked here.
    ruleRemove->add_option("N", in.n, "The rule's number in 'rules list'")->required();
    auto* ruleMove = on(rules->add_subcommand("move", "Move rule N to place M"), "rules move N M",
                        [&](Session& s) { RunRulesMove(s, in.n, in.m); });
    ruleMove->add_option("N", in.n, "The rule's number in 'rules list'")->required();
    ruleMove->add_option("M", in.m, "Its new place, 1 the first")->required();
    auto* ruleDefault = on(rules->add_subcommand("default", "What happens when no rule matches"),
                           "rules default stay|PROFILE",
                           [&](Session& s) { RunRulesDefault(s, in.a); });
    // The choice stays a string, "stay" or a digit, for RunRulesDefault to read.
    ruleDefault->add_option("CHOICE", in.a, "stay (keep the profile) or a profile 1-3")
        ->required()
        ->check(CLI::IsMember({"stay", "1", "2", "3"}));
    auto* ruleTest = on(rules->add_subcommand("test", "Which rule and profile a window would get"),
                        "rules test APP [TITLE]",
                        [&](Session& s) { RunRulesTest(s, in.a, in.b); });
    ruleTest->add_option("APP", in.a, "The application id or X11 window class")->required();
    ruleTest->add_option("TITLE", in.b, "The window title");

    // --simulate may carry a file after "=" but never takes the next argument
    // (the command's name), so it is taken out before parsing.
    std::vector<std::string> reversed;
    // Walks from the last argument down to index 1, skipping the program's name, because CLI11's
    // vector form of parse takes the arguments in reverse order; an empty args gives no words.
    for (size_t i = args.size(); i-- > 1;) {
        if (args[i] == "--simulate" || args[i].rfind("--simulate=", 0) == 0) {
            in.options.simulate = true;
            // "--simulate" has 10 characters and "--simulate=" 11, so only a longer word carries a
            // file: "--simulate=s.json" gives "s.json", and "--simulate=" gives none.
            if (args[i].size() > 11) in.options.stateFile = args[i].substr(11);
            continue;
        }
        reversed.push_back(args[i]);
    }
    // The words after the program's name, in order.
    const std::vector<std::string> words(reversed.rbegin(), reversed.rend());
    // Only as the first word: the last word is the partial one and those between are the typed
    // ones, so "--complete assign ''" offers key names; "--complete" alone prints nothing.
    if (!words.empty() && words[0] == "--complete") {
        if (words.size() > 1)
            Complete(app, std::vector<std::string>(words.begin() + 1, words.end() - 1),
                     words.back(), env.out);
        return kExitOk;
    }
    // Needs exactly two words; the script printed is the whole output.
    if (words.size() == 2 && words[0] == "--completion") {
        const std::string& shell = words[1];
        if (shell != "bash" && shell != "zsh" && shell != "fish") {
            env.err << "t740ctl: --completion takes bash, zsh or fish.\n";
            return kExitUsage;
        }
        env.out << (shell == "bash"  ? kBashCompletion
                    : shell == "zsh" ? kZshCompletion
                                     : kFishCompletion);
        return kExitOk;
    }
    // Under --json a failure is also an object on standard output, for the
    // script that reads it: {"error": {"status": N, "message": "..."}}.
    const bool json = std::find(words.begin(), words.end(), "--json") != words.end();
    // Writes the message and then the usage to stderr, and under --json the object to stdout; it
    // returns the status so each caller can return it.
    auto reject = [&](int status, const std::string& message, const std::string& usage) {
        if (!message.empty()) env.err << "t740ctl: " << message << '\n';
        if (!usage.empty()) env.err << usage << '\n';
        if (json) {
            // A failure with no message gets a fallback chosen by its status.
            const std::string said = !message.empty()            ? message
                                     : status == kExitNoKeyboard ? "No keyboard is connected."
                                                                 : "Failed.";
            env.out << Json{{"error", {{"status", status}, {"message", said}}}}.dump(2) << '\n';
        }
        return status;
    };
    // Names from every command, since this check does not know yet which command applies; CLI11
    // itself later refuses an option given to the wrong command.
    std::vector<std::string> optionNames;
    OptionNames(app, optionNames);
    // The command is the first word that is neither an option nor its value.
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Skips the value of these two in their separate form, so "--profile 2 keys" is not taken
        // as a command named "2"; "--profile=2" is handled as an option word below.
        if (word == "--profile" || word == "--layer") {
            ++i;
            continue;
        }
        if (word.rfind("-", 0) == 0) {
            const std::string name = word.substr(0, word.find('='));
            if (std::find(optionNames.begin(), optionNames.end(), name) != optionNames.end())
                continue;
            // A one-letter option is near every other: no hint for those.
            const std::string hint =
                name.rfind("--", 0) == 0 ? DidYouMean(name, optionNames) : std::string();
            return reject(kExitUsage,
                          "There is no option '" + name + "'" + (hint.empty() ? "." : hint) +
                              "\n't740ctl --help' lists the options.",
                          usageLine(&app));
        }
        // "help COMMAND" looks only at top-level commands; an unknown or missing name prints the
        // program's help.
        if (word == "help") {
            // "help" and "help COMMAND", as people try first.
            const CLI::App* about = &app;
            if (i + 1 < words.size())
                for (const CLI::App* sub :
                     app.get_subcommands([](const CLI::App*) { return true; }))
                    if (sub->get_name() == words[i + 1]) about = sub;
            env.out << about->help();
            return kExitOk;
        }
        // The first word that names a top-level command ends the check, and CLI11 parses the rest;
        // any other first plain word is an unknown command.
        if (!app.get_subcommands([&](const CLI::App* s) { return s->get_name() == word; }).empty())
            break;
        const std::vector<std::string> names = CommandNames(app);
        const std::string hint = DidYouMean(word, names);
        return reject(kExitUsage,
                      "There is no command '" + word + "'" + (hint.empty() ? "." : hint) +
                          "\nThe commands are " + Listed(names) +
                          "; 't740ctl COMMAND --help' says more.",
                      usageLine(&app));
    }
    // Reached when the loop found no command: unless a help or version flag is present, the words
    // were all options, so "t740ctl --json" gets the list of commands.
    if (std::none_of(words.begin(), words.end(),
                     [](const std::string& w) {
                         return w == "--help" || w == "-h" || w == "--help-all" || w == "--version";
                     }) &&
        !std::any_of(words.begin(), words.end(), [&](const std::string& w) {
            return !app.get_subcommands([&](const CLI::App* s) { return s->get_name() == w; })
                        .empty();
        })) {
        return reject(kExitUsage,
                      "Give a command: " + Listed(CommandNames(app)) +
                          "; 't740ctl --help' says more.",
                      usageLine(&app));
    }
    // Help and version requests arrive from CLI11 as exceptions and end with success; any other
    // parse error becomes a usage failure with its message made a sentence.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        env.out << app.help();
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        env.out << e.what() << '\n';
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        env.out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        return reject(kExitUsage, Sentence(e.what()), usageLine(&app));
    }

    // An option the command does not use is a mistake, not something to
    // ignore: the user meant it to change what happens.
    const CLI::App* top = chosen;
    while (top->get_parent() && top->get_parent() != &app) top = top->get_parent();
    // The top-level command holding the chosen one, so "lighting mode" and "rules add" are judged
    // as "lighting" and "rules"; when no callback ran, the name is empty.
    const std::string name = top == &app ? std::string() : top->get_name();
    // Commands that work on one profile's data take --profile; those among them that touch the G
    // keys also take --layer.
    static const std::set<std::string> kProfileCommands = {
        "keys", "assign", "default", "lighting", "keycolor", "colorset", "basecolor"};
    static const std::set<std::string> kLayerCommands = {"keys", "assign", "default", "keycolor"};
    // For "profile", the message names the command that does switch, with the number typed, e.g.
    // "t740ctl profile 2".
    if (in.profileNumber && !kProfileCommands.count(name)) {
        return reject(kExitUsage,
                      name == "profile"
                          ? "--profile does not switch profiles; 't740ctl profile " +
                                std::to_string(*in.profileNumber) + "' does."
                          : "--profile does not apply to " + name +
                                "; it chooses the profile of keys, assign, default, lighting, "
                                "keycolor, colorset and basecolor.",
                      usageLine(chosen));
    }
    if (!in.layer.empty() && !kLayerCommands.count(name)) {
        return reject(kExitUsage,
                      "--layer does not apply to " + name +
                          "; it chooses the G keys' layer of keys, assign, default and keycolor.",
                      usageLine(chosen));
    }
    // From the window's numbering to an index: --profile 3 becomes 2.
    if (in.profileNumber) in.options.profile = *in.profileNumber - 1;
    if (!in.layer.empty())
        in.options.layer = (in.layer == "B" || in.layer == "b") ? GLayer::B : GLayer::A;

    // The Session is opened only after every check has passed; a Failure thrown while opening it
    // or while running the command becomes the exit status.
    try {
        Session session(in.options, env);
        if (command) command(session);
    } catch (const Failure& f) {
        // An empty message is passed on as empty so reject picks its fallback, and the usage line
        // is added only when the failure asks for it.
        return reject(f.status, *f.what() ? Sentence(f.what()) : std::string(),
                      f.usage ? usageLine(chosen) : std::string());
    }
    return kExitOk;
}

} // namespace t740::cli
