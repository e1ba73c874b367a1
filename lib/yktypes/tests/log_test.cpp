/*
 * Exercises the static Log through what it leaves behind: captured console output, callback calls
 * and files on disk. With a file name set, lines go to numbered segments in "<log file>.ylog", and
 * finalize joins these into the log file and removes the folder. A failed join leaves the segments
 * in place. File name, callback, segment index and debug switch are shared by the whole process,
 * so each test has to put back what it changed. Several tests plant links, FIFOs or wrong entries
 * in the log's way and check that the log reports them without throwing or blocking.
 */
#include "yktypes/log.h"
#include "yktypes/path.h"
#include "yktypes/stream.h"
#include "yktypes/thread.h"

#include "yktypes/testing/fifo.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <set>

using yktypes::Dir;
using yktypes::File;
using yktypes::Log;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using yktypes::testing::slurp;
using yktypes::testing::TempDir;
using yktypes::testing::WorkingDir;

namespace {

// Every test leaves the log as it found it: no file, no callback.
class LogTest : public testing::Test {
protected:
    // Runs after the test body has returned, when the locals that a callback captured by reference
    // are gone, so the callback is dropped first. The tmp member is still alive here, which means
    // the log lets go of its file name before the folder disappears.
    void TearDown() override
    {
        Log::setCallback(nullptr);
        Log::setFilename("");
    }
    TempDir tmp;
};

size_t count(const std::string& text, const std::string& what)
{
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// "[ymutex] '<0x" + 16 upper-case hex digits + ">' is deadlocked!\n" at the start of text.
bool isUnnamedDeadlockReport(const std::string& text)
{
    const std::string head = "[ymutex] '<0x", tail = ">' is deadlocked!\n";
    // The length test keeps the loop below inside the text: 13 characters of head, 16 digits and
    // 18 of tail need at least 47.
    if (text.compare(0, head.size(), head) != 0 || text.size() < head.size() + 16 + tail.size())
        return false;
    // isxdigit accepts both letter cases, so islower is what turns "a" to "f" down.
    for (size_t i = 0; i < 16; ++i)
        if (!isxdigit(text[head.size() + i]) || islower(text[head.size() + i]))
            return false;
    // Compares just the length of the tail, so further output may follow the report.
    return text.compare(head.size() + 16, tail.size(), tail) == 0;
}

TEST_F(LogTest, ConsoleLinesCarryTagPrefixAndLevel)
{
    CaptureStdout();
    // Relies on debug output being off when the test starts; a suppressed line returns false and
    // leaves no trace in the text compared below.
    EXPECT_FALSE(Log::debug("t", "hidden"));
    EXPECT_FALSE(Log::debugf("t", "hidden %d", 1));
    EXPECT_TRUE(Log::warn("merok", "x"));
    // An empty tag drops the brackets and the space after them.
    EXPECT_TRUE(Log::write("", "no brackets", Log::INFO));
    EXPECT_TRUE(Log::error("qoz", "broken"));
    EXPECT_TRUE(Log::writef("a", "%d-%s", 7, "b"));
    EXPECT_TRUE(Log::errorf("a", "%s", "e"));
    EXPECT_TRUE(Log::warnf("a", "%s", "w"));
    // A level the log does not know still gets its line written, without a level word.
    EXPECT_TRUE(Log::write("odd", "level", 1000));
    EXPECT_EQ(GetCapturedStdout(), "[merok] WARNING: x\n"
                                   "no brackets\n"
                                   "[qoz] ERROR: broken\n"
                                   "[a] 7-b\n"
                                   "[a] ERROR: e\n"
                                   "[a] WARNING: w\n"
                                   "[odd] level\n");
}

TEST_F(LogTest, DebugLinesAreWrittenOnlyWhileSwitchedOn)
{
    EXPECT_FALSE(Log::isDebugEnabled());
    CaptureStdout();
    Log::setDebugEnabled(true);
    EXPECT_TRUE(Log::isDebugEnabled());
    EXPECT_TRUE(Log::debug("t", "shown"));
    EXPECT_TRUE(Log::debugf("t", "shown %d", 2));
    // The DEBUG level obeys the switch but adds no "DEBUG: " of its own; that word comes from
    // debug() and debugf(), as the expected text shows.
    EXPECT_TRUE(Log::write("t", "by level", Log::DEBUG));
    // TearDown does not touch this switch. Left on, it would make the hidden lines of other tests
    // appear.
    Log::setDebugEnabled(false);
    EXPECT_FALSE(Log::debug("t", "hidden"));
    EXPECT_FALSE(Log::write("t", "hidden", Log::DEBUG));
    EXPECT_EQ(GetCapturedStdout(), "[t] DEBUG: shown\n"
                                   "[t] DEBUG: shown 2\n"
                                   "[t] by level\n");
}

TEST_F(LogTest, WithoutAFileTheCallbackGetsTheMessageAndNoFolderIsMade)
{
    // Moves into the empty temporary folder, so a segment folder made from an empty file name
    // would show up in the listing of "." at the end.
    WorkingDir inside(tmp.path);
    std::vector<std::pair<std::string, std::string>> seen;
    Log::setCallback([&](const ystr& tag, const ystr& message) { seen.emplace_back(tag, message); });
    CaptureStdout();
    Log::warn("merok", "x");
    Log::debug("merok", "dropped");
    GetCapturedStdout();
    // The debug line is dropped before the callback as well, not just on the console.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "merok");
    // The callback gets the level word as part of the message, while the tag comes separately and
    // there is no line break.
    EXPECT_EQ(seen[0].second, "WARNING: x");
    EXPECT_TRUE(Dir::entries(".").empty());
}

TEST_F(LogTest, SegmentsRollOverAboveTheLimitAndJoinAtFinalize)
{
    std::string logFile = tmp / "user/game.log";
    tmp.write("user/game.log.ylog/stale.log", "from an earlier run");
    Log::setFilename(logFile);
    EXPECT_EQ(slurp(logFile), "");
    EXPECT_FALSE(File::exists(logFile + ".ylog/stale.log")) << "setFilename starts a fresh segment folder";

    CaptureStdout();
    Log::writef("t", "first");
    EXPECT_EQ(std::string(Log::getSegmentFilename(0)), logFile + ".ylog/0.log");
    EXPECT_EQ(slurp(logFile + ".ylog/0.log"), "[t] first\n");

    // A segment of exactly the limit still takes a line; above it the next line starts a new one.
    tmp.write("user/game.log.ylog/0.log", std::string(0x20000 - 10, 'a') + "\r\n[t] b\r\n");
    // The planted segment holds 131062 letters and 9 more characters, 131071 bytes in all. This
    // 15-byte line still fits the rule and brings it to 131086, above 0x20000 (131072), so the
    // next line opens segment 1.
    Log::writef("t", "still zero");
    EXPECT_EQ(Log::getSegmentIndex(), 0);
    Log::writef("t", "second");
    EXPECT_EQ(Log::getSegmentIndex(), 1);
    EXPECT_EQ(slurp(logFile + ".ylog/1.log"), "[t] second\n");
    // One byte above the limit is enough: the size is looked at before a line is written, and
    // "third" goes to segment 2.
    tmp.write("user/game.log.ylog/1.log", std::string(0x20001, 'b'));
    Log::writef("t", "third");
    EXPECT_EQ(slurp(logFile + ".ylog/2.log"), "[t] third\n");
    GetCapturedStdout();

    // Segment 1 lost by hand: its place holds the error block.
    ASSERT_TRUE(File::remove(logFile + ".ylog/1.log"));
    Log::finalize();
    std::string joined = slurp(logFile);
    // The "\r\n" pairs planted in segment 0 come out as plain "\n" in the joined text. The error
    // block stands between segments 0 and 2, so a lost segment does not stop the join.
    std::string expected = std::string(0x20000 - 10, 'a') + "\n[t] b\n[t] still zero\n" + "\n[ERROR]\n\nLog segment file '" +
                           logFile + ".ylog/1.log' not found!!\n\n[-----]\n\n" + "[t] third\n";
    EXPECT_EQ(joined.size(), expected.size());
    // Compared as a bool with a short tail as the message, because EXPECT_EQ would print two texts
    // of over 128 KB on failure.
    EXPECT_TRUE(joined == expected) << joined.substr(joined.size() > 200 ? joined.size() - 200 : 0);
    EXPECT_FALSE(Dir::exists(logFile + ".ylog", true));
    EXPECT_EQ(Log::getSegmentIndex(), 0);

    // A message after finalize starts a new folder at segment 0.
    CaptureStdout();
    Log::writef("t", "after");
    GetCapturedStdout();
    EXPECT_EQ(slurp(logFile + ".ylog/0.log"), "[t] after\n");
}

TEST_F(LogTest, FinalizeNeverFollowsALinkPlantedInTheSegmentFolder)
{
    std::string logFile = tmp / "game.txt";
    std::string precious = tmp.write("precious/keep.txt", "keep");
    Log::setFilename(logFile);
    CaptureStdout();
    Log::writef("t", "one");
    GetCapturedStdout();
    // Segments take over the extension of the log file, here ".txt".
    EXPECT_EQ(std::string(Log::getSegmentFilename(0)), logFile + ".ylog/0.txt");
    // Two links cover two ways to lose outside data: descending into a linked folder, and emptying
    // or deleting the target of a linked file.
    ASSERT_EQ(symlink((tmp / "precious").c_str(), (logFile + ".ylog/planted").c_str()), 0);
    ASSERT_EQ(symlink(precious.c_str(), (logFile + ".ylog/planted-file").c_str()), 0);
    Log::finalize();
    EXPECT_EQ(slurp(logFile), "[t] one\n");
    EXPECT_FALSE(Dir::exists(logFile + ".ylog", true));
    EXPECT_EQ(slurp(precious), "keep");

    // The same for the folder removal of setFilename.
    tmp.mkdir("game.txt.ylog");
    ASSERT_EQ(symlink((tmp / "precious").c_str(), (logFile + ".ylog/planted").c_str()), 0);
    // finalize has removed the segment folder, so it was made anew above. setFilename clears it
    // away and does not put an empty one back.
    Log::setFilename(logFile);
    EXPECT_EQ(slurp(precious), "keep");
    EXPECT_FALSE(Dir::exists(logFile + ".ylog", true));
}

TEST_F(LogTest, AFailedSegmentWriteIsReportedOnceAndNeverThrown)
{
    std::string logFile = tmp / "game.log";
    Log::setFilename(logFile);
    // With a plain file at this place, opening "game.log.ylog/0.log" fails with ENOTDIR, whose
    // text "Not a directory" is expected below.
    tmp.write("game.log.ylog", "a file where the segment folder belongs");
    CaptureStdout();
    // The result is true although the segment could not be written, since the line did reach the
    // console.
    EXPECT_TRUE(Log::writef("t", "one"));
    EXPECT_TRUE(Log::writef("t", "two"));
    std::string out = GetCapturedStdout();
    // Both lines fail to reach the segment, yet the second failure stays silent; otherwise a
    // broken disk would flood the console with one report per line.
    EXPECT_EQ(count(out, "[FATAL] "), 1u) << out;
    EXPECT_NE(out.find("[FATAL] [log.cpp:"), std::string::npos) << out;
    EXPECT_NE(out.find("game.log.ylog/0.log' could not be opened! File not found! System error: Not a directory\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[t] two\n"), std::string::npos);
}

TEST_F(LogTest, TheCallbackCanNeitherThrowNorLogItself)
{
    int calls = 0;
    bool innerWritten = true;
    // Three messages select three behaviours: throw out of the callback, log again from inside it,
    // or do nothing.
    Log::setCallback([&](const ystr&, const ystr& message) {
        ++calls;
        if (message == "throw")
            throw yktypes::exception("callback failed", "panel.cpp", 3);
        if (message == "recurse")
            innerWritten = Log::writef("inner", "must not deadlock");
    });
    CaptureStdout();
    EXPECT_TRUE(Log::writef("t", "throw"));
    EXPECT_TRUE(Log::writef("t", "recurse"));
    EXPECT_TRUE(Log::writef("t", "fine"));
    std::string out = GetCapturedStdout();
    // Shows that the exception did not unregister the callback, and that the refused inner line
    // did not call it a fourth time.
    EXPECT_EQ(calls, 3);
    EXPECT_NE(out.find("[FATAL] [panel.cpp:3] callback failed\n"), std::string::npos) << out;
    // The inner writef comes from a thread that is already inside the log. It is refused with a
    // deadlock report instead of waiting for itself, and the outer line is still written.
    EXPECT_TRUE(isUnnamedDeadlockReport(out.substr(out.find("[ymutex]")))) << out;
    EXPECT_EQ(out.find("must not deadlock"), std::string::npos) << out;
    EXPECT_FALSE(innerWritten) << "a line that was not written is not reported as written";
    EXPECT_NE(out.find("[t] fine\n"), std::string::npos);
}

TEST_F(LogTest, ACallbackCanRemoveOrReplaceItself)
{
    std::vector<std::string> first, second;
    Log::Callback replacement = [&](const ystr&, const ystr& message) {
        second.push_back(message);
        if (message == "stop")
            Log::setCallback(nullptr);
    };
    // Traced through: "one" reaches the first callback, which installs the replacement; "two" and
    // "stop" reach the replacement, which then removes itself; "after" reaches none. Unlike
    // writef, setCallback has to work from inside a callback, even while the function being
    // replaced is still running.
    Log::setCallback([&](const ystr&, const ystr& message) {
        first.push_back(message);
        Log::setCallback(replacement);
    });
    CaptureStdout();
    EXPECT_TRUE(Log::writef("t", "one"));
    EXPECT_TRUE(Log::writef("t", "two"));
    EXPECT_TRUE(Log::writef("t", "stop"));
    EXPECT_TRUE(Log::writef("t", "after"));
    std::string out = GetCapturedStdout();
    EXPECT_EQ(first, std::vector<std::string>{"one"});
    EXPECT_EQ(second, (std::vector<std::string>{"two", "stop"}));
    EXPECT_EQ(out, "[t] one\n[t] two\n[t] stop\n[t] after\n") << "no deadlock report";
}

TEST_F(LogTest, AFailedJoinAtFinalizeKeepsTheSegments)
{
    std::string logFile = tmp / "game.log";
    Log::setFilename(logFile);
    CaptureStdout();
    Log::writef("t", "kept");
    GetCapturedStdout();
    // A segment larger than files may now grow: the joined text cannot be written.
    const std::string segment = "[t] kept\n" + std::string(8192, 'x') + "\n";
    // The segment is 9 + 8192 + 1 = 8202 bytes, about twice the limit of 4096 set below. It has to
    // be written before that limit applies.
    tmp.write("game.log.ylog/0.log", segment);
    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process when a file would outgrow the limit. Ignored, it lets
    // the write fail with an error that the log can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Lowers the soft limit alone: an unprivileged process could not raise a lowered hard limit
    // again.
    small.rlim_cur = 4096;
    CaptureStdout();
    // The limit holds for the whole process, including the file that collects the captured output,
    // so as little as possible runs under it.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Log::finalize();
    // The limit goes back up before the signal handler is restored; the other way round, a large
    // write in between could end the process. Both come before the checks.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("[FATAL] "), std::string::npos) << out;
    EXPECT_NE(out.find("game.log' could not be written!"), std::string::npos) << out;
    // The segments are the sole copy of the log once the join has failed, so they must survive
    // unchanged.
    EXPECT_EQ(slurp(logFile + ".ylog/0.log"), segment);
}

TEST_F(LogTest, ALinkOrAFifoInPlaceOfTheLogFileIsNeitherWrittenThroughNorWaitedOn)
{
    struct Case {
        const char* what;
        bool fifo;
        bool plantedAtStart; // else planted while the log runs
    };
    const Case cases[] = {
        {"a link planted before the start", false, true},
        {"a link planted while the log runs", false, false},
        {"a FIFO planted before the start", true, true},
        {"a FIFO planted while the log runs", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string logFile = dir / "game.log";
        const std::string precious = dir.write("precious.txt", "precious");
        // Removes whatever holds the name first, as neither a link nor a FIFO can be created over
        // an existing entry. An ASSERT in here leaves the lambda, not the whole test.
        auto plant = [&] {
            std::remove(logFile.c_str());
            if (c.fifo)
                ASSERT_TRUE(yktypes::testing::makeFifo(logFile));
            else
                ASSERT_EQ(symlink(precious.c_str(), logFile.c_str()), 0);
        };
        if (c.plantedAtStart)
            plant();
        CaptureStdout();
        // Opening a FIFO for writing normally blocks until a reader appears, which would hang the
        // program at its start. The check runs for the link cases too.
        EXPECT_FALSE(yktypes::testing::waitsOnFifo(logFile, [&] { Log::setFilename(logFile); }));
        Log::writef("t", "line");
        if (!c.plantedAtStart)
            plant();
        EXPECT_FALSE(yktypes::testing::waitsOnFifo(logFile, [] { Log::finalize(); }));
        const std::string out = GetCapturedStdout();
        EXPECT_NE(out.find("[FATAL] "), std::string::npos) << out;
        EXPECT_EQ(slurp(precious), "precious");
        struct stat info {};
        // lstat looks at the entry itself, where stat would follow the link. The planted entry
        // must still be there, neither replaced by a regular file nor deleted.
        ASSERT_EQ(lstat(logFile.c_str(), &info), 0);
        EXPECT_TRUE(c.fifo ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode));
        EXPECT_EQ(slurp(logFile + ".ylog/0.log"), "[t] line\n") << "the segments keep the log";
        // dir belongs to this pass of the loop, so the log has to give up the path before the
        // folder is destroyed; TearDown would come too late.
        Log::setFilename("");
    }
}

TEST_F(LogTest, ALinkOrAFifoInPlaceOfASegmentIsNeitherWrittenThroughNorWaitedOn)
{
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        TempDir dir;
        const std::string logFile = dir / "game.log";
        const std::string precious = dir.write("precious.txt", "precious");
        CaptureStdout();
        Log::setFilename(logFile);
        // Creates segment 0, so that the planted entry replaces a segment the log has already
        // used.
        Log::writef("t", "first");
        const std::string segment = logFile + ".ylog/0.log";
        ASSERT_EQ(std::remove(segment.c_str()), 0);
        if (fifo)
            ASSERT_TRUE(yktypes::testing::makeFifo(segment));
        else
            ASSERT_EQ(symlink(precious.c_str(), segment.c_str()), 0);
        // This time it is an ordinary line, not the start or the end of the log, that meets the
        // FIFO and must not block.
        EXPECT_FALSE(yktypes::testing::waitsOnFifo(segment, [] { Log::writef("t", "line"); }));
        const std::string out = GetCapturedStdout();
        EXPECT_NE(out.find("[FATAL] "), std::string::npos) << out;
        EXPECT_EQ(slurp(precious), "precious");
        Log::setFilename("");
    }
}

TEST_F(LogTest, LinesOfManyThreadsNeverInterleave)
{
    std::string logFile = tmp / "threads.log";
    Log::setFilename(logFile);
    // Each line takes 60 bytes plus the digits of its number, so 8000 lines make about 507 KB,
    // enough to pass the 128 KB limit more than twice.
    const int threads = 4, lines = 2000;
    std::vector<std::unique_ptr<yktypes::Thread>> workers;
    CaptureStdout();
    for (int t = 0; t < threads; ++t) {
        workers.push_back(std::make_unique<yktypes::Thread>(
            [t](yktypes::Thread*) {
                // lines is usable without a capture because it is a const int with a constant
                // initializer; t changes in the outer loop and is therefore copied.
                for (int i = 0; i < lines; ++i)
                    Log::writef("w", "thread %d line %d %s", t, i, std::string(40, 'x').c_str());
            },
            "log worker"));
        workers.back()->start();
    }
    // All workers must be done before finalize, or late lines would start a new segment folder and
    // be missing from the joined text.
    for (auto& worker : workers)
        worker->join();
    GetCapturedStdout();
    EXPECT_GE(Log::getSegmentIndex(), 2) << "the lines fill several segments";
    Log::finalize();
    std::string joined = slurp(logFile);
    std::set<std::string> seen;
    const std::string tail = " " + std::string(40, 'x');
    size_t start = 0;
    while (start < joined.size()) {
        size_t end = joined.find('\n', start);
        // The last line needs its line break too, so a text cut off at the end fails here.
        ASSERT_NE(end, std::string::npos);
        std::string text = joined.substr(start, end - start);
        int thread = -1, number = -1, used = 0;
        // %n stores how many characters were read and does not count towards the result, hence 2.
        // The rest of the line must then equal the tail exactly, which a line mixed with another
        // would not.
        ASSERT_EQ(sscanf(text.c_str(), "[w] thread %d line %d%n", &thread, &number, &used), 2) << text;
        ASSERT_EQ(text.substr(size_t(used)), tail) << text;
        seen.insert(text);
        start = end + 1;
    }
    // Thread and line number make each text unique, so a lost line or a duplicate in place of
    // another leaves the set smaller than 8000.
    EXPECT_EQ(seen.size(), size_t(threads * lines));
}
