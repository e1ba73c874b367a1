// The single-instance lock, taken by this process and tried from a forked second process.

#include <tarvo/instancelock.h>
#include <tarvo/messagebox.h>
#include <yktypes/testing/tempdir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using yktypes::testing::TempDir;

// Reached through a function because the presenter lambda captures nothing. After a fork the child
// has its own copy, so boxes shown there never appear in the parent's list.
std::vector<std::string>& shownBoxes() {
    static std::vector<std::string> boxes;
    return boxes;
}

// Points the lock code at a runtime folder of the test's own and replaces real message boxes with
// recorded strings, so refusals can be compared as text.
class InstanceLockTest : public ::testing::Test {
protected:
    TempDir runtime;
    tarvo::MessageBoxPresenter previous;

    void SetUp() override {
        // With an empty path the variable set next would be empty too, and the test would no
        // longer control where lock files go.
        ASSERT_FALSE(runtime.path.empty());
        ::setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
        shownBoxes().clear();
        previous = tarvo::setMessageBoxPresenter([](const tarvo::MessageBoxRequest& request) {
            const char* icon = request.icon == tarvo::MessageBoxRequest::Icon::Warning ? "warning" : "other";
            // One string per box, such as "Warning|Cannot launch 'VORN', already
            // running!|warning". Answering OK at once keeps the test from waiting for a click.
            shownBoxes().push_back(std::string(request.title) + "|" + request.text + "|" + icon);
            return int(tarvo::MessageBoxButton::OK);
        });
    }
    void TearDown() override {
        // The lock belongs to the process, not to the fixture, so without this it would still be
        // held when the next test runs.
        tarvo::releaseSingleInstanceLock();
        tarvo::setMessageBoxPresenter(previous);
    }

    // Tries the lock in a second process: 1 when it was taken, 0 when refused with the expected
    // box, 2 when refused in any other way.
    static int tryInOtherProcess(const char* name, const char* fallback, const std::string& expectedBox) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The child inherits the boxes the parent has recorded; clearing them leaves those of
            // this attempt alone.
            shownBoxes().clear();
            const bool taken = tarvo::acquireSingleInstanceLock(name, fallback);
            // Looked at only when the lock was refused, so callers that expect success can pass
            // any text. The child then leaves through _exit, which skips the exit handlers copied
            // from the test runner.
            const bool boxOk = shownBoxes() == std::vector<std::string>{expectedBox};
            ::_exit(taken ? 1 : (boxOk ? 0 : 2));
        }
        int status = 0;
        // -1 stands for a failed fork or wait, or a child ended by a signal, and matches none of
        // the results a test expects.
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
};

// The parent holds VORN through the first three tries, so those children compete with a live
// holder; the last try comes after the release.
TEST_F(InstanceLockTest, SecondProcessIsRefused) {
    ASSERT_TRUE(tarvo::acquireSingleInstanceLock("VORN", ""));
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(tryInOtherProcess("VORN", "", "Warning|Cannot launch 'VORN', already running!|warning"), 0);
    EXPECT_EQ(tryInOtherProcess("", "VORN", "Warning|Cannot launch 'VORN', already running!|warning"), 0)
        << "an empty instance name uses the fallback";
    EXPECT_EQ(tryInOtherProcess("OTHER", "VORN", ""), 1) << "another name is another lock";

    tarvo::releaseSingleInstanceLock();
    EXPECT_EQ(tryInOtherProcess("VORN", "", ""), 1) << "a released lock can be taken again";
}

TEST_F(InstanceLockTest, LockEndsWithTheHoldingProcess) {
    const pid_t holder = ::fork();
    if (holder == 0) {
        const bool taken = tarvo::acquireSingleInstanceLock("Exiting", "");
        ::_exit(taken ? 0 : 1);  // exits without releasing: the system drops the lock
    }
    int status = 0;
    // Waiting first makes sure the holder has ended before this process tries the same name.
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(tarvo::acquireSingleInstanceLock("Exiting", ""));
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(InstanceLockTest, BackslashCountsAsSlashAndNameStaysOneComponent) {
    ASSERT_TRUE(tarvo::acquireSingleInstanceLock("Belmir\\Game", ""));
    EXPECT_EQ(tryInOtherProcess("Belmir/Game", "", "Warning|Cannot launch 'Belmir/Game', already running!|warning"), 0);
    EXPECT_FALSE(tarvo::acquireSingleInstanceLock("Belmir\\Game", "")) << "a second take in the same process";
    // One box only: the child's refusal was recorded in the child's copy of the list.
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0], "Warning|Cannot launch 'Belmir/Game', already running!|warning");

    // Used as it stands, this name would lead to the folder above the runtime folder. Dots and
    // slashes are written as %2E and %2F, so the file stays inside.
    ASSERT_TRUE(tarvo::acquireSingleInstanceLock("../escape", ""));
    struct stat info;
    const std::string lockFile = runtime.path + "/Belmir%2FGame.lock";
    ASSERT_EQ(::stat(lockFile.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Only the owner may read or write the lock file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(::stat((runtime.path + "/%2E%2E%2Fescape.lock").c_str(), &info), 0);
    EXPECT_NE(::access("/tmp/escape.lock", F_OK), 0);

    tarvo::releaseSingleInstanceLock();
    EXPECT_EQ(::access(lockFile.c_str(), F_OK), 0) << "the lock file is left in place";
}

TEST_F(InstanceLockTest, LongNamesStayDistinct) {
    // 300 characters exceed the usual 255-byte limit for a file name, and the two names differ
    // only in their last character, so simply cutting them would make them collide. The final
    // refusal also shows that taking the second lock did not give up the first.
    const std::string base(300, 'n');
    ASSERT_TRUE(tarvo::acquireSingleInstanceLock((base + "1").c_str(), ""));
    EXPECT_TRUE(tarvo::acquireSingleInstanceLock((base + "2").c_str(), ""));
    EXPECT_FALSE(tarvo::acquireSingleInstanceLock((base + "1").c_str(), ""));
}

TEST_F(InstanceLockTest, SymlinkIsNotFollowed) {
    TempDir elsewhere;
    const std::string target = elsewhere.path + "/target";
    // The link's target does not exist, so an open that followed the link and created files would
    // make it appear.
    ASSERT_EQ(::symlink(target.c_str(), (runtime.path + "/Linked.lock").c_str()), 0);
    EXPECT_TRUE(tarvo::acquireSingleInstanceLock("Linked", "")) << "no lock can be made: the program goes on";
    EXPECT_NE(::access(target.c_str(), F_OK), 0) << "nothing is created through the link";
}

TEST_F(InstanceLockTest, SharedRuntimeFolderIsNotUsed) {
    TempDir shared;
    ::chmod(shared.path.c_str(), 0777);
    TempDir temp;
    ::setenv("XDG_RUNTIME_DIR", shared.path.c_str(), 1);
    ::setenv("TMPDIR", temp.path.c_str(), 1);
    // Any user can write to the runtime folder (mode 0777), so the lock goes to a private folder
    // under TMPDIR instead, for user id 1000 temp/tarvo-1000 with mode 0700.
    ASSERT_TRUE(tarvo::acquireSingleInstanceLock("Fallback", ""));
    EXPECT_NE(::access((shared.path + "/Fallback.lock").c_str(), F_OK), 0);

    const std::string own = temp.path + "/tarvo-" + std::to_string(::geteuid());
    struct stat info;
    ASSERT_EQ(::stat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(::access((own + "/Fallback.lock").c_str(), F_OK), 0);

    ::unsetenv("XDG_RUNTIME_DIR");
    // Without a runtime folder the child arrives at the same private folder, and so meets the lock
    // the parent still holds.
    EXPECT_EQ(tryInOtherProcess("Fallback", "", "Warning|Cannot launch 'Fallback', already running!|warning"), 0);
    ::unsetenv("TMPDIR");
}

}  // namespace
