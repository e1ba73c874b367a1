// The interpreter's life cycle, running Lua text, script files and the engine's script error.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vorn/core/LuaHook.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/luatesting.h>
#include <vorn/ui/UI.h>
#include <yktypes/testing/logcapture.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vorn::testing::answerBoxesOnStderr;
using vorn::testing::GameFolder;
using vorn::testing::LuaTest;
using vorn::testing::StackBalance;

// The _LuaError a piece of code raises through execute, with the stack checked.
_LuaError executeFailure(lua_State* L, const ystr& code, const ystr& environment = "", const ystr& chunkName = "")
{
    // Declared outside the try block, so its scope also covers the path on which execute throws
    // and the error is caught here.
    StackBalance balance(L);
    try {
        LuaInterface::execute(L, code, environment, chunkName);
    } catch (const _LuaError& e) {
        return e;
    }
    // ADD_FAILURE records the failure without stopping the test, so a value must still be
    // returned. The caller's own expectations then run against an empty error.
    ADD_FAILURE() << "no error from: " << code;
    return _LuaError("", "", "", 0);
}

// The stored Lua text of an error, without the "[file:line] " of the throwing source.
std::string luaText(const _LuaError& e)
{
    // The separator is a bracket followed by a blank. A Lua position such as [string "t.lua"]:2:
    // has a colon after its bracket and therefore does not match it.
    ystr position, text;
    e.getRawMessage().split("] ", position, text);
    return text;
}

// ---- start-up ----

TEST(LuaStartupTest, OpensLibrariesInOrderThenNamespacesThenLibraryScriptsEachLogged)
{
    GameFolder game;
    // The settings are shared by the tests of one process. A "-e" text left by another test would
    // run during this start-up and add to the log.
    cfgMap().clear();
    // The capture has to exist before initLua, because the first expected message is logged at the
    // very start of it.
    yktypes::testing::LogCapture log("vorn");
    initLua();
    destroyLua();
    // The package line without a name is Lua's base library, whose registered name is empty. In
    // Lua 5.1 it also creates the coroutine table, which is why coroutine has no line of its own.
    const std::vector<std::string> start = {
        "initializing Lua interpreter",
        "initializing lua package: ",
        "initializing lua package: table",
        "initializing lua package: math",
        "initializing lua package: string",
        "initializing lua package: debug",
        "initializing lua package: io",
        "initializing lua package: os",
        "initializing lua package: package",
        "creating lua-vorn namespaces",
        "registering lua-vorn interface functions",
        "loading scripts from data/lib",
    };
    const std::vector<std::string> messages = log.messages();
    // Stops the test here if the log is too short, because the next line forms an iterator
    // start.size() elements in. Strictly more is required since the loading and destroying
    // messages follow the fixed part.
    ASSERT_GT(messages.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + start.size()), start);
    // The test game grows: its other library scripts may load around these three.
    std::vector<std::string> loaded;
    // Filtering keeps the log's order, so the comparison below still proves that a.lua comes
    // before b.lua and b.lua before x/c.lua, whatever is loaded between them.
    for (const std::string& message : messages)
        if (message == "loading data/lib/a.lua" || message == "loading data/lib/b.lua" ||
            message == "loading data/lib/x/c.lua")
            loaded.push_back(message);
    EXPECT_EQ(loaded, (std::vector<std::string>{"loading data/lib/a.lua", "loading data/lib/b.lua",
                                                "loading data/lib/x/c.lua"}));
    // The interpreter was destroyed before the messages were read, so its farewell is the last
    // entry and the state pointer is back to null.
    EXPECT_EQ(messages.back(), "destroying Lua interpreter");
    EXPECT_EQ(luaState(), nullptr);
}

TEST_F(LuaTest, StartupLeavesBootstrapTablesAndOnlyTheOpenedLibraries)
{
    EXPECT_EQ(result("return type(vorn) .. type(cfg) .. type(coroutine) .. type(package) .. type(io)"),
              "tabletabletabletabletable");
    // ui falls through to the globals
    EXPECT_EQ(result("return ui.print == print and ui.string == string"), "true");
    // rawget skips metatables. A nil here shows that the equality above came from the fall-through
    // and not from a copy of print stored in ui.
    EXPECT_EQ(result("return rawget(ui, 'print') == nil"), "true");
    EXPECT_EQ(getLuaVersion(), "Lua 5.1.5");
    // The calls above went through the result helper, so an empty stack means that none of them
    // left a value behind.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTest, LibraryScriptsRunSortedWithFoldersAtTheirPlaceAndOthersSkipped)
{
    // readme.txt and the folder old.bak would raise if they ran
    EXPECT_EQ(result("return table.concat(library_order, ',')"), "a,b,x/c");
}

TEST(LuaStartupTest, DashETextRunsBeforeTheLibraryScripts)
{
    GameFolder game;
    cfgMap().clear();
    // The text creates library_order itself, and the library scripts append to the table they
    // find. With x = 1 the first entry is "e1", giving e1,a,b,x/c. Had the text run after the
    // scripts, it would have replaced their entries.
    cfgMap()["-e"] = "x = 1; library_order = {'e' .. x}";
    initLua();
    yarray<ystr> values;
    // Takes no state argument and works on the current interpreter, so it has to come before
    // destroyLua. The values are copied into the array and outlive the interpreter.
    LuaInterface::executeWithResults("return x, table.concat(library_order, ',')", "", values, "");
    destroyLua();
    // Removes the "-e" entry again, so that a later start-up in this process does not run it.
    cfgMap().clear();
    EXPECT_EQ(values, (yarray<ystr>{"1", "e1,a,b,x/c"}));
}

TEST(LuaStartupDeathTest, InvalidDashETextEndsThroughTheFatalReport)
{
    // The threadsafe style starts the test program anew for the child instead of continuing from a
    // bare fork, so the child does not depend on threads the parent may have running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process. Its settings and message box changes end with that
    // process, and the pattern is matched against what the child wrote to stderr. The "<>:1:" in
    // the pattern is the displayed form of [string ""]:1:, as the text runs under an empty chunk
    // name.
    EXPECT_EXIT(
        {
            GameFolder game;
            cfgMap()["-e"] = "x = = 1";
            answerBoxesOnStderr();
            initLua();
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "box title=<VORN ERROR!> icon=1 text=<An error has ocurred!\n\nDetails:\n"
            "<>:1: unexpected symbol near '='\nContext: string 'x = = 1'\nC\\+\\+ file: LuaInterface.cpp:[0-9]+\n-----");
}

TEST(LuaStartupDeathTest, FailingLibraryScriptShowsScriptingErrorAndStopsTheRest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GameFolder game("broken_game");
            cfgMap().clear();
            // The box reports what ran before it: a and b, not c.
            tarvo::setMessageBoxPresenter([](const tarvo::MessageBoxRequest& request) {
                // The interpreter is still alive while the box is shown, which lets the presenter
                // ask it how far the library scripts got.
                yarray<ystr> values;
                LuaInterface::executeWithResults("return table.concat(library_order, ',')", "", values, "");
                // A death test can see the child's stderr and exit code but not its variables, so
                // the box content and the script order are passed out as text.
                std::fprintf(stderr, "box title=<%s> text=<%s> ran=<%s>\n", request.title.c_str(),
                             request.text.c_str(), values[0].c_str());
                // Answering the box is enough to end the process. The expected exit code is
                // EXIT_FAILURE even though the answer is OK.
                return int(tarvo::MessageBoxButton::OK);
            });
            initLua();
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "box title=<Scripting Error!> text=<<data/lib/b.lua>:3: broken library script\nstack traceback:.*"
        "Context: data/lib/b.lua\nC\\+\\+ file: LuaInterface.cpp:[0-9]+> ran=<a,b>");
}

TEST(LuaStartupTest, FailingLibraryScriptIsLoggedAndTheRestIsNotLoaded)
{
    GameFolder game("broken_game");
    cfgMap().clear();
    yktypes::testing::LogCapture log("vorn");
    // The box ends the process; here it ends the start-up by unwinding instead, so that the test can
    // read the log.
    struct BoxShown {};
    // The presenter is process-wide. The replaced one is kept so that it can be put back before
    // later tests show a box.
    auto previous = tarvo::setMessageBoxPresenter([](const tarvo::MessageBoxRequest&) -> int { throw BoxShown(); });
    EXPECT_THROW(initLua(), BoxShown);
    // The exception left initLua half way with the interpreter already created, so it still has to
    // be destroyed here. This also produces the last of the four messages checked below.
    destroyLua();
    tarvo::setMessageBoxPresenter(previous);
    std::vector<std::string> messages = log.messages();
    // Guards the iterator arithmetic on the next line, which steps back four entries from the end.
    ASSERT_GE(messages.size(), 4u);
    // Keeps the tail of the log: two load messages, the error and the destruction. A script loaded
    // after the broken b.lua would push one of these out of place and fail the comparison.
    messages.erase(messages.begin(), messages.end() - 4);
    EXPECT_EQ(messages[0], "loading data/lib/a.lua");
    EXPECT_EQ(messages[1], "loading data/lib/b.lua");
    EXPECT_THAT(messages[2], StartsWith("ERROR: <data/lib/b.lua>:3: broken library script\nstack traceback:"));
    EXPECT_EQ(messages[3], "destroying Lua interpreter");
}

// ---- execute and its environments ----

TEST_F(LuaTest, LoadFolderRunsTheWholeTreeInTheGivenEnvironment)
{
    // Code run in an environment table sees that table's entries and not the globals, so chapter
    // is handed the table library explicitly. The global library_order is cleared so that a script
    // writing to the globals by mistake would show up as something other than nil.
    LuaInterface::execute(L, "chapter = {table = table}; library_order = nil", "", "");
    LuaInterface::loadFolder("data/lib/", "chapter");
    EXPECT_EQ(results("return table.concat(chapter.library_order, ','), library_order"),
              (std::vector<std::string>{"a,b,x/c", "nil"}));
    // A folder that does not exist is not an error: the call returns normally and leaves the stack
    // empty.
    LuaInterface::loadFolder("data/missing/", "chapter");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTest, ExecuteRunsInANamedEnvironmentOfOneOrTwoLevels)
{
    LuaInterface::execute(L, "chapter = {scene = {}}", "", "");
    LuaInterface::execute(L, "x = 1", "chapter", "");
    LuaInterface::execute(L, "y = 2", "chapter.scene", "");
    // The two nils at the end are the globals x and y. They prove that the assignments went into
    // the environments and did not also reach _G.
    EXPECT_EQ(results("return chapter.x, chapter.scene.y, x, y"),
              (std::vector<std::string>{"1", "2", "nil", "nil"}));
}

struct EnvironmentCase {
    // Lua text run in the globals before the lookup, to build the situation in which it has to
    // fail.
    const char* setup;
    // The name handed to execute. It is also expected unchanged inside the quotes of the error
    // message.
    const char* environment;
};

class LuaMissingEnvironmentTest : public LuaTest, public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(LuaMissingEnvironmentTest, ReportsUnableToFindEnvironment)
{
    LuaInterface::execute(L, GetParam().setup, "", "");
    const _LuaError e = executeFailure(L, "z = 1", GetParam().environment, "scene.lua");
    EXPECT_EQ(luaText(e), "Unable to find environment '" + std::string(GetParam().environment) + "'");
    // The context is the chunk name even though the code itself was not run.
    EXPECT_EQ(e.context, "scene.lua");
    // Code whose environment is missing must not fall back to the globals, so z has to stay unset.
    // rawget is needed because one case gives _G an __index that raises for undefined names, and a
    // plain read of z would trigger it.
    EXPECT_EQ(result("return rawget(_G, 'z')"), "nil");
}

// In the third case the nested tables do exist, yet the lookup must fail: the name is divided at
// its first dot into "chapter" and "scene.x", and chapter has no such field. In the last case the
// game's own "undefined nowhere" error must give way to the usual message.
INSTANTIATE_TEST_SUITE_P(
    Environments, LuaMissingEnvironmentTest,
    ::testing::Values(EnvironmentCase{"", "nowhere"},                      // missing global
                      EnvironmentCase{"chapter = {}", "chapter.scene"},    // missing field
                      EnvironmentCase{"chapter = {scene = {x = {}}}", "chapter.scene.x"}, // the field "scene.x"
                      EnvironmentCase{"chapter = 5", "chapter.scene"},     // not a table on the way
                      EnvironmentCase{"chapter = {scene = 'a'}", "chapter.scene"},
                      // a strict-globals module raising for undefined names
                      EnvironmentCase{"setmetatable(_G, {__index = function(t, k) error('undefined ' .. k) end})",
                                      "nowhere"}));

TEST_F(LuaTest, SyntaxErrorGivesCompilerMessageAndChunkNameContext)
{
    const _LuaError e = executeFailure(L, "x = = 1", "", "data/lib/z.lua");
    // The text is compared in full: a compile error happens before anything runs, so no stack
    // traceback follows it. Lua wraps a plain chunk name as [string "..."].
    EXPECT_EQ(luaText(e), "[string \"data/lib/z.lua\"]:1: unexpected symbol near '='");
    EXPECT_EQ(e.context, "data/lib/z.lua");
}

TEST_F(LuaTest, LongFailingCodeWithoutChunkNameHasAnExcerptContext)
{
    // The two dashes turn the filler into a Lua comment, so the syntax error stays the same while
    // the length becomes 10 + 240 = 250 characters.
    const std::string code = "x = = 1 --" + std::string(240, 'a');
    ASSERT_EQ(code.size(), 250u);
    const _LuaError e = executeFailure(L, code);
    // The excerpt holds the first 199 characters followed by three dots. For this code that is "x
    // = = 1 --" and 189 of the 240 filler letters.
    EXPECT_EQ(e.context, "string '" + code.substr(0, 199) + "...'");
}

TEST_F(LuaTest, RuntimeErrorInAFileNamedChunkDisplaysFileLineContextAndSource)
{
    // The failing access stands on the second line, so that the reported line number differs from
    // the default 1.
    const _LuaError e = executeFailure(L, "local t = nil\nreturn t.x", "", "data/lib/z.lua");
    EXPECT_THAT(luaText(e), StartsWith("[string \"data/lib/z.lua\"]:2: attempt to index local 't' (a nil value)\n"
                                       "stack traceback:"));
    // The display form turns [string "data/lib/z.lua"] into <data/lib/z.lua>, both in the message
    // and in the trace, and appends the context and the throwing C++ source.
    const std::string shown = e.getMessage();
    EXPECT_THAT(shown, StartsWith("<data/lib/z.lua>:2: attempt to index local 't' (a nil value)\nstack traceback:"));
    // The trace ends with the statement: nothing of the engine's is shown below it.
    EXPECT_THAT(shown, HasSubstr("\n\t<data/lib/z.lua>:2: in main chunk\nContext:"));
    // MatchesRegex has to match the whole text, hence the leading ".*". The C++ line number is
    // left as a pattern because it moves whenever LuaInterface.cpp is edited.
    EXPECT_THAT(shown, ::testing::MatchesRegex(".*\nContext: data/lib/z\\.lua\nC\\+\\+ file: LuaInterface\\.cpp:[0-9]+"));
    EXPECT_EQ(shown.find_first_of("[]"), std::string::npos);
}

TEST(LuaErrorTest, CopiesKeepTheContextAndDisplayTheThrowingSourceFileByName)
{
    const _LuaError original("boom [x]", "chunk", "/src/lua/LuaCallbackEvent.cpp", 42);
    const _LuaError copy = original;
    EXPECT_EQ(copy.context, "chunk");
    // The raw message carries the throwing position in front and leaves the brackets alone. The
    // display form on the next line moves the position to the end, shortens the path to the file
    // name and turns [x] into <x>.
    EXPECT_EQ(copy.getRawMessage(), "[LuaCallbackEvent.cpp:42] boom [x]");
    EXPECT_EQ(copy.getMessage(), "boom <x>\nContext: chunk\nC++ file: LuaCallbackEvent.cpp:42");
    // A handler that catches the base type must get the same display text as one that catches
    // _LuaError.
    const yktypes::exception& base = copy;
    EXPECT_EQ(base.message(), copy.getMessage());
    // A text holding a NUL byte is shown whole.
    const _LuaError withNul(std::string("a\0b [x]", 7), "chunk", "LuaCallbackEvent.cpp", 42);
    // The length is given because a std::string built from a plain literal would stop at the NUL.
    // The parts add up to 8 + 15 + 33 = 56 bytes, one for each line of the text.
    EXPECT_EQ(std::string(withNul.getMessage()),
              std::string("a\0b <x>\nContext: chunk\nC++ file: LuaCallbackEvent.cpp:42", 56));
}

// Raises its argument itself as the error value, as C code may.
int raiseValue(lua_State* L)
{
    // Sets the stack to exactly one value: surplus arguments are dropped, and a call without
    // arguments is filled up with nil. raise() therefore raises nil.
    lua_settop(L, 1);
    // lua_error does not return. Unlike Lua's error function it adds no position, so the string
    // 'plain text' arrives without a "[string ...]:1:" in front.
    return lua_error(L);
}

struct ErrorValueCase {
    // Lua source placed between the parentheses of raise(). The empty text makes a call without an
    // argument.
    const char* value;
    // The beginning of the expected text. The rest of a traceback is not compared.
    const char* text;
};

class LuaErrorValueTest : public LuaTest, public ::testing::WithParamInterface<ErrorValueCase> {};

TEST_P(LuaErrorValueTest, ErrorValueOfEveryTypeBecomesItsText)
{
    lua_register(L, "raise", raiseValue);
    const std::string code = "raise(" + std::string(GetParam().value) + ")";
    const _LuaError e = executeFailure(L, code);
    EXPECT_THAT(luaText(e), StartsWith(GetParam().text));
    EXPECT_EQ(e.context, "string '" + code + "'");
}

// Lua's debug.traceback appends a trace to strings and numbers and hands other values such as
// tables or booleans back unchanged. Those have no text to show, so the fixed "Lua Internal Error"
// stands in for them.
INSTANTIATE_TEST_SUITE_P(
    Values, LuaErrorValueTest,
    ::testing::Values(ErrorValueCase{"'plain text'", "plain text\nstack traceback:\n"},
                      ErrorValueCase{"42", "42\nstack traceback:\n"},
                      ErrorValueCase{"", "Lua Internal Error"},
                      ErrorValueCase{"nil", "Lua Internal Error"},
                      ErrorValueCase{"true", "Lua Internal Error"},
                      ErrorValueCase{"{}", "Lua Internal Error"},
                      ErrorValueCase{"print", "Lua Internal Error"},
                      ErrorValueCase{"newproxy()", "Lua Internal Error"},
                      // debug.traceback takes a thread as the thread to trace: its listing is the text
                      ErrorValueCase{"coroutine.create(function() end)", "stack traceback:"}));

TEST_F(LuaTest, EndlessRecursionIsAStackOverflowError)
{
    // The addition keeps the inner call from being a tail call, so each level occupies a frame and
    // the stack runs out. A plain "return f()" would reuse its frame and loop forever.
    const _LuaError e = executeFailure(L, "local function f() return 1 + f() end f()");
    EXPECT_THAT(luaText(e), HasSubstr("stack overflow"));
    // The overflow must not leave the interpreter unusable: ordinary code still runs afterwards.
    EXPECT_EQ(result("return 1 + 1"), "2");
}

TEST_F(LuaTest, PrecompiledChunksRunAndBrokenOnesAreReportedAsPrecompiledCode)
{
    const std::string code = result("return string.dump(function() compiled = 'yes' end)");
    // valueToString prints the dump as it is: a string that is not a number.
    ASSERT_EQ(code.compare(0, 4, "\x1bLua"), 0);
    // The chunk is passed as a string with its length, since compiled code contains NUL bytes.
    // Running it has the effect of the dumped function, which sets the global checked next.
    LuaInterface::execute(L, code, "", "");
    EXPECT_EQ(result("return compiled"), "yes");

    // Twenty bytes keep the leading "\x1bLua" mark, so the loader still takes the text for
    // compiled code and then finds that it ends too early. The context is a fixed phrase here,
    // where an excerpt would be binary data.
    const _LuaError e = executeFailure(L, code.substr(0, 20));
    EXPECT_EQ(e.context, "pre-compiled code");
    EXPECT_THAT(luaText(e), HasSubstr("precompiled chunk"));
}

TEST_F(LuaTest, ExecuteWorksWhenTheGameReplacedDebugTraceback)
{
    // Without a debug table no trace can be appended, so the comparison is exact: the message with
    // its position and nothing more. The second half covers a debug table whose traceback is not a
    // function.
    LuaInterface::execute(L, "debug = nil", "", "");
    EXPECT_EQ(luaText(executeFailure(L, "error('no traceback')")), "[string \"\"]:1: no traceback");
    LuaInterface::execute(L, "debug = {traceback = 5}", "", "");
    EXPECT_EQ(luaText(executeFailure(L, "error('x')")), "[string \"\"]:1: x");
}

TEST_F(LuaTest, AGameTracebackThatGivesNoTextGivesWayToLuasOwn)
{
    // Keeps a reference to Lua's function under a global name. It serves as one of the
    // replacements below and restores the original at the end.
    LuaInterface::execute(L, "own = debug.traceback", "", "");
    const std::string place = "[string \"t.lua\"]:2: attempt to index local 'x' (a nil value)\nstack traceback:\n"
                              "\t[string \"t.lua\"]:2: in main chunk";
    // The first three give a table, raise an error of their own, and return nothing. The fourth is
    // Lua's own function and acts as the control, as the outcome has to be the same in all four
    // rounds.
    for (const char* replacement : {"function() return {} end", "function() error('broken handler') end",
                                    "function() end", "own"}) {
        SCOPED_TRACE(replacement);
        LuaInterface::execute(L, std::string("debug.traceback = ") + replacement, "", "");
        EXPECT_THAT(luaText(executeFailure(L, "local x\nx.y = 1", "", "t.lua")), StartsWith(place));
        yarray<ystr> results;
        try {
            // Runs the same code through the other entry point, which has to treat an unusable
            // traceback in the same way as execute.
            LuaInterface::executeWithResults("local x\nx.y = 1", "", results, "t.lua");
            ADD_FAILURE() << "no error";
        } catch (const _LuaError& e) {
            EXPECT_THAT(luaText(e), HasSubstr(":2: attempt to index local 'x' (a nil value)\nstack traceback:\n"));
        }
    }
    // A game's traceback that gives text is the one used.
    LuaInterface::execute(L, "debug.traceback = function(m) return 'game: ' .. m end", "", "");
    // The game's function receives the message with its position already in front, and what it
    // returns becomes the error text as it stands.
    EXPECT_EQ(luaText(executeFailure(L, "error('x')")), "game: [string \"\"]:1: x");
    LuaInterface::execute(L, "debug.traceback = own", "", "");
}

// ---- executeWithResults ----

TEST_F(LuaTest, ExecuteWithResultsGivesEveryReturnedValueAsText)
{
    StackBalance balance(L);
    EXPECT_EQ(results("return 1, 'a', true"), (std::vector<std::string>{"1", "a", "true"}));
    // A chunk without a return statement is valid and gives an empty list.
    EXPECT_EQ(results("x = 1"), std::vector<std::string>{});
    // The old entry shows that the array is replaced and not appended to. Whole numbers are
    // written without decimals and others with six, so 2.5 becomes "2.500000" while 1 above stays
    // "1".
    yarray<ystr> values{"old"};
    LuaInterface::executeWithResults("return nil, 2.5", "", values, "");
    EXPECT_EQ(values, (yarray<ystr>{"nil", "2.500000"}));
}

TEST_F(LuaTest, ExecuteWithResultsNamesSyntaxErrorsByCodeAndRuntimeErrorsByChunkName)
{
    lua_register(L, "raise", raiseValue);
    StackBalance balance(L);
    // A marker for the check at the end: a failing call, whether in compiling or in running,
    // leaves the caller's array as it was.
    yarray<ystr> values{"kept"};
    try {
        LuaInterface::executeWithResults("return = 1", "", values, "console");
        ADD_FAILURE();
    } catch (const _LuaError& e) {
        // The code does not compile here, and the context is the code itself although the chunk
        // name "console" was given. execute differs: it names a syntax error by its chunk name.
        EXPECT_EQ(e.context, "string 'return = 1'");
        EXPECT_EQ(luaText(e), "[string \"\"]:1: unexpected symbol near '='");
    }
    try {
        LuaInterface::executeWithResults("raise({})", "", values, "console");
        ADD_FAILURE();
    } catch (const _LuaError& e) {
        // Once the code has compiled, a failure is reported under the chunk name. The table raised
        // as the error value has no text, which gives the fixed message.
        EXPECT_EQ(e.context, "console");
        EXPECT_EQ(luaText(e), "Lua Internal Error");
    }
    EXPECT_EQ(values, yarray<ystr>{"kept"});
}

// ---- makeChunkName ----

struct ChunkNameCase {
    std::string chunkName;
    std::string code;
    std::string expected;
};

class MakeChunkNameTest : public ::testing::TestWithParam<ChunkNameCase> {};

TEST_P(MakeChunkNameTest, NamesTheChunk)
{
    // The name depends on the two arguments alone, so this fixture starts no interpreter.
    EXPECT_EQ(LuaInterface::makeChunkName(GetParam().chunkName, GetParam().code), GetParam().expected);
}

// A given name wins over the code. Without one, 199 characters are shown whole, while 200 are cut
// to the first 199 plus three dots. Compiled code is recognised by its first four bytes, so
// "\x1bLu" is still treated as ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeChunkNameTest,
    ::testing::Values(ChunkNameCase{"data/lib/a.lua", "x = 1", "data/lib/a.lua"},
                      ChunkNameCase{"", "", "string ''"},
                      ChunkNameCase{"", std::string(199, 'a'), "string '" + std::string(199, 'a') + "'"},
                      ChunkNameCase{"", std::string(200, 'a'), "string '" + std::string(199, 'a') + "...'"},
                      ChunkNameCase{"", std::string(250, 'a'), "string '" + std::string(199, 'a') + "...'"},
                      ChunkNameCase{"", "\x1bLua\x51", "pre-compiled code"},
                      ChunkNameCase{"", "\x1bLu", "string '\x1bLu'"}));

// ---- script files ----

TEST_F(LuaTest, ReadFileOfAMissingScriptNamesIt)
{
    try {
        LuaInterface::readFile("data/lib/missing.lua");
        ADD_FAILURE();
    } catch (const yktypes::exception& e) {
        // The message begins with the throwing source position, whose line number may change, so
        // the comparison starts at the bracket that closes it.
        EXPECT_THAT(std::string(e.getMessage()), EndsWith("] Lua file 'data/lib/missing.lua' not found"));
    }
    EXPECT_EQ(LuaInterface::readFile("data/lib/a.lua").substr(0, 2), "--");
}

TEST(LuaFileTest, ReadFileReadsScriptsOfManyBlocksWhole)
{
    yktypes::testing::TempDir folder;
    std::string text;
    // Runs until the text reaches 3 * 65536 + 17 = 196625 bytes or slightly more. The numbered
    // lines differ from one another, so a lost, repeated or swapped block would change the text.
    for (int i = 0; text.size() < 3 * 65536 + 17; ++i)
        text += "n = " + std::to_string(i) + "\n";
    folder.write("big.lua", text);
    // Exactly 65536 bytes: the end of the file falls on the end of a block, where a reader could
    // drop the last block or add an extra one.
    const std::string exact(65536, '-');
    folder.write("exact.lua", exact);
    // The names below are relative, so the test has to run inside the folder. Being declared after
    // the folder object, this one is destroyed before it.
    vorn::testing::WorkingFolder inside(folder.path);
    EXPECT_EQ(std::string(LuaInterface::readFile("big.lua")), text);
    EXPECT_EQ(std::string(LuaInterface::readFile("exact.lua")), exact);
    EXPECT_EQ(std::string(LuaInterface::readFile("exact.lua")).size(), 65536u);
}

// ---- warnings and logs ----

TEST_F(LuaTest, WarningsAndScriptingMessagesAreLoggedUnderTheirTags)
{
    // Created without a name, unlike the captures above, because messages under two different tags
    // are wanted here.
    yktypes::testing::LogCapture log;
    // protectedCall gives the text of a raised error, so an empty string means that the warning
    // was logged and not raised. The percent sign must come through as it is and not be taken for
    // a format directive.
    EXPECT_EQ(vorn::testing::protectedCall(L, [](lua_State* state) { LuaInterface::warning(state, "soft 100%"); }),
              "");
    LuaInterface::logScripting("hello");
    EXPECT_EQ(log.lines(), (std::vector<yktypes::testing::LogCapture::Line>{{"scripting warning", "soft 100%"},
                                                                           {"scripting", "hello"}}));
}

int warnFromScript(lua_State* L)
{
    // In debug mode this call raises a Lua error and the return below is not reached. Otherwise it
    // comes back and the function gives Lua no values.
    LuaInterface::warning(L, "from a script");
    return 0;
}

TEST_F(LuaTest, WarningsAreRaisedInDebugMode)
{
    {
        UI root;
        // Set after the root was constructed, yet it takes effect: the mode is decided when it is
        // first asked for, not in the constructor.
        cfgMap()["debug_mode"] = "1";
        EXPECT_EQ(vorn::testing::protectedCall(L, [](lua_State* state) { LuaInterface::warning(state, "soft"); }),
                  "WARNING: soft");
    }
    {
        // The UI root decides debug mode once for each profile: a new root reads the setting again.
        UI root;
        cfgMap()["debug_mode"] = "0";
        EXPECT_EQ(vorn::testing::protectedCall(L, [](lua_State* state) { LuaInterface::warning(state, "soft"); }),
                  "");
    }
    // Registered under a dotted name, so scripts reach it as the field warn of a table t.
    LuaInterface::registerFunction(warnFromScript, "t.warn");
    UI root;
    cfgMap()["debug_mode"] = "1";
    EXPECT_EQ(result("local ok, e = pcall(function()\n t.warn() end) return e"),
              "[string \"\"]:2: WARNING: from a script");
}

// ---- the replacement error ----

struct ReplacementErrorCase {
    // Lua source placed between the parentheses of error(). The empty text stands for a call
    // without an argument, which is reported differently from an explicit nil.
    const char* arguments;
    const char* text;
};

class ReplacementErrorTest : public LuaTest, public ::testing::WithParamInterface<ReplacementErrorCase> {};

TEST_P(ReplacementErrorTest, RaisesItsTextAfterThePosition)
{
    StackBalance balance(L);
    const std::string code =
        "local ok, e = pcall(function()\n error(" + std::string(GetParam().arguments) + ") end) return e";
    EXPECT_EQ(result(code), "[string \"\"]:2: " + std::string(GetParam().text));
}

// Strings and numbers are used as the text, other types are named in a fixed sentence. The last
// case checks that %s and %d in a script's text are not expanded.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplacementErrorTest,
    ::testing::Values(
        ReplacementErrorCase{"", "Unknown error occured!\n(error() called without an argument)"},
        ReplacementErrorCase{"{}", "$table$ argument provided to 'error()'"},
        ReplacementErrorCase{"nil", "Unknown error occured!\n(error() called with 'nil' argument)"},
        ReplacementErrorCase{"true", "Unknown error occured!\n(error() called with 'boolean' argument)"},
        ReplacementErrorCase{"print", "Unknown error occured!\n(error() called with 'function' argument)"},
        ReplacementErrorCase{"newproxy()", "Unknown error occured!\n(error() called with 'userdata' argument)"},
        ReplacementErrorCase{"coroutine.create(function() end)",
                             "Unknown error occured!\n(error() called with 'thread' argument)"},
        ReplacementErrorCase{"'first', 'second'",
                             "first\n<WARNING> error() called with more then one argument, additional arguments "
                             "ignored."},
        ReplacementErrorCase{"'level', 2",
                             "level\n<WARNING> error() called with more then one argument, additional arguments "
                             "ignored."},
        ReplacementErrorCase{"12.5", "12.5"},
        ReplacementErrorCase{"'100% %s %d done'", "100% %s %d done"}));

// ---- the string-literal writer ----

TEST_F(LuaTest, StringLiteralRoundTripsEveryByteValue)
{
    // Covers the 256 byte values in one string, including NUL, both line break characters, the
    // quote and the backslash.
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    // Split literals such as "\0" "1" keep C++ from reading the digit as part of the escape. They
    // test the same trap in Lua, whose decimal escapes take up to three digits: a NUL followed by
    // 1 must not come back as the single byte 1.
    const std::vector<std::string> texts = {
        all, "", "'", "\"", "\\", "it's", "\\'", "a\nb", "\r\n", std::string("\0" "1", 2), std::string("\0" "123", 4),
        "\x01" "99", "\x7f" "5", "']] os.exit(1) --", "');os.exit(1)--", "\\\n]]", "caf\xc3\xa9 \xe2\x82\xac",
    };
    for (const std::string& text : texts) {
        const ystr literal = LuaInterface::stringLiteral(text);
        // A raw line break would end a quoted Lua string with a syntax error, so both kinds have
        // to be written as escapes.
        EXPECT_EQ(literal.find('\n'), std::string::npos);
        EXPECT_EQ(literal.find('\r'), std::string::npos);
        StackBalance balance(L);
        const std::string code = "return " + literal;
        ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "literal"), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        size_t length = 0;
        // Read back with its length, since a text holding a NUL would otherwise be cut off there.
        const char* back = lua_tolstring(L, -1, &length);
        EXPECT_EQ(std::string(back, length), text);
        lua_pop(L, 1);
    }
    EXPECT_EQ(LuaInterface::stringLiteral("en"), "'en'");
    // The NUL is written with three digits, so the 7 after it stays a character of its own: \000
    // and then 7.
    EXPECT_EQ(LuaInterface::stringLiteral(std::string("a'\0" "7", 4)), "'a\\'\\0007'");
}

// ---- hook calls ----

TEST(LuaHookStatementTest, WritesEachArgumentAsLuaWithTheSpacingAsked)
{
    using LuaInterface::hookStatement;
    using LuaInterface::spaced;
    // Floats are written with six decimals. A double gets more digits or an exponent when six
    // decimals would not read back as the same number: 0.25 stays 0.250000, while 1/3 needs
    // 0.3333333333333333. NaN and the infinities become divisions, because Lua would read a bare
    // nan or inf as a global name. spaced adds a blank before its argument.
    const struct {
        ystr statement;
        const char* expected;
    } cases[] = {
        {hookStatement("ui.OnSceneReset"), "ui.OnSceneReset()"},
        {hookStatement("ui.OnItemAdded", {ystr("it's")}), "ui.OnItemAdded('it\\'s')"},
        {hookStatement("ui.OnSceneChanged", {"a", ystr("b")}), "ui.OnSceneChanged('a','b')"},
        {hookStatement("ui.OnKeyDown", {-7}), "ui.OnKeyDown(-7)"},
        {hookStatement("ui.OnWindowSizeChanged", {800.0f, 0.5f}), "ui.OnWindowSizeChanged(800.000000,0.500000)"},
        {hookStatement("ui.OnUpdateLoading", {std::nanf("")}), "ui.OnUpdateLoading((0/0))"},
        {hookStatement("ui.OnWindowSizeChanged", {HUGE_VALF, -HUGE_VALF}), "ui.OnWindowSizeChanged((1/0),(-1/0))"},
        {hookStatement("ui.OnUpdateLoading", {-0.0f}), "ui.OnUpdateLoading(-0.000000)"},
        {hookStatement("ui.OnUpdateLoading", {0.25}), "ui.OnUpdateLoading(0.250000)"},
        {hookStatement("ui.OnUpdateLoading", {1e308}), "ui.OnUpdateLoading(1e+308)"},
        {hookStatement("ui.OnUpdateLoading", {1.0 / 3}), "ui.OnUpdateLoading(0.3333333333333333)"},
        {hookStatement("ui.OnFocusChanged", {false}), "ui.OnFocusChanged(false)"},
        {hookStatement("ui.OnSceneTransitionBegan", {"s", "t", spaced(1.5f)}),
         "ui.OnSceneTransitionBegan('s','t', 1.500000)"},
        {hookStatement("ui.createCursor", {"hand", spaced(LuaInterface::objectLookup("ui.vorn_cursor_1"))}),
         "ui.createCursor('hand', object.getObject('ui.vorn_cursor_1'))"},
        {hookStatement("ui.OnTouch", {LuaInterface::luaCode("{{x=1}}")}), "ui.OnTouch({{x=1}})"},
        {hookStatement("ui.debugPrint", {ystr(std::string("a\0\n", 3))}), "ui.debugPrint('a\\000\\010')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.statement, c.expected);
}

TEST_F(LuaTest, AHookCallIsCompiledOnceAndFailsAsItsWrittenStatement)
{
    // Level 2 of getinfo is whoever called ui.Seen, so callers collects the calling functions as
    // keys. For a tail call Lua 5.1 has no caller function to give, and the text 'tail call' is
    // used as the key.
    LuaInterface::execute(L,
                          "ui = ui or {} callers = {} function ui.Seen(a, b, c, d) "
                          "callers[debug.getinfo(2, 'f').func or 'tail call'] = true seen = {a, b, c, d} "
                          "if a == 'fail' then error('failed ' .. tostring(b)) end end",
                          "", "");
    const auto seen = [] {
        yarray<ystr> results;
        LuaInterface::executeWithResults("return seen[1], seen[2], seen[3], seen[4], #seen", "", results,
                                         "");
        return results;
    };
    EXPECT_TRUE(LuaInterface::callHook("ui.Seen", "x'\n", -3, 0.1f, true));
    EXPECT_EQ(seen(), (yarray<ystr>{"x'\n", "-3", "0.100000", "true", "4"}));
    EXPECT_TRUE(LuaInterface::callHook("ui.Seen", "y", 7, 0.1f, false));
    yarray<ystr> results;
    // 0.1f is written "0.100000", which reads as 0.1.
    LuaInterface::executeWithResults("return seen[3] == 0.1", "", results, "");
    EXPECT_EQ(results, (yarray<ystr>{"true"}));
    // Two calls from one compiled function share a key. If the statement were compiled anew for
    // the second call, another function would appear here and the count would be 2.
    LuaInterface::executeWithResults("local n = 0 for _ in pairs(callers) do n = n + 1 end return n", "", results, "");
    EXPECT_EQ(results, (yarray<ystr>{"1"})) << "both calls come from one chunk";
    // "return ui.Seen(...)" calls it as a tail call, as the written statement does.
    EXPECT_TRUE(LuaInterface::callHookWithResults("ui.Seen", results, "z"));
    // The hook returns nothing, so the "1" left from the query above must be gone.
    EXPECT_EQ(results, (yarray<ystr>{}));
    LuaInterface::executeWithResults("return seen[1] .. tostring(callers['tail call'])", "", results, "");
    EXPECT_EQ(results, (yarray<ystr>{"ztrue"}));

    // Floats that are not finite arrive as themselves, kept or written; a negative zero keeps its sign
    // kept (written beside another zero, Lua folds the two constants into one, which compares equal).
    const char* const readBack = "return tostring(seen[1] ~= seen[1]) .. ' ' .. tostring(seen[2]) .. ' ' .. "
                                 "tostring(seen[3]) .. ' ' .. tostring(1 / seen[4])";
    EXPECT_TRUE(LuaInterface::callHook("ui.Seen", std::nanf(""), HUGE_VALF, -HUGE_VALF, -0.0f));
    LuaInterface::executeWithResults(readBack, "", results, "");
    EXPECT_EQ(results, (yarray<ystr>{"true inf -inf -inf"}));
    // Clears the record, so that values from the call before cannot satisfy the next check. The
    // loop below does the same before each call.
    LuaInterface::execute(L, "seen = nil", "", "");
    LuaInterface::execute(L, LuaInterface::hookStatement("ui.Seen", {std::nanf(""), HUGE_VALF, -HUGE_VALF, 1.0f}), "",
                          "");
    LuaInterface::executeWithResults(readBack, "", results, "");
    EXPECT_EQ(results, (yarray<ystr>{"true inf -inf 1"}));

    // A double arrives as itself, kept or written: its six decimals when they read back as it, more digits
    // or an exponent when they do not.
    for (const double number : {0.5, 1e308, -1e308, 9007199254740991.0, 1.0 / 3, 1e-7, 123456.789}) {
        for (const bool written : {false, true}) {
            LuaInterface::execute(L, "seen = nil", "", "");
            if (written)
                LuaInterface::execute(L, LuaInterface::hookStatement("ui.Seen", {number}), "", "");
            else
                EXPECT_TRUE(LuaInterface::callHook("ui.Seen", number));
            // Read through the C API and compared as numbers: the text form of the results has six
            // decimals and would hide a difference in 1/3 or 1e-7.
            lua_getglobal(L, "seen");
            lua_rawgeti(L, -1, 1);
            EXPECT_EQ(lua_tonumber(L, -1), number) << number << (written ? " written" : " kept");
            lua_pop(L, 2);
        }
    }

    // Gives the displayed error text, or "ran" when nothing was thrown. Two calls that both
    // succeed would compare equal, which is why the text is searched for "failed 2" as well.
    const auto failure = [](const std::function<void()>& run) -> std::string {
        try {
            run();
        } catch (const _LuaError& e) {
            return e.getMessage();
        }
        return "ran";
    };
    const std::string kept = failure([] { LuaInterface::callHook("ui.Seen", "fail", 2); });
    const std::string written =
        failure([this] { LuaInterface::execute(L, LuaInterface::hookStatement("ui.Seen", {"fail", 2}), "", ""); });
    // The whole display text is compared, including the trace, the context and the C++ file and
    // line, so both ways have to report the failure from the same place.
    EXPECT_EQ(kept, written);
    EXPECT_NE(kept.find("failed 2"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Context: string 'ui.Seen('fail',2)'"), std::string::npos) << kept;
}

TEST_F(LuaTest, CallHookRunsOnlyAnExistingHookFunction)
{
    LuaInterface::execute(L, "ui = ui or {}; ui.notAFunction = 5; function ui.Seen(a, b) ui.seen = a .. tostring(b) end",
                          "", "");
    yarray<ystr> results;
    EXPECT_FALSE(LuaInterface::callHook("ui.Missing", "x"));
    // A field that is not a function counts as no hook: the call returns false instead of raising,
    // and the array stays empty.
    EXPECT_FALSE(LuaInterface::callHookWithResults("ui.notAFunction", results));
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(LuaInterface::callHook("ui.Seen", "a'", 2));
    // The spacing concerns the written statement alone. The hook receives the plain value true,
    // hence "btrue" below.
    EXPECT_TRUE(LuaInterface::callHookWithResults("ui.Seen", results, "b", LuaInterface::spaced(true)));
    LuaInterface::executeWithResults("return ui.seen", "", results, "");
    EXPECT_EQ(results, (yarray<ystr>{"btrue"}));
    // Without arguments a is nil and the concatenation in the hook fails. A false return means
    // that there is no hook, so a failure inside an existing one has to come out as an exception.
    EXPECT_THROW(LuaInterface::callHook("ui.Seen"), _LuaError) << "a failing hook throws";
}

} // namespace
