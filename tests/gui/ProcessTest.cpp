// The program as processes: a start that cannot bind the transport, and
// two instances of it handing over to each other.
#include "ChildProcess.h"
#include "gui/desktop/SingleInstance.h"

#include <QElapsedTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace t740;
using namespace t740::test;
namespace fs = std::filesystem;

namespace {

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        T740_SKIP_CHILDREN_UNDER_TSAN();
        // The folder name carries this test process's pid, so concurrent runs of the suite get
        // separate folders. remove_all first clears anything left by an earlier run that had the
        // same pid.
        folder = fs::temp_directory_path() / ("t740-process-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "run");
        // The run directory is made owner-only (mode 0700), the mode expected of an XDG runtime
        // directory.
        fs::permissions(folder / "run", fs::perms::owner_all);
        // Each child gets its runtime, config and data directories inside the folder, so its
        // socket and files stay there and TearDown removes them. LC_ALL=C keeps the children's
        // messages in one fixed locale for the text checks.
        env = {"XDG_RUNTIME_DIR=" + Q(folder / "run"), "XDG_CONFIG_HOME=" + Q(folder / "config"),
               "XDG_DATA_HOME=" + Q(folder / "data"), "T740LMX_SIM=socket=off", "LC_ALL=C"};
    }
    void TearDown() override { fs::remove_all(folder); }

    static QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }
    // The path is derived from the same run directory the children get as XDG_RUNTIME_DIR, so the
    // socket's existence shows whether a child holds the instance.
    fs::path Socket() const { return InstancePaths::In(folder / "run").socket; }

    // Starts a child with the shared environment plus any extra entries, then waits for it through
    // Finish and returns its result.
    ChildResult Run(const QStringList& args, const QStringList& more = {}) {
        auto p = StartChild(args, env + more);
        return Finish(*p);
    }

    fs::path folder;
    QStringList env;
};

TEST_F(Program, AMissingTransportLibraryEndsWithZeroAndOneLine) {
    // Points the transport library at a path inside the folder that does not exist.
    const ChildResult r = Run({}, {"T740LMX_PORTMUX=" + Q(folder / "nowhere" / "libportmux.so")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    // Exactly one newline on stderr means the failure is reported as a single line.
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    EXPECT_NE(r.errors.find("transport library"), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(Socket())) << "the instance let its socket go";
}

TEST_F(Program, AnArgumentItDoesNotKnowIsNamedAndEndsIt) {
    // Both a long option and a short option that the program does not know must end with exit code
    // 1 and a message naming that option.
    for (const char* arg : {"--bogus", "-V"}) {
        const ChildResult r = Run({arg, "--simulate"});
        ASSERT_TRUE(r.finished) << arg;
        EXPECT_EQ(r.exitCode, 1) << arg;
        EXPECT_NE(r.errors.find(std::string("There is no option '") + arg + "'"), std::string::npos)
            << r.errors;
        EXPECT_FALSE(fs::exists(Socket())) << "it started";
    }
}

TEST_F(Program, KillWithNoInstanceRunningEndsAtOnce) {
    // The kill option is tried with a '/' or '--' prefix, in any letter case, and before or after
    // a start option. With no instance running, each call must exit 0 without creating the socket.
    for (const QStringList& args :
         {QStringList{"/Kill"}, QStringList{"/start", "/KILL"}, QStringList{"--kill", "/Start"}}) {
        const ChildResult r = Run(args);
        ASSERT_TRUE(r.finished) << args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_FALSE(fs::exists(Socket())) << "it did not start";
    }
}

TEST_F(Program, ASecondStartHandsOverAndKillEndsTheFirst) {
    auto first = StartChild({"--simulate"}, env);
    QElapsedTimer t;
    t.start();
    while (!fs::exists(Socket()) && t.elapsed() < 10000) first->waitForFinished(20);
    ASSERT_TRUE(fs::exists(Socket())) << first->readAllStandardError().toStdString();

    // The second start waits until the first has opened its window.
    const ChildResult second = Run({});
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.errors.find("asked to open"), std::string::npos) << second.errors;
    // Handing over must not end the first instance.
    EXPECT_EQ(first->state(), QProcess::Running);

    // Here an instance is running, so the kill request reaches it, unlike the case without an
    // instance in KillWithNoInstanceRunningEndsAtOnce.
    const ChildResult kill = Run({"/Start", "/Kill"});
    ASSERT_TRUE(kill.finished);
    EXPECT_EQ(kill.exitCode, 0);
    const ChildResult ended = Finish(*first);
    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_FALSE(fs::exists(Socket())) << "the exit sequence let the instance go";

    // Nothing runs any more: the next start is the instance again.
    auto again = StartChild({"--simulate", "/Start"}, env);
    t.restart();
    while (!fs::exists(Socket()) && t.elapsed() < 10000) again->waitForFinished(20);
    EXPECT_TRUE(fs::exists(Socket()));
    // The lowercase spelling also reaches the new instance.
    EXPECT_EQ(Run({"/kill"}).exitCode, 0);
    EXPECT_EQ(Finish(*again).exitCode, 0);
}

// The offscreen platform shows no tray icons, as GNOME does as installed.
TEST_F(Program, WithNoTrayASecondStartIsNeverHeldByAMessageBox) {
    // Appended after env, so both children get the tray-less simulation setting.
    const QStringList absent = {"T740LMX_SIM=socket=off,absent"};
    auto first = StartChild({"--simulate"}, env + absent);
    QElapsedTimer t;
    t.start();
    while (!fs::exists(Socket()) && t.elapsed() < 10000) first->waitForFinished(20);
    ASSERT_TRUE(fs::exists(Socket())) << first->readAllStandardError().toStdString();

    // No keyboard: the running one shows its window, saying so, and answers.
    const ChildResult second = Finish(*StartChild({"--simulate"}, env + absent), 10000);
    ASSERT_TRUE(second.finished) << "the second start waited for a message box";
    EXPECT_NE(second.errors.find("asked to open"), std::string::npos) << second.errors;

    EXPECT_EQ(Run({"/Kill"}).exitCode, 0);
    const ChildResult ended = Finish(*first);
    ASSERT_TRUE(ended.finished);
    // The first instance reports on stderr that it found no tray icons.
    EXPECT_NE(ended.errors.find("no tray icons"), std::string::npos) << ended.errors;
}

} // namespace
