/*
 * Tests where the program finds its data, configuration, user data and runtime folders.
 * ProgramFolder comes from the running executable unless SetProgramFolder overrides it, and
 * GetProgramPaths builds on it. The XDG helpers read the environment, so each case sets variables
 * through ScopedEnv, which restores them at the end of its scope. RuntimeFolder may create its
 * fallback folder, and it reports through an optional error string why it refuses one.
 */
#include "core/util/Paths.h"

#include "ScopedEnv.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

TEST(Paths, ProgramFolderIsBesideTheExecutable) {
    // Test programs live in the build tree's bin folder, like the program.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(ProgramFileName(), exe.filename());
    // The data folder is T740_DATA_SUBDIR, one level above the binary's folder. lexically_normal
    // resolves the '..' so that the two paths compare equal.
    EXPECT_EQ(ProgramFolder(), (exe.parent_path() / ".." / T740_DATA_SUBDIR).lexically_normal());
    EXPECT_TRUE(fs::exists(ProgramFolder() / "Lang0409.ini")) << ProgramFolder();

    SetProgramFolder("/elsewhere");
    EXPECT_EQ(ProgramFolder(), "/elsewhere");
    EXPECT_EQ(GetProgramPaths().mainSkin, "/elsewhere/Skins/Main.ini");
    // An empty path clears the override and goes back to the folder derived from the executable.
    SetProgramFolder({});
    EXPECT_EQ(ProgramFolder().filename(), "t740lmx");
}

TEST(Paths, XdgFoldersAndTheirFallbacks) {
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        ScopedEnv data("XDG_DATA_HOME", "/data");
        EXPECT_EQ(ConfigHome(), "/cfg");
        EXPECT_EQ(UserDataFolder(), "/data/T740LMX");
    }
    // Unset, empty and relative values are each ignored, and the paths fall back to defaults under
    // HOME.
    for (std::optional<std::string> unusable :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative/path")}) {
        ScopedEnv config("XDG_CONFIG_HOME", unusable);
        ScopedEnv data("XDG_DATA_HOME", unusable);
        EXPECT_EQ(ConfigHome(), "/home/someone/.config");
        EXPECT_EQ(UserDataFolder(), "/home/someone/.local/share/T740LMX");
    }
}

TEST(Paths, RuntimeFolderFallsBackToAPrivateFolder) {
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(RuntimeFolder(), fs::path("/run/user/1000"));
    }
    TempFolder tmp("runtime");
    ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    // The fallback sits under TMPDIR and carries the user id in its name, so each user gets a
    // separate folder.
    const fs::path expected = tmp / ("t740lmx-" + std::to_string(getuid()));

    const auto folder = RuntimeFolder();
    ASSERT_EQ(folder, expected);
    struct stat st {};
    ASSERT_EQ(stat(folder->c_str(), &st), 0);
    // Only the owner may read, write or enter it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(RuntimeFolder(), expected); // found again

    // Someone made it open to others, or put a link there: not used.
    ASSERT_EQ(chmod(expected.c_str(), 0755), 0);
    // Loosening the folder's mode, or replacing the folder with a symlink, makes RuntimeFolder
    // return nullopt and put the reason in error.
    std::string error;
    EXPECT_EQ(RuntimeFolder(&error), std::nullopt);
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
    fs::remove(expected);
    fs::create_directory_symlink(tmp.path(), expected);
    EXPECT_EQ(RuntimeFolder(&error), std::nullopt);
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

} // namespace
