// The console's command history: "console.txt" read at the first opening (its newest commands, only
// the end of a long file, damaged text without harm), appended at every submission, a file that cannot
// be appended, a link or a FIFO in the file's place, and browsing with Up and Down.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vorn/testing/consoletesting.h>
#include <yktypes/testing/fifo.h>

namespace {

using vorn::testing::ConsoleTest;

// Replaces the whole file. Binary mode keeps NUL bytes and CRLF ends as given, and the stream
// closes on return, so the bytes are written before a console reads them.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}
// Gives an empty string when the file cannot be opened, so a comparison with expected text fails
// instead of crashing.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
std::vector<std::string> history(const DebugUI_Console& console)
{
    return std::vector<std::string>(console.getHistory().begin(), console.getHistory().end());
}

// The file holds cmd1 up to cmd<commands>, and the newest survive, so loaded is commands - first +
// 1: 150 - 52 + 1 = 99.
struct HistoryFileCase {
    const char* name;
    int commands;
    bool finalNewline;
    int first; // the oldest command loaded
    size_t loaded;
};

// Above the limit the final newline costs one command: 99 are loaded with it and 100 without. With
// only three commands it makes no difference.
const HistoryFileCase kHistoryFileCases[] = {
    {"150 newline-ended commands", 150, true, 52, 99},
    {"150 commands without a final newline", 150, false, 51, 100},
    {"3 newline-ended commands", 3, true, 1, 3},
    {"3 commands without a final newline", 3, false, 1, 3},
};

TEST_F(ConsoleTest, TheFirstOpeningLoadsTheNewestCommandsOfTheHistoryFile)
{
    for (const HistoryFileCase& item : kHistoryFileCases) {
        SCOPED_TRACE(item.name);
        std::string text;
        for (int i = 1; i <= item.commands; ++i)
            text += "cmd" + std::to_string(i) + (i < item.commands || item.finalNewline ? "\n" : "");
        writeFile(historyPath(), text);
        // A console reads the file only at its first opening, so each case needs a new console,
        // and the file must be written before it opens.
        console = std::make_unique<DebugUI_Console>();
        openConsole();
        const std::vector<std::string> loaded = history(*console);
        ASSERT_EQ(loaded.size(), item.loaded);
        EXPECT_EQ(loaded.front(), "cmd" + std::to_string(item.first));
        EXPECT_EQ(loaded.back(), "cmd" + std::to_string(item.commands));
        // Let the old panel close completely before the next round replaces the console, so that
        // the new one does not meet its objects.
        console->closeConsole();
        consoleFrames(60);
    }
}

TEST_F(ConsoleTest, TheHistoryFileIsReadOnlyOnceAndAMissingOneLeavesTheHistoryEmpty)
{
    openConsole();
    // The history counts as loaded even when there was no file; a file that turns up later is
    // therefore not read by this console.
    EXPECT_TRUE(console->isHistoryLoaded());
    EXPECT_TRUE(console->getHistory().empty());
    console->closeConsole();
    consoleFrames(60);
    writeFile(historyPath(), "later\n");
    openConsole();
    EXPECT_TRUE(console->getHistory().empty());
}

TEST_F(ConsoleTest, SubmissionsAreAppendedToTheFileAndARepeatIsKeptOnceInTheHistory)
{
    writeFile(historyPath(), "old\n");
    openConsole();
    submit("a = 1");
    submit("a = 1");
    submit("b = 2");
    // The repeated command is held once in memory, while the file receives each submission.
    EXPECT_EQ(history(*console), (std::vector<std::string>{"old", "a = 1", "b = 2"}));
    EXPECT_EQ(readFile(historyPath()), "old\na = 1\na = 1\nb = 2\n");
}

TEST_F(ConsoleTest, DamagedHistoryTextLoadsWithoutHarm)
{
    // The length is given because a string built from the pointer alone would end at the NUL byte
    // and hold just "nul".
    const std::string nul("nul\0byte", 8);
    const std::string longLine(10 * 1024 * 1024, 'y');
    // A 10 MB line, then lines with a NUL byte, CRLF ends and bytes that are not UTF-8.
    writeFile(historyPath(), "first\n" + longLine + "\n" + nul + "\r\ncrlf\r\n\xff\xfe\xc3(\xe2\x82\n\x80tail\n");
    openConsole();
    // "first" and the long line are gone, as they lie before the end part that is read. The
    // carriage returns are stripped, and the NUL and the invalid UTF-8 bytes are kept unchanged.
    EXPECT_EQ(history(*console), (std::vector<std::string>{nul, "crlf", "\xff\xfe\xc3(\xe2\x82", "\x80tail"}));
    // Each shows in the input box.
    for (int i = 0; i < 5; ++i) {
        // Five steps over four commands go once round the circle. The caret counts characters, so
        // it may be smaller than the byte count but must not exceed it.
        console->browseHistory(-1);
        EXPECT_LE(input()->getCaretIndex(), int(input()->getText().size()));
    }
    // Only the end of a long file is read: a line longer than that is never loaded.
    const std::string longFiles[][2] = {{"first\n" + longLine + "\nlast\n", "last"}, {"first\n" + longLine, ""}};
    for (const auto& file : longFiles) {
        console->closeConsole();
        consoleFrames(60);
        console = std::make_unique<DebugUI_Console>();
        writeFile(historyPath(), file[0]);
        openConsole();
        // An empty second entry stands for an empty history: in that file the long line is the
        // last one, so no complete line fits in the part read.
        EXPECT_EQ(history(*console), file[1].empty() ? std::vector<std::string>() : std::vector<std::string>{file[1]});
    }
}

TEST_F(ConsoleTest, AHistoryFileThatCannotBeAppendedIsReportedOnceAndTheCommandsRun)
{
    // A folder where the file should be: it can be neither read nor appended.
    ASSERT_EQ(mkdir(historyPath().c_str(), 0700), 0);
    openConsole();
    // Drops the messages of the opening, so that the count below covers the two submissions only.
    log.clear();
    submit("first = 1");
    submit("second = 2");
    EXPECT_EQ(lua("first"), "1");
    EXPECT_EQ(lua("second"), "2");
    // The history in memory grows even though neither command could be written.
    EXPECT_EQ(history(*console), (std::vector<std::string>{"first = 1", "second = 2"}));
    EXPECT_EQ(log.countContaining("Unable to append to the console history"), 1);
    rmdir(historyPath().c_str());
}

TEST_F(ConsoleTest, AHistoryFileInPlaceOfALinkOrAFifoIsNeitherFollowedNorWaitedOn)
{
    // The link's target. Its command must not appear in the history, and its bytes must be the
    // same afterwards, which covers both reading and appending through the link.
    const std::string precious = getUserFolder() + "precious.txt";
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        writeFile(precious, "old command\n");
        // Removes the entry itself, not a link's target. Both makeFifo() and symlink() need the
        // path to be free, and the second round finds the first round's link there.
        std::remove(historyPath().c_str());
        if (fifo)
            ASSERT_TRUE(yktypes::testing::makeFifo(historyPath()));
        else
            ASSERT_EQ(symlink(precious.c_str(), historyPath().c_str()), 0);
        console = std::make_unique<DebugUI_Console>();
        log.clear();
        // Opening a FIFO for reading can block until a writer appears. The opening and the
        // submissions both run inside the check, so loading and appending are covered.
        EXPECT_FALSE(yktypes::testing::waitsOnFifo(historyPath(), [&] {
            openConsole();
            submit("first = 1");
            submit("second = 2");
        }));
        EXPECT_EQ(lua("second"), "2");
        EXPECT_EQ(history(*console), (std::vector<std::string>{"first = 1", "second = 2"}));
        EXPECT_EQ(log.countContaining("Unable to read the console history"), 1);
        // Two submissions give one message. The count is 1 in both rounds because each has a new
        // console and a cleared log.
        EXPECT_EQ(log.countContaining("Unable to append to the console history"), 1);
        EXPECT_EQ(readFile(precious), "old command\n");
        console->closeConsole();
        consoleFrames(60);
    }
    std::remove(precious.c_str());
}

TEST_F(ConsoleTest, BrowsingWalksTheHistoryInACircle)
{
    openConsole();
    console->browseHistory(-1); // nothing to browse
    EXPECT_EQ(input()->getText(), "");
    submit("A");
    submit("B");
    submit("C");
    const struct {
        int direction;
        const char* shown;
    } steps[] = {{-1, "C"}, {-1, "B"}, {+1, "C"}, {+1, "A"}, {+1, "B"}, {+1, "C"}, {+1, "A"}, {-1, "C"}, {-1, "B"}};
    // The walk starts behind the newest command, so the first Up shows C. Down from C wraps to A,
    // and Up from A wraps to C.
    for (const auto& step : steps) {
        console->browseHistory(step.direction);
        EXPECT_EQ(input()->getText(), step.shown);
        // Each command is one character long, so 1 is the position behind its end.
        EXPECT_EQ(input()->getCaretIndex(), 1);
        EXPECT_TRUE(input()->isFocused());
    }
    // A submission starts the walk again: the first Down shows the oldest command.
    submit("D");
    // The walk had stopped at B; without the restart this Down would show C.
    console->browseHistory(+1);
    EXPECT_EQ(input()->getText(), "A");
}

TEST_F(ConsoleTest, TheCaretGoesToTheEndOfABrowsedCommandCountedInCharacters)
{
    openConsole();
    submit("s = '\xc3\xa4\xc3\xb6'");
    console->browseHistory(-1);
    EXPECT_EQ(input()->getText(), "s = '\xc3\xa4\xc3\xb6'");
    // The two umlauts take two bytes each, so the command has 10 bytes but 8 characters, and the
    // caret must stand at 8.
    EXPECT_EQ(input()->getCaretIndex(), 8);
}

} // namespace
