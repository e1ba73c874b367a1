// The script namespace sys on a booted engine: data folders and files, the window, the native message
// box through a test presenter, URLs through a stub launcher, LuaSocket and sys.info.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tarvo/messagebox.h>
#include <tarvo/window.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Session.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/enginetesting.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {

using ::testing::HasSubstr;
using vorn::testing::EngineTest;
using vorn::testing::ScriptCase;
using vorn::testing::scriptOutcome;
using vorn::testing::scriptResult;

// Runs short Lua snippets on a started engine and compares the text each one gives, value or
// error, with the expected text. The fixtures build on one another: the base one starts the engine
// and clears the session's pause, the parameterized one runs a table of snippets, and the
// message-box one answers boxes from a preset field and records what was asked. Tests that reach
// outside Lua also check the effect there: a file on disk, a launched process, the log or the
// framework's own setting.
class SysTest : public EngineTest {
protected:
    // The base set-up and the start come before the session is touched. The reset matters because
    // APauseFromBeforeTheBoxStays ends with the session still paused, and later tests expect it
    // unpaused once their box has closed.
    void SetUp() override
    {
        EngineTest::SetUp();
        start();
        // The session outlives an engine run: every test starts unpaused.
        session().paused = false;
    }
};

class SysScript : public SysTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(SysScript, GivesTheValueOrTheError)
{
    vorn::testing::StackBalance balance(luaState());
    // A value and an error both come back as one text, so rows of either kind go through the same
    // comparison. The instantiation has no name generator, so a failing case is known only by its
    // index; printing the code shows which row it was.
    EXPECT_EQ(scriptOutcome(GetParam().code), GetParam().expected) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Sys, SysScript,
    ::testing::Values(
        // sys.info: the machine of the tests, fresh tables, no writes, no other keys
        ScriptCase{"return sys.info.platform", "windows"},
        ScriptCase{"return sys.info.name .. ' ' .. sys.info.arch .. ' ' .. sys.info.cpuCores .. ' ' .. sys.info.ram",
                   "Linux x86_64 4 2048"},
        ScriptCase{"return sys.info.osVersion", "6.100000"},
        ScriptCase{"return sys.info.displayDpi .. ' ' .. sys.info.locale .. ' ' .. sys.info.localeVariant",
                   "96 en US"},
        ScriptCase{"return sys.info.appId", ""},
        ScriptCase{"return sys.info.inputMode", "mouse"},
        ScriptCase{"return type(sys.info.maxTextureSize)", "number"},
        ScriptCase{"local r = sys.info.displayResolution return r.x .. 'x' .. r.y", "1920x1080"},
        ScriptCase{"local r = sys.info.displayResolution r.x = 1 return sys.info.displayResolution.x", "1920"},
        ScriptCase{"return sys.info.windowResolution ~= sys.info.windowResolution", "true"},
        ScriptCase{"return sys.info.foo", "Invalid sys.info param: foo"},
        ScriptCase{"sys.info.name = 'x'", "Setting properties to sys.info is not allowed!"},
        ScriptCase{"return rawget(sys, '_info_index') == nil and rawget(sys, '_info_newindex') == nil", "true"},
        // files and folders of the game
        ScriptCase{"return sys.listdir('data/util')", "{ fail.lua, set.lua }"},
        ScriptCase{"return sys.listdir('data/nosuch')", "{  }"},
        ScriptCase{"return sys.listdir()", "Error calling sys.listdir(string) with 0 arguments, function expects 1 "
                                           "arguments)"},
        ScriptCase{"return sys.resourceExists('data/util/set.lua')", "true"},
        ScriptCase{"return sys.resourceExists('data/util')", "true"},
        ScriptCase{"return sys.resourceExists('DATA/util/set.lua')", "false"},
        ScriptCase{"return sys.resourceExists('data/util/none.lua')", "false"},
        ScriptCase{"return sys.resourceExists()", "bad argument #1 to 'resourceExists' (string expected, got no value)"},
        ScriptCase{"return sys.readFile('data/util/set.lua')",
                   "-- Run by util.include in the tests.\nsetByInclude = (setByInclude or 0) + 5\n"},
        ScriptCase{"return sys.readFile('data/util/none.lua')",
                   "sys.readFile(): unable to open file 'data/util/none.lua', file not found."},
        ScriptCase{"return sys.readFile({})", "bad argument #1 to 'readFile' (string expected, got table)"},
        // texture settings
        ScriptCase{"return sys.getTextureExtensions()", "Error calling sys.getTextureExtensions(string) with 0 "
                                                        "arguments, function expects 1 arguments)"},
        ScriptCase{"return select('#', sys.getTextureExtensions('x'))", "0"},
        ScriptCase{"sys.setTextureExtensions(1)", "Error calling sys.setTextureExtensions(string), passed argument 1 "
                                                  "as a number, expected string"},
        ScriptCase{"sys.setTextureIdleUnloadTime('soon')",
                   "bad argument #1 to 'setTextureIdleUnloadTime' (number expected, got string)"},
        // the window
        ScriptCase{"return sys.isFullscreen()", "false"},
        ScriptCase{"sys.setFullscreen(false) return sys.isFullscreen()", "false"},
        ScriptCase{"sys.setFullscreen('yes')", "Error calling sys.setFullscreen(boolean), passed argument 1 as a "
                                               "string, expected boolean"},
        ScriptCase{"return type(sys.isWindowFocused())", "boolean"},
        // message-box misuse shows no box
        ScriptCase{"sys.messageBox('T', 'x', {yes = 'a = 1'})",
                   "sys.messageBox(): invalid button configuration, allowed combinations are: yes-no-cancel, yes-no, "
                   "ok-cancel, ok"},
        ScriptCase{"sys.messageBox('T', 'x', {ok = 'a = 1'}, {ok = 'Sure', cancel = 'No way'})",
                   "sys.messageBox(): invalid button title given: 'cancel', button not defined in event table."},
        ScriptCase{"sys.messageBox('T', 'x', {ok = 'a = 1'}, {})",
                   "sys.messageBox(): event table and title table must have the same number of elements."},
        ScriptCase{"sys.messageBox('T', 'x')", "Error calling sys.messageBox(string, string, table, [table]) with 2 "
                                               "arguments, function expects 3 to 4 arguments)"},
        ScriptCase{"sys.messageBox('T', 'x', 'ok')", "Error calling sys.messageBox(string, string, table, [table]), "
                                                     "passed argument 3 as a string, expected table"},
        ScriptCase{"sys.messageBox('T', 'x', {ok = {}})",
                   "C++ interface: Unable to convert table to string at stack index 6"}));

TEST_F(SysTest, TheIdleUnloadTimeReachesTheFramework)
{
    EXPECT_EQ(scriptOutcome("sys.setTextureIdleUnloadTime(42.5)"), "nil");
    // 42.5 has an exact float form, so the trip from Lua's double to the framework's float loses
    // nothing and plain equality holds.
    EXPECT_EQ(tarvoui::getTextureIdleLimit(), 42.5f);
}

TEST_F(SysTest, ReadFileTakesTheGamesDataBeforeThePathAsItStands)
{
    yktypes::testing::TempDir folder;
    const std::string plain = folder.path + "/note.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // script reads it. The \r\n in it shows that readFile leaves line ends as they are.
    std::ofstream(plain) << "plain\r\ntext";
    EXPECT_EQ(scriptOutcome("return sys.readFile(" + LuaInterface::stringLiteral(plain) + ")"), "plain\r\ntext");
    // The same absolute name inside the game's folder wins.
    const std::string inGame = "." + folder.path;
    // A temporary folder /tmp/t1 gives ./tmp/t1 here, the same name below the working directory.
    // The script's argument stays the absolute path, so only the order of the search decides which
    // of the two files is read.
    std::filesystem::create_directories(inGame);
    std::ofstream(inGame + "/note.txt") << "from the game";
    EXPECT_EQ(scriptOutcome("return sys.readFile(" + LuaInterface::stringLiteral(plain) + ")"), "from the game");
    std::filesystem::remove_all(inGame);
    // Takes away the parents that create_directories made, from the innermost up: for ./tmp/t1 it
    // removes ./tmp and stops at ".". The leading "." of inGame is what ends the loop. This form
    // of remove throws on a directory that still has entries.
    for (std::filesystem::path up = std::filesystem::path(inGame).parent_path(); up != "."; up = up.parent_path())
        std::filesystem::remove(up);
}

TEST_F(SysTest, LuaSocketOpensOnce)
{
    // The second call must leave the global socket as the same table, which first == socket
    // compares by identity.
    EXPECT_EQ(scriptOutcome("sys.initLuaSocket() local first = socket sys.initLuaSocket() "
                            "return type(socket.gettime) .. ' ' .. tostring(first == socket)"),
              "function true");
    // Each comparison adds 0 or 1, so the sum is the number of times the library was really set
    // up, not the number of calls.
    int lines = 0;
    for (const std::string& message : log.messages())
        lines += message == "initializing luasocket";
    EXPECT_EQ(lines, 1);
}

TEST_F(SysTest, OnlyWebAddressesReachTheLauncher)
{
    yktypes::testing::TempDir bin;
    const std::string record = bin.path + "/opened.txt";
    const std::string launcher = bin.path + "/xdg-open";
    std::ofstream(launcher) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
    // A file made by ofstream has no execute permission, and the search through PATH needs it.
    chmod(launcher.c_str(), 0755);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The stub's folder goes first, so its xdg-open is found before one installed on the machine.
    setenv("PATH", (bin.path + ":" + path).c_str(), 1);
    EXPECT_EQ(scriptOutcome("sys.openUrl('file:///etc/passwd') sys.openUrl('https://example.com/a?b=1')"), "nil");
    setenv("PATH", path.c_str(), 1);
    std::string opened;
    // The launcher runs in a process of its own; the bound only ends a wait that would never end.
    for (int i = 0; i < 600 && opened.empty(); ++i) {
        // 600 rounds of 50 ms make a wait of at most about 30 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(record);
        // With '\0' as the delimiter, getline takes the whole file, line ends included, hence the
        // "\n" in the expected text. While the file does not exist yet, opened stays empty and the
        // loop goes on.
        std::getline(in, opened, '\0');
    }
    EXPECT_EQ(opened, "https://example.com/a?b=1\n");
    bool warned = false;
    for (const std::string& message : log.messages())
        warned = warned || message.find("file:///etc/passwd") != std::string::npos;
    // The refused address has to be named in the log, so the script's author can see why nothing
    // opened.
    EXPECT_TRUE(warned);
}

// Message boxes answered by the test: the request and the session's pause while it was shown.
class MessageBoxTest : public SysTest {
protected:
    void SetUp() override
    {
        SysTest::SetUp();
        // The presenter reads answer anew for each box, so a test can change it between calls. The
        // pause is noted in here because it is lifted again by the time the script call returns.
        tarvo::setMessageBoxPresenter([this](const tarvo::MessageBoxRequest& request) {
            requests.push_back(request);
            pausedDuringBox = session().paused;
            return answer;
        });
    }

    int answer = tarvo::MessageBoxButton::OK;
    std::vector<tarvo::MessageBoxRequest> requests;
    // Holds the state at the latest box only; requests keeps them all.
    bool pausedDuringBox = false;
};

TEST_F(MessageBoxTest, YesAndNoRunTheChosenCodeGloballyAndUnpauseAfterwards)
{
    answer = tarvo::MessageBoxButton::YES;
    // The button's code sets a global, and the calling chunk reads it in its next statement. That
    // works only if messageBox returns after the chosen code has run.
    EXPECT_EQ(scriptOutcome("sys.messageBox('T', 'Quit?', {yes = 'a = 1', no = 'a = 2'}) return a"), "1");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "T");
    EXPECT_EQ(requests[0].text, "Quit?");
    EXPECT_EQ(requests[0].buttons, tarvo::MessageBoxRequest::Buttons::YesNo);
    EXPECT_EQ(requests[0].buttonTitles.at(tarvo::MessageBoxButton::YES), "Yes");
    EXPECT_EQ(requests[0].buttonTitles.at(tarvo::MessageBoxButton::NO), "No");
    EXPECT_TRUE(pausedDuringBox);
    EXPECT_FALSE(session().paused);
}

TEST_F(MessageBoxTest, APauseFromBeforeTheBoxStays)
{
    // With the session already paused, closing the box must bring back the earlier state instead
    // of simply clearing it.
    setSessionPaused(true);
    answer = tarvo::MessageBoxButton::CANCEL;
    EXPECT_EQ(scriptOutcome("sys.messageBox('T', 'x', {ok = 'b = 1', cancel = 'b = 2'}) return b"), "2");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].buttons, tarvo::MessageBoxRequest::Buttons::OkCancel);
    EXPECT_TRUE(session().paused);
}

TEST_F(MessageBoxTest, ButtonSetsTitlesAndAnswersWithoutCode)
{
    // All three boxes are answered with OK. The unknown key maybe is ignored and leaves an ok-only
    // box, while the second box is answered with a button it does not offer.
    scriptResult("sys.messageBox('T', 'x', {ok = 'c = 1', maybe = 'c = 2'}) "
                 "sys.messageBox('T', 'x', {yes = '', no = '', cancel = ''}) "
                 "sys.messageBox('T', 'x', {ok = 'd = 1'}, {ok = 'Sure'})");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].buttons, tarvo::MessageBoxRequest::Buttons::Ok);
    EXPECT_EQ(requests[1].buttons, tarvo::MessageBoxRequest::Buttons::YesNoCancel);
    // Compares the whole map, so a title for a button the box lacks would fail too.
    EXPECT_EQ(requests[2].buttonTitles, (ymap<int, ystr>{{tarvo::MessageBoxButton::OK, "Sure"}}));
    EXPECT_EQ(scriptResult("return tostring(c) .. ' ' .. tostring(d)"), "1 1");
    // An answer that is no button runs nothing.
    answer = -1;
    EXPECT_EQ(scriptOutcome("sys.messageBox('T', 'x', {ok = 'e = 1'}) return e"), "nil");
    EXPECT_FALSE(session().paused);
}

TEST_F(MessageBoxTest, AFailingButtonCodeGoesToTheErrorScreenAndTheCallerGoesOn)
{
    // An error passed on to the caller would end the chunk before its return, and the outcome
    // would be the error's text instead of "went on".
    EXPECT_EQ(scriptOutcome("sys.messageBox('T', 'x', {ok = 'error(\"button broke\")'}) return 'went on'"),
              "went on");
    bool shown = false;
    for (const std::string& message : log.messages())
        shown = shown || message.find("button broke") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_FALSE(session().paused);
}

TEST_F(MessageBoxTest, ABoxOpenedFromAButtonKeepsItsOwnEvents)
{
    // The inner box opens while the outer button's code is still running, and outer = true comes
    // after it in that same code. Both globals are therefore set only if the inner box neither
    // replaces nor cuts short what the outer one was doing.
    scriptResult("sys.messageBox('Outer', 'x', {ok = \"sys.messageBox('Inner', 'y', {ok = 'inner = true'}) "
                 "outer = true\"})");
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(scriptResult("return tostring(inner) .. ' ' .. tostring(outer)"), "true true");
    EXPECT_FALSE(session().paused);
}

} // namespace
