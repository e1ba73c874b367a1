/*
 * Tests the achievements services, above all how the offline one stores progress. Small helpers
 * build the expected file bytes by hand, and the tests compare them with what the service leaves
 * on disk or feed them in as input. Further cases cover damaged files, files that cannot be read
 * and writes that fail, checking both the file and the progress held in memory afterwards. The
 * last tests cover the notices sent to a delegate, the list of names, and the service that the
 * library creates on demand and saves in destroy.
 */
#include <nims/achievements.h>
#include <nims/nims.h>

#include <yktypes/exceptions.h>
#include <yktypes/testing/boundedcall.h>
#include <yktypes/testing/logcapture.h>
#include <yktypes/testing/tempdir.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

using yktypes::testing::LogCapture;
using yktypes::testing::slurp;
using yktypes::testing::TempDir;

namespace {

// Encodes the expected numbers here, lowest byte first, so the tests do not depend on the
// service's own serialize.
std::string int32(std::int32_t value)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF));
    return out;
}

std::string record(const std::string& name, std::int32_t progress)
{
    return int32(static_cast<std::int32_t>(name.size())) + name + int32(progress);
}

// The length 2 is needed: without it the string would end at the zero byte and lose it.
std::string header(std::int32_t count) { return std::string("\1\0", 2) + int32(count); }

// The service takes over the new achievement, so nothing is deleted here.
void submit(nims::AchievementsService& service, const ystr& name, float progress)
{
    service.submitAchievement(service.createAchievement(name, progress));
}

// The probe starts at -1, so a service that leaves it untouched cannot pass for one that stored 0.
// Asking for an unknown name also adds it to the offline service.
float storedProgress(nims::AchievementsService& service, const ystr& name)
{
    nims::Achievement probe(name, -1.0f);
    EXPECT_TRUE(service.loadAchievementProgress(&probe));
    return probe.getProgress();
}

// Turns each notice into a line of text, so that a test can compare the kinds, codes and order in
// one go.
struct RecordingDelegate : nims::AchievementsServiceDelegate {
    std::vector<std::string> notices;
    void onAuthenticated(int code, const ystr& text) override { notices.push_back("auth " + std::to_string(code) + " " + text); }
    void onAchievementsLoaded(int code, const ystr& text) override { notices.push_back("loaded " + std::to_string(code) + " " + text); }
    void onAchievementsReset(int code, const ystr& text) override { notices.push_back("reset " + std::to_string(code) + " " + text); }
    void onAchievementSubmitted(int code, const ystr& text, nims::Achievement* achievement) override
    {
        notices.push_back("submitted " + std::to_string(code) + " " + text);
        // The base service hands the submitted achievement on to the delegate, which has to free
        // it.
        delete achievement;
    }
};

// Overrides just the name, so the calls made on it show the behaviour of the base class.
struct PlainService : nims::AchievementsService {
    ystr getName() const override { return "Plain"; }
};

} // namespace

TEST(OfflineAchievements, WritesRecordsInByteOrderAndReadsThemBack)
{
    TempDir dir;
    const std::string file = dir / "achievements.bin";
    {
        nims::OfflineAchievementsService service;
        service.setStorageFilename(file);
        submit(service, "b", 100.0f);
        // 99.9 is cut to 99 and not rounded to 100, which would turn an unfinished achievement
        // into a completed one on the next load. In the same way -0.5 becomes 0.
        submit(service, "B", 99.9f);
        submit(service, "a", -0.5f);
        EXPECT_EQ(service.getCompletedCount(), 1);
    }
    // Byte order puts "B" (0x42) before "a" (0x61) and "b" (0x62), whatever order they were
    // submitted in.
    EXPECT_EQ(slurp(file), header(3) + record("B", 99) + record("a", 0) + record("b", 100));

    nims::OfflineAchievementsService reread;
    reread.setStorageFilename(file);
    EXPECT_TRUE(reread.isLoaded());
    EXPECT_EQ(reread.getCompletedCount(), 1);
    EXPECT_FLOAT_EQ(storedProgress(reread, "B"), 99.0f);
    // Starts at 0, so it can be complete only if the load copied the stored 100 into it.
    nims::Achievement b("b", 0.0f);
    reread.loadAchievementProgress(&b);
    EXPECT_TRUE(b.isComplete());
}

TEST(OfflineAchievements, ResetKeepsEntriesAndAnEmptyServiceDeletesItsFile)
{
    TempDir dir;
    const std::string file = dir / "achievements.bin";
    nims::OfflineAchievementsService service;
    service.setStorageFilename(file);
    submit(service, "x", 100.0f);
    service.resetAchievements();
    EXPECT_EQ(slurp(file), header(1) + record("x", 0));

    // Clearing touches memory alone; the file goes when writeFile finds no entries left.
    service.clearAchievements();
    service.writeFile();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(OfflineAchievements, UnknownAchievementIsStoredWithZeroAndWrittenLater)
{
    TempDir dir;
    const std::string file = dir / "achievements.bin";
    nims::OfflineAchievementsService service;
    service.setStorageFilename(file);
    // This lookup creates the entry "new" without writing, which is why the file is still missing
    // on the next line.
    EXPECT_FLOAT_EQ(storedProgress(service, "new"), 0.0f);
    EXPECT_FALSE(std::filesystem::exists(file));
    submit(service, "other", 50.0f);
    // The submit writes the whole map, so the entry made by the lookup is saved along with it.
    EXPECT_EQ(slurp(file), header(2) + record("new", 0) + record("other", 50));
}

TEST(OfflineAchievements, WithoutFileNameNeverTouchesTheDisk)
{
    TempDir dir;
    // Works inside the empty folder, so that a file created under a relative name would show up
    // there.
    yktypes::testing::WorkingDir inside(dir / "");
    {
        nims::OfflineAchievementsService service;
        submit(service, "a", 100.0f);
        service.resetAchievements();
    }
    // Checked after the service is gone, so the write in its destructor is covered too.
    EXPECT_TRUE(std::filesystem::is_empty(dir / ""));
}

TEST(OfflineAchievements, LaterRecordOfTheSameNameWins)
{
    TempDir dir;
    const std::string file = dir.write("a.bin", header(2) + record("a", 10) + record("a", 100));
    nims::OfflineAchievementsService service;
    service.setStorageFilename(file);
    // With the first record kept, progress would be 10 and the count 0.
    EXPECT_EQ(service.getCompletedCount(), 1);
}

TEST(OfflineAchievements, DamagedFilesReadAsEmptyAndAreKeptAside)
{
    // The cases fail at different steps. The first two end before a full count is read. The
    // negative name length passes the count check, since 13 bytes follow the count and 13 / 8 = 1,
    // and is refused at the length itself. The missing second record is refused by the count: 9
    // bytes are left, 9 / 8 = 1, and the header says 2.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one byte", std::string("\1", 1)},
        {"no count", std::string("\1\0\7", 3)},
        {"negative count", header(-1)},
        {"count beyond the file", header(0x7FFFFFFF) + record("a", 1)},
        {"negative name length", header(1) + int32(-5) + "abcde" + int32(1)},
        {"name past the end", header(1) + int32(1000) + "abc"},
        {"progress cut off", header(1) + int32(1) + "a" + "\x64"},
        {"second record missing", header(2) + record("a", 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.write("achievements.bin", c.bytes);
        LogCapture log("nims");
        nims::OfflineAchievementsService service;
        service.setStorageFilename(file);
        EXPECT_EQ(service.getCompletedCount(), 0);
        EXPECT_TRUE(log.contains("damaged"));
        EXPECT_FALSE(std::filesystem::exists(file));
        // The copy must hold the same bytes as before, because the file is renamed and not
        // rewritten.
        EXPECT_EQ(slurp(file + ".corrupt"), c.bytes);
    }
}

TEST(OfflineAchievements, EachDamagedFileKeepsItsOwnCopy)
{
    TempDir dir;
    const std::string file = dir / "achievements.bin";
    // Plain text serves as damage: after two skipped bytes, the next four letters read as a count
    // far larger than the few bytes left.
    const std::string damaged[] = {"first damage", "second damage", "third damage"};
    for (const std::string& bytes : damaged) {
        dir.write("achievements.bin", bytes);
        nims::OfflineAchievementsService service;
        service.setStorageFilename(file);
    }
    // The oldest copy keeps the plain suffix; later ones are numbered from 2.
    EXPECT_EQ(slurp(file + ".corrupt"), damaged[0]);
    EXPECT_EQ(slurp(file + ".corrupt.2"), damaged[1]);
    EXPECT_EQ(slurp(file + ".corrupt.3"), damaged[2]);
}

TEST(OfflineAchievements, AProgressFileThatCannotBeReadIsAnErrorAndNeverWrittenOver)
{
    // Two completed achievements in a file the service must not read through, wait on, or replace.
    const std::string progress = header(2) + record("first", 100) + record("second", 100);
    // Each case puts something at the file's path that the service must refuse; make receives the
    // folder and that path.
    struct Case {
        const char* what;
        std::function<void(const TempDir&, const std::string&)> make;
    };
    const Case cases[] = {
        {"a symbolic link",
         [&](const TempDir& dir, const std::string& file) {
             std::filesystem::create_symlink(dir.write("elsewhere.bin", progress), file);
         }},
        {"a FIFO", [](const TempDir&, const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
        {"a folder", [](const TempDir&, const std::string& file) { std::filesystem::create_directory(file); }},
        {"a file without read permission",
         [&](const TempDir& dir, const std::string& file) {
             dir.write("achievements.bin", progress);
             // Write permission alone remains, so replacing the content would be possible while
             // reading it is not.
             chmod(file.c_str(), 0200);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (geteuid() == 0 && std::string(c.what) == "a file without read permission")
            continue; // permissions do not stop the superuser
        TempDir dir;
        const std::string file = dir / "achievements.bin";
        c.make(dir, file);
        struct stat before {};
        // lstat looks at the link itself, where stat would describe the file it points to.
        ASSERT_EQ(lstat(file.c_str(), &before), 0);
        // Opening a FIFO for reading can wait for a writer that never comes, so the work runs
        // under a bound and a hang becomes a failed test.
        const auto result = yktypes::testing::runBounded(
            [&] {
                LogCapture log("nims");
                bool refused = false;
                {
                    nims::OfflineAchievementsService service;
                    try {
                        service.setStorageFilename(file);
                    } catch (const yktypes::exception&) {
                        refused = true;
                    }
                    bool submitRefused = false;
                    try {
                        // The load has failed before this, so the submit must be refused as well:
                        // writing now would replace progress the service never saw.
                        submit(service, "third", 100.0f);
                    } catch (const yktypes::exception&) {
                        submitRefused = true;
                    }
                    refused = refused && submitRefused;
                } // the destructor writes nothing either
                // Looked up after the inner scope has closed, because the message comes from the
                // service's destructor.
                return refused && log.contains("Could not save the achievements");
            },
            1, 64 << 20);
        EXPECT_EQ(result, yktypes::testing::BoundedCall::Succeeded) << toString(result);
        struct stat after {};
        ASSERT_EQ(lstat(file.c_str(), &after), 0);
        // Replacing a file by renaming another over it gives the path a new inode, so an equal
        // number shows that the same object is still there.
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISLNK(after.st_mode)) {
            EXPECT_EQ(slurp(dir / "elsewhere.bin"), progress);
        } else if (S_ISREG(after.st_mode)) {
            // Read permission is given back just for the comparison, after the mode itself was
            // checked.
            chmod(file.c_str(), 0600);
            EXPECT_EQ(slurp(file), progress);
        }
    }

    // Once the file reads again, the service works with it as before.
    TempDir dir;
    const std::string file = dir / "achievements.bin";
    std::filesystem::create_directory(file);
    nims::OfflineAchievementsService service;
    // The folder in the file's place makes the load throw and leaves the service refusing to
    // write.
    EXPECT_THROW(service.setStorageFilename(file), yktypes::exception);
    std::filesystem::remove(file);
    dir.write("achievements.bin", progress);
    // A load that gets through lifts the refusal, so the submit below can write the two old
    // records and the new one.
    service.loadAchievements();
    EXPECT_EQ(service.getCompletedCount(), 2);
    submit(service, "third", 100.0f);
    EXPECT_EQ(slurp(file), header(3) + record("first", 100) + record("second", 100) + record("third", 100));
}

TEST(OfflineAchievements, EmptyFileIsNoProgress)
{
    TempDir dir;
    const std::string file = dir.write("achievements.bin", "");
    LogCapture log("nims");
    nims::OfflineAchievementsService service;
    service.setStorageFilename(file);
    // An empty file is not treated as damage: there is no warning, and it is not moved aside.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(OfflineAchievements, FailedWriteLeavesTheOldFileIntact)
{
    TempDir dir;
    const std::string old = header(1) + record("kept", 100);
    const std::string file = dir.write("achievements.bin", old);
    nims::OfflineAchievementsService service;
    service.setStorageFilename(file);

    // A file-size limit makes the write fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    // The new content would take 54 bytes: 6 for the header, 12 for "kept" and 36 for the long
    // name. With SIGXFSZ ignored, passing the limit makes the write return an error instead of
    // ending the process.
    tight.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &tight);
    EXPECT_THROW(submit(service, "a-much-longer-name-than-fits", 50.0f), yktypes::exception);
    // The limit holds for the whole process, so it is lifted before anything else runs.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(slurp(file), old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / ""))
        names.push_back(entry.path().filename().string());
    // The folder must hold the old file alone: a failed write may not leave a temporary file
    // behind.
    EXPECT_EQ(names, std::vector<std::string>{"achievements.bin"});
}

// A progress that cannot be written is not taken: the call throws, the service holds what it held, and
// the same call succeeds once the file can be written again.
TEST(OfflineAchievements, AProgressThatCannotBeWrittenIsNotTakenAndTheCallCanBeMadeAgain)
{
    // completedAfter and written describe the state once the repeated call has succeeded, not the
    // state after the failure.
    struct Case {
        const char* what;
        std::function<void(nims::OfflineAchievementsService&)> call;
        int completedAfter;
        std::string written;
    };
    const Case cases[] = {
        {"a submit", [](nims::OfflineAchievementsService& service) { submit(service, "new", 100.0f); }, 2,
         header(2) + record("kept", 100) + record("new", 100)},
        {"a reset", [](nims::OfflineAchievementsService& service) { service.resetAchievements(); }, 0,
         header(1) + record("kept", 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.write("achievements.bin", header(1) + record("kept", 100));
        nims::OfflineAchievementsService service;
        service.setStorageFilename(file);
        // A folder where the file goes: every write fails until it is gone.
        std::filesystem::remove(file);
        // The service has loaded "kept" by now, so the folder disturbs writing and not reading.
        std::filesystem::create_directory(file);
        EXPECT_THROW(c.call(service), yktypes::exception);
        // One completed achievement in both cases: the submit has not added "new", and the reset
        // has not cleared "kept".
        EXPECT_EQ(service.getCompletedCount(), 1);
        EXPECT_FLOAT_EQ(storedProgress(service, "kept"), 100.0f);

        std::filesystem::remove(file);
        c.call(service);
        EXPECT_EQ(service.getCompletedCount(), c.completedAfter);
        EXPECT_EQ(slurp(file), c.written);
        // A second service reads the file back, so the result is checked from disk and not just
        // from memory.
        nims::OfflineAchievementsService reread;
        reread.setStorageFilename(file);
        EXPECT_EQ(reread.getCompletedCount(), c.completedAfter);
    }
}

TEST(OfflineAchievements, DestructorSwallowsAWriteError)
{
    TempDir dir;
    LogCapture log("nims");
    {
        nims::OfflineAchievementsService service;
        // A missing parent folder counts as a missing file when loading, so this does not throw;
        // the trouble starts with the first write.
        service.setStorageFilename(dir / "missing-folder/achievements.bin");
        nims::Achievement probe("a", 0.0f);
        // Adds an entry, because a service without entries would have nothing to write and its
        // destructor would log no error.
        service.loadAchievementProgress(&probe);
    }
    EXPECT_TRUE(log.contains("Could not save the achievements"));
}

TEST(AchievementsService, NoticesOfTheBaseAndTheOfflineService)
{
    RecordingDelegate delegate;
    PlainService plain;
    plain.delegate = &delegate;
    plain.authenticateDefault();
    plain.loadAchievements();
    plain.submitAchievement(plain.createAchievement("a", 100.0f));
    plain.resetAchievements();
    // The base class answers each of the four calls with a notice of code 0 and the text "No
    // error".
    EXPECT_EQ(delegate.notices, (std::vector<std::string>{"auth 0 No error", "loaded 0 No error",
                                                         "submitted 0 No error", "reset 0 No error"}));

    delegate.notices.clear();
    TempDir dir;
    nims::OfflineAchievementsService offline;
    offline.setStorageFilename(dir / "a.bin");
    // Set after setStorageFilename, which already loads; otherwise the list would hold one more
    // "loaded" notice.
    offline.delegate = &delegate;
    offline.authenticateDefault();
    submit(offline, "a", 100.0f);
    offline.resetAchievements();
    offline.loadAchievements();
    // The offline service authenticates with an empty text and gets its "loaded" notice from the
    // base class. Its submit and reset send none.
    EXPECT_EQ(delegate.notices, (std::vector<std::string>{"auth 0 ", "loaded 0 No error"}));
}

TEST(AchievementsService, AddedNamesKeepTheirFirstOccurrence)
{
    PlainService service;
    service.addAchievementNames({"b"});
    // Covers a repeat from the earlier call ("b") and one within the same call ("a"). Names keep
    // the order in which they were first added.
    service.addAchievementNames({"a", "b", "a"});
    EXPECT_EQ(service.getAchievementNames(), (yarray<ystr>{"b", "a"}));
}

TEST(AchievementsLibrary, ServiceOnDemandWarnsAndDestroySavesIt)
{
    TempDir dir;
    LogCapture log("nims");
    nims::init();
    nims::AchievementsService* service = nims::getAchievementsService();
    EXPECT_TRUE(log.contains("'getAchievementsService()' called before initialization"));
    EXPECT_EQ(service->getName(), "OfflineAchievementsService");
    // The service made on demand is kept, so a second call returns the same object.
    EXPECT_EQ(nims::getAchievementsService(), service);
    service->setStorageFilename(dir / "a.bin");
    nims::Achievement probe("a", 0.0f);
    // Creates the entry "a" with 0 in memory; nothing is on disk until destroy deletes the service
    // and its destructor writes the file.
    service->loadAchievementProgress(&probe);
    nims::destroy();
    EXPECT_EQ(slurp(dir / "a.bin"), header(1) + record("a", 0));
    EXPECT_EQ(log.messages().front(), "Initializing NIMS.");
    EXPECT_TRUE(log.hasLine("Destroying NIMS."));
}
