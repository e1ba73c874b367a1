/*
 * Exercises the user data folder and the opening of web addresses on the real file system,
 * steering both through environment variables that guards put back at the end of each scope. The
 * folder tests go from the computed path to creation and permissions, then to folders that must be
 * refused. The address tests put a script on PATH as the launcher and read back the argument it
 * recorded.
 */
#include <nims/desktop.h>

#include <yktypes/exceptions.h>
#include <yktypes/testing/logcapture.h>
#include <yktypes/testing/tempdir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using yktypes::testing::slurp;
using yktypes::testing::TempDir;

namespace {

// Sets an environment variable for the life of the guard.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        // The old value is copied because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name))
            previous = old, hadValue = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Nested guards on one variable unwind in reverse order, each restoring what it found.
    ~ScopedEnv()
    {
        if (hadValue)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers pass literals.
    const char* name;
    std::string previous;
    // Separates a variable that was unset, which is removed again, from one that was set but
    // empty.
    bool hadValue = false;
};

// lstat reports a symbolic link itself rather than its target. The mask drops the sticky bit, so
// 01777 reads back as 0777.
unsigned modeOf(const std::string& path)
{
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

} // namespace

TEST(UserDataFolder, PathFollowsXdgDataHome)
{
    ScopedEnv xdg("XDG_DATA_HOME", "/data/anna");
    EXPECT_EQ(nims::makeUserDataPath("Belmir Games", "Game", 0), "/data/anna/Belmir Games/Game");
    EXPECT_EQ(nims::makeUserDataPath("Belmir Games", "Game", 5), "/data/anna/Belmir Games/Game");
    // A slash in a name must not add a folder level, and ".." must not climb out of the parent.
    EXPECT_EQ(nims::makeUserDataPath("Belmir Games", "AC/DC", 0), "/data/anna/Belmir Games/AC_DC");
    EXPECT_EQ(nims::makeUserDataPath("Belmir Games", "..", 0), "/data/anna/Belmir Games/_");

    // A relative XDG_DATA_HOME is ignored, so the path falls back to .local/share under HOME.
    ScopedEnv relative("XDG_DATA_HOME", "relative/data");
    ScopedEnv home("HOME", "/home/anna");
    EXPECT_EQ(nims::makeUserDataPath("Belmir Games", "Game", 0), "/home/anna/.local/share/Belmir Games/Game");
}

TEST(UserDataFolder, IsCreatedPrivateAndEndsInSlash)
{
    TempDir dir;
    // The temporary string lives until the constructor returns, which is enough because setenv
    // copies the value.
    ScopedEnv xdg("XDG_DATA_HOME", (dir / "share").c_str());
    EXPECT_EQ(nims::getUserDataFolder("Belmir Games", "Game", 0), dir / "share/Belmir Games/Game/");
    EXPECT_EQ(modeOf(dir / "share/Belmir Games"), 0700u);
    EXPECT_EQ(modeOf(dir / "share/Belmir Games/Game"), 0700u);

    chmod((dir / "share/Belmir Games/Game").c_str(), 0755);  // readable by others: closed again
    EXPECT_EQ(nims::getUserDataFolder("Belmir Games", "Game", 0), dir / "share/Belmir Games/Game/");
    EXPECT_EQ(modeOf(dir / "share/Belmir Games/Game"), 0700u);
}

TEST(UserDataFolder, RefusesAFolderOthersCouldWriteTo)
{
    // Whatever others could have planted stays where it is, and the folder is left as it was.
    for (const char* folder : {"share/Belmir Games/Game", "share/Belmir Games"}) {
        // Write permission for the group alone (0720) or for others alone (0702) is enough to
        // refuse, and the sticky bit is no excuse. The merely readable 0755 above is tightened
        // instead.
        for (unsigned mode : {0777u, 0720u, 0702u, 01777u}) {
            SCOPED_TRACE(std::string(folder) + " " + std::to_string(mode));
            TempDir dir;
            ScopedEnv xdg("XDG_DATA_HOME", (dir / "share").c_str());
            // Written before the chmod, because this also creates the folders whose mode is
            // changed.
            dir.write("share/Belmir Games/Game/achievements.bin", "planted");
            chmod((dir / folder).c_str(), mode);
            try {
                nims::getUserDataFolder("Belmir Games", "Game", 0);
                ADD_FAILURE() << "accepted";
            } catch (const yktypes::exception& e) {
                EXPECT_NE(e.message().find("other users can write to it"), std::string::npos) << e.message();
            }
            EXPECT_EQ(modeOf(dir / folder), mode & 0777);
            EXPECT_EQ(slurp(dir / "share/Belmir Games/Game/achievements.bin"), "planted");
        }
    }
}

TEST(UserDataFolder, RefusesAPlantedSymbolicLink)
{
    TempDir dir;
    ScopedEnv xdg("XDG_DATA_HOME", (dir / "share").c_str());
    dir.mkdir("share/Belmir Games");
    dir.mkdir("elsewhere");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "share/Belmir Games/Game");
    EXPECT_THROW(nims::getUserDataFolder("Belmir Games", "Game", 0), yktypes::exception);

    // The link is removed first, since remove deletes the link and not its target, and the parent
    // must be empty before it can go. The second round then plants the link one level higher.
    std::filesystem::remove(dir / "share/Belmir Games/Game");
    std::filesystem::remove(dir / "share/Belmir Games");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "share/Belmir Games");
    EXPECT_THROW(nims::getUserDataFolder("Belmir Games", "Game", 0), yktypes::exception);
    // Following the higher link would have created a Game folder in here.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
}

namespace {

// A stand-in for xdg-open, first on PATH, that records its argument and exits with the given status.
class FakeLauncher {
public:
    explicit FakeLauncher(int status)
        : record(dir / "opened.txt"), path("PATH", (dir / "bin").c_str())
    {
        // PATH holds only the bin folder, so the script names its shell by absolute path and
        // relies on the shell's built-in printf. No newline is added, which lets the record equal
        // the argument exactly.
        dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + record + "'\nexit " +
                                      std::to_string(status) + "\n");
        chmod((dir / "bin/xdg-open").c_str(), 0755);
    }
    // If the launcher never ran there is no record, which the tests expect to read as an empty
    // string.
    std::string opened() const { return slurp(record); }

private:
    // Declared first because the other two members are built from it; on destruction PATH is
    // restored before the folder goes.
    TempDir dir;
    std::string record;
    ScopedEnv path;
};

} // namespace

TEST(OpenUrl, OpensWebAddressesOnly)
{
    // The scheme matches in either case but needs something after it. Spaces, control characters
    // and a leading option dash are refused.
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://example.com/store?id=1&x=2", true},
        {"HTTP://example.com", true},
        {"http:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://example.com/a b", false},
        {"https://example.com/\nsecond", false},
        {"https://example.com/\x7f", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        FakeLauncher launcher(0);
        yktypes::testing::LogCapture log("nims");
        EXPECT_EQ(nims::openUrl(c.url), c.opens);
        // The record is read straight after the call, so openUrl has to wait for the launcher to
        // finish.
        EXPECT_EQ(launcher.opened(), c.opens ? std::string(c.url) : std::string());
        EXPECT_EQ(log.hasLine(std::string("Opening URL: ") + c.url), c.opens);
    }
}

TEST(OpenUrl, ReportsALauncherThatFailsOrIsMissing)
{
    {
        FakeLauncher failing(3);
        // The launcher did run and got the address; its exit status 3 alone makes the result
        // false.
        EXPECT_FALSE(nims::openUrl("https://example.com"));
        EXPECT_EQ(failing.opened(), "https://example.com");
    }
    TempDir empty;
    ScopedEnv path("PATH", (empty / "").c_str());
    EXPECT_FALSE(nims::openUrl("https://example.com"));
}
