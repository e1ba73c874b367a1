// Conversations on the booted test game: the ".dlg" scripts of ch1/dialogs driven by frames, the
// game's dialog hooks writing the trace, and the script namespace dialog with its misuse errors.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vorn/core/DialogManager.h>
#include <vorn/core/Profile.h>
#include <vorn/core/Session.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/UI.h>

using namespace vorn;

namespace {

using Trace = std::vector<std::string>;

// A frame's time that adds up exactly.
constexpr float kFrame = 1.0f / 16.0f;
using vorn::testing::scriptOutcome;

// The fixture compares this count before and after each test, so a Lua registry reference that a
// conversation fails to release shows up as a difference.
int registryReferences()
{
    return vorn::testing::registryReferences(luaState());
}

// Calls the game's dialog hooks straight through the Lua API, values as they are: the seam the
// conversation tests look through, apart from how the UI root words its hook statements.
class DialogTestUI : public UI {
public:
    static UI* create() { return new DialogTestUI(); }
    void startDialog() override { call("startDialog", {}); }
    void endDialog() override { call("endDialog", {}); }
    void displayDialogReplies(const yarray<ystr>& replies) override
    {
        // The stack grows as ui table, hook function, then one array of the replies. Reply 0 of
        // the C++ list goes to index 1, because Lua's table.concat and # count from 1.
        lua_State* L = luaState();
        lua_getglobal(L, "ui");
        lua_getfield(L, -1, "displayDialogReplies");
        lua_createtable(L, int(replies.size()), 0);
        for (int i = 0; i < int(replies.size()); ++i) {
            LuaInterface::pushString(L, replies[i]);
            lua_rawseti(L, -2, i + 1);
        }
        finish(L, 1, 0);
    }
    float displayDialog(const ystr& speaker, const ystr& text) override
    {
        lua_State* L = luaState();
        lua_getglobal(L, "ui");
        lua_getfield(L, -1, "displayDialog");
        LuaInterface::pushString(L, speaker);
        LuaInterface::pushString(L, text);
        return finish(L, 2, 1);
    }

private:
    // For hooks without arguments or results: it leaves the ui table and the function on the
    // stack, the layout finish expects.
    void call(const char* name, std::initializer_list<int>)
    {
        lua_State* L = luaState();
        lua_getglobal(L, "ui");
        lua_getfield(L, -1, name);
        finish(L, 0, 0);
    }
    // Calls the function below the arguments (the ui table under it); errors go to the error screen
    // like the hooks' do.
    float finish(lua_State* L, int arguments, int results)
    {
        // The height before the ui table was pushed: the arguments, the function and the table are
        // taken off. For displayDialog on an empty stack that is 4 - 2 - 2 = 0.
        const int top = lua_gettop(L) - arguments - 2;
        float value = 0.0f;
        // A failed call leaves its message on top, so it must be read before the stack is cut
        // back. The value then stays 0, as it does for hooks without a result.
        if (lua_pcall(L, arguments, results, 0) != 0)
            showError(lua_tostring(L, -1));
        else if (results)
            value = float(lua_tonumber(L, -1));
        // One reset covers every outcome: it drops the ui table together with the result or the
        // error message, so repeated hook calls don't grow the stack.
        lua_settop(L, top);
        return value;
    }
};

// Boots the game with DialogTestUI as its UI root, enters ch1.room1 and replaces the ui hooks with
// ones that append to the Lua table trace. The tests then drive conversations from script and
// compare that trace.
class DialogTest : public vorn::testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The factory has to be in place before start() boots the game, or the UI root would not
        // be the one that calls the hooks directly.
        setUIFactory(&DialogTestUI::create);
        start();
        run("ui.update = nil; trace = {}");
        switchScene("ch1.room1", "", 0.0f, "");
        // The scene loads over several frames. The limit of 600 turns a load that never finishes
        // into a failed assertion instead of an endless loop.
        for (int i = 0; i < 600 && ui()->isLoading(); ++i)
            frames(1);
        ASSERT_FALSE(ui()->isLoading());
        // The hooks are defined after the scene has loaded. displayDialog reads the global
        // lineTime at each call, so a test can change how long lines stay by setting it before
        // dialog.start.
        run("lineTime = 1.5\n"
            "function ui.startDialog() table.insert(trace, 'start') end\n"
            "function ui.endDialog() table.insert(trace, 'end') end\n"
            "function ui.displayDialogReplies(r) table.insert(trace, 'replies(' .. table.concat(r, ',') .. ')') end\n"
            "function ui.displayDialog(s, t) table.insert(trace, s .. ':' .. t) return lineTime end\n");
        clearTrace();
        // Counted last, so that whatever the boot, the scene and the hooks hold belongs to the
        // baseline and only the test's own references make a difference.
        references = registryReferences();
    }
    void TearDown() override
    {
        // A test may end in mid-conversation. Stopping first lets the manager give up what it
        // holds before the count, and the count must come before the base class takes the engine
        // down.
        DialogManager::stop();
        EXPECT_EQ(registryReferences(), references) << "a registry reference was left behind";
        EngineTest::TearDown();
    }
    void clearTrace() { run("trace = {}"); }
    // tostring turns every result into text, so nil and booleans compare as "nil" and "true". An
    // empty string comes back when the call yields no value.
    std::string lua(const std::string& expression)
    {
        yarray<ystr> values;
        LuaInterface::executeWithResults("return tostring(" + expression + ")", "", values, "");
        return values.empty() ? "" : values[0];
    }
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }
    // Shows the steps still waiting, as scripts see them, joined with "|". It needs an active
    // conversation, since _dlg is nil once one has ended.
    std::string sequenceExport() { return lua("table.concat(_dlg._sequence, '|')"); }

    int references = 0;
};

TEST_F(DialogTest, TwoRepliesReachTheHookAndTheChosenOneRunsInTheDialogTable)
{
    run("dialog.start('choices')");
    EXPECT_EQ(trace(), (Trace{"start", "replies(Ask again,Leave)"}));
    EXPECT_EQ(lua("dialog.getNumReplies()"), "2");
    EXPECT_EQ(lua("dialog.isActive()"), "true");

    // A reply that sets nothing runs main again.
    run("dialog.chooseReply(0)");
    // The reply's code runs with _dlg as its environment: its assignment lands there and the
    // global of the same name stays nil.
    EXPECT_EQ(lua("_dlg.asked"), "1");
    EXPECT_EQ(lua("asked"), "nil");
    EXPECT_EQ(lua("_dlg.rounds"), "2");
    EXPECT_EQ(trace(), (Trace{"start", "replies(Ask again,Leave)", "replies(Ask again,Leave)"}));

    // One that stops ends the conversation with one call of ui.endDialog; 1.9 is index 1.
    run("dialog.chooseReply(1.9)");
    EXPECT_EQ(trace(), (Trace{"start", "replies(Ask again,Leave)", "replies(Ask again,Leave)", "end"}));
    EXPECT_EQ(lua("dialog.isActive()"), "false");
    EXPECT_EQ(lua("_dlg"), "nil");
    EXPECT_FALSE(DialogManager::state().active);
}

TEST_F(DialogTest, ALineStaysForTheTimeTheHookReturnsThenMainRunsAgain)
{
    run("steps = {'Anna:Hello', 'Anna:Bye'} dialog.start('lines')");
    // The first step runs at once.
    EXPECT_EQ(trace(), (Trace{"start", "Anna:Hello"}));
    // The first step has already left the list, and the manager has added a closing "__END__" that
    // the script did not write.
    EXPECT_EQ(sequenceExport(), "Anna:Bye|__END__");
    // 1.5 s in frames of 1/16 s: the line's time is used up after 24 frames, the next step runs in the 25th.
    frames(24, kFrame);
    EXPECT_EQ(trace(), (Trace{"start", "Anna:Hello"}));
    frames(1, kFrame);
    EXPECT_EQ(trace(), (Trace{"start", "Anna:Hello", "Anna:Bye"}));
    // The closing step is off the list while it runs.
    EXPECT_EQ(sequenceExport(), "__END__");
    frames(24, kFrame);
    EXPECT_EQ(trace(), (Trace{"start", "Anna:Hello", "Anna:Bye"}));
    frames(1, kFrame);
    EXPECT_EQ(trace(), (Trace{"start", "Anna:Hello", "Anna:Bye", "end"}));
    EXPECT_FALSE(DialogManager::state().active);
}

// The mark's bytes are not Lua source, so the first line can only appear if they are kept away
// from the compiler.
TEST_F(DialogTest, AScriptStartingWithAByteOrderMarkRuns)
{
    run("steps = {'Anna:Hello'} dialog.start('bom')");
    EXPECT_EQ(trace(), (Trace{"start", "Anna:Hello"}));
    EXPECT_EQ(lua("dialog.isActive()"), "true");
}

// A time of 0 means no time limit rather than an immediate end: 30 frames of one second change
// nothing. The skip then shows the next line within the call, without waiting for a frame.
TEST_F(DialogTest, ALineOfNoTimeStaysUntilSkipped)
{
    run("lineTime = 0 steps = {'Anna:Hello', 'Anna:Bye'} dialog.start('lines')");
    frames(30, 1.0f);
    EXPECT_EQ(trace(), (Trace{"start", "Anna:Hello"}));
    run("dialog.skip()");
    EXPECT_EQ(trace(), (Trace{"start", "Anna:Hello", "Anna:Bye"}));
}

TEST_F(DialogTest, EndInTheMiddleDropsTheRestAndRunsMain)
{
    run("steps = {'Anna:Hi', '__END__', 'Bob:Bye'} dialog.start('lines')");
    // An "__END__" from the script does not replace the closing one, so the list holds two. Bob's
    // line between them never reaches the hook.
    EXPECT_EQ(sequenceExport(), "__END__|Bob:Bye|__END__");
    frames(25, kFrame);
    EXPECT_EQ(trace(), (Trace{"start", "Anna:Hi", "end"}));
}

// The trace is split in two because a skip may run steps inside the call or leave them for later
// frames. afterCall holds the first kind, nextFrames what three short frames add.
struct SkipCase {
    const char* call;
    Trace afterCall;
    Trace nextFrames;
};

class DialogSkipTest : public DialogTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(DialogSkipTest, SkipsStepsWithoutShowingLines)
{
    // Starting shows A:one at once, and that entry is cleared. Two lines, the Lua text step and
    // the closing "__END__" still wait when the skip is called.
    run("steps = {'A:one', 'A:two', 'A:three', 'done = true'} dialog.start('lines')");
    clearTrace();
    run(GetParam().call);
    EXPECT_EQ(trace(), GetParam().afterCall) << GetParam().call;
    clearTrace();
    // Three frames let several steps without a time run one after another, yet last only 0.03 s,
    // far less than the 1.5 s a line stays.
    frames(3, 0.01f);
    EXPECT_EQ(trace(), GetParam().nextFrames) << GetParam().call;
}

// The counts apply to the two waiting lines, A:two and A:three. Without an argument or with 0 the
// conversation ends inside the call, while 1 and 2 leave work for the frames.
INSTANTIATE_TEST_SUITE_P(
    Counts, DialogSkipTest,
    ::testing::Values(SkipCase{"dialog.skipSequence()", {"end"}, {}}, SkipCase{"dialog.skipSequence(0)", {"end"}, {}},
                      // With 1 every line is passed over; the steps after run at the next frames.
                      SkipCase{"dialog.skipSequence(1)", {}, {"end"}},
                      // With 2 the skip stops when one line is left, shown at the next frame.
                      SkipCase{"dialog.skipSequence(2)", {}, {"A:three"}},
                      // skip runs the next step and shows it.
                      SkipCase{"dialog.skip()", {"A:two"}, {}}));

// A skip to the end needs a bound, or a script that never finishes would hang the call. The
// script's counter stands at 10001 when the skip gives up, and the conversation stays active.
TEST_F(DialogTest, ASkipThroughAnEndlessConversationEnds)
{
    run("dialog.start('endless') dialog.skipSequence(0)");
    EXPECT_EQ(lua("_dlg.count"), "10001");
    EXPECT_TRUE(DialogManager::state().active);
}

// The nil in second place cuts the argument list, so record gets only the 1 and the 3 is dropped.
TEST_F(DialogTest, TableStepsCallTheFunctionWithTheArgumentsUpToTheFirstNil)
{
    run("function record(...) got = {n = select('#', ...), ...} end "
        "steps = {{record, 1, nil, 3}, function() plain = true end} dialog.start('lines')");
    EXPECT_EQ(lua("got.n"), "1");
    EXPECT_EQ(lua("got[1]"), "1");
    // A function has no text to show, so the exported list carries a placeholder in its place.
    EXPECT_EQ(sequenceExport(), "<function_call>|__END__");
    frames(2, 0.01f);
    EXPECT_EQ(lua("plain"), "true");
}

TEST_F(DialogTest, AFailingFunctionStepShowsTheErrorWithItsContextAndKeepsTheViewOpen)
{
    run("steps = {function() error('step broke') end, 'A:after'} dialog.start('lines')");
    ASSERT_TRUE(ui()->isErrorShown());
    bool found = false;
    // The script's message and the step's context must stand in the same log line, so two
    // unrelated entries can't satisfy the check.
    for (const auto& line : log.lines())
        found = found || (line.tag == "scripting" && line.message.find("step broke") != std::string::npos &&
                          line.message.find("DialogItem_Execute") != std::string::npos);
    EXPECT_TRUE(found);
    EXPECT_EQ(trace(), (Trace{"start"}));
}

TEST_F(DialogTest, TextsReachTheHooksExactlyAsWritten)
{
    // The text holds quotes, a backslash, a line break and a call of os.exit. Pasted into a Lua
    // statement it could break the syntax or end the process, so it has to travel as a value.
    run("function ui.displayDialog(s, t) shown = {s, t} return 1 end\n"
        "function ui.displayDialogReplies(r) offered = r end\n"
        "awkward = \"it's \\\\ x\\n')..os.exit(3)..('\"\n"
        "steps = {\"don't:\" .. awkward} dialog.start('lines')");
    EXPECT_EQ(lua("shown[1]"), "don't");
    EXPECT_EQ(lua("shown[2] == awkward"), "true");
    // The stop is needed because a start during an active conversation does nothing.
    run("dialog.stop() replyText = awkward dialog.start('quoted')");
    EXPECT_EQ(lua("offered[1] == awkward"), "true");
    EXPECT_EQ(lua("#offered"), "1");

    // Texts holding NUL bytes arrive whole, cut at their first ":" only; "__END__" and a NUL is a line.
    run("dialog.stop() withNul = 'li\\0ne: two' steps = {'An\\0na:' .. withNul, '__END__\\0:x'} "
        "dialog.start('lines')");
    EXPECT_EQ(lua("shown[1] == 'An\\0na' and shown[2] == withNul"), "true");
    run("dialog.skip()");
    EXPECT_EQ(lua("shown[1] == '__END__\\0' and shown[2] == 'x'"), "true");
    run("dialog.stop() replyText = 're\\0ply' dialog.start('quoted')");
    EXPECT_EQ(lua("offered[1] == replyText"), "true");
}

// Misuse of the namespace: Lua errors with these texts after the position prefix.
struct MisuseCase {
    const char* setup;
    const char* call;
    const char* error;
};

class DialogMisuseTest : public DialogTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(DialogMisuseTest, RaisesTheError)
{
    run(GetParam().setup);
    EXPECT_EQ(scriptOutcome(GetParam().call), GetParam().error) << GetParam().call;
}

// A lineTime of 0 keeps the first sequence running until the misuse. 'choices' offers two replies,
// so -1 and 2 lie just outside the valid 0 and 1, and the string '1' is not converted. Names that
// are empty, dots only, or hold a slash, backslash or NUL fail with their own message, unlike
// 'nope', which is a proper name without a file. The expected text spells the NUL as a backslash
// and a 0.
INSTANTIATE_TEST_SUITE_P(
    Errors, DialogMisuseTest,
    ::testing::Values(
        MisuseCase{"lineTime = 0 steps = {'A:x'} dialog.start('lines')", "dialog.reply('a', 'b')",
                   "[DialogManager.cpp:307] DialogManager::addReply: can't add reply, a sequence has already been set"},
        MisuseCase{"dialog.start('choices')", "dialog.sequence({'A:x'})",
                   "[DialogManager.cpp:318] DialogManager::sequence: can't execute sequence, one or more replies "
                   "already set"},
        MisuseCase{"lineTime = 0 steps = {'A:x'} dialog.start('lines')", "dialog.sequence({'A:y'})",
                   "[DialogManager.cpp:317] DialogManager::sequence: can't execute sequence, another sequence is "
                   "already running"},
        MisuseCase{"", "dialog.reply('a', 'b')",
                   "[DialogManager.cpp:306] DialogManager::addReply: unable to add reply, dialog manager isn't active!"},
        MisuseCase{"", "dialog.sequence({})",
                   "[DialogManager.cpp:316] DialogManager::sequence: can't execute sequence, dialog manager isn't "
                   "active!"},
        MisuseCase{"dialog.start('choices')", "dialog.chooseReply(-1)",
                   "[DialogManager.cpp:287] DialogManager's reply index out of range"},
        MisuseCase{"dialog.start('choices')", "dialog.chooseReply(2)",
                   "[DialogManager.cpp:287] DialogManager's reply index out of range"},
        MisuseCase{"dialog.start('choices')", "dialog.chooseReply('1')",
                   "Error calling dialog.chooseReply(number), passed argument 1 as a string, expected number"},
        MisuseCase{"dialog.start('choices')", "dialog.chooseReply()",
                   "Error calling dialog.chooseReply(number) with 0 arguments, function expects 1 arguments)"},
        MisuseCase{"", "dialog.start('silent')",
                   "[DialogManager.cpp:186] DialogManager: main function should either set replies, set a sequence or "
                   "end the Dialog"},
        MisuseCase{"dialog.start('sequencer')", "dialog.chooseReply(0)",
                   "[DialogManager.cpp:186] DialogManager: main function should either set replies, set a sequence or "
                   "end the Dialog"},
        MisuseCase{"", "dialog.start('nope')", "Dialog file 'nope' (data/chapters/ch1/dialogs/nope.dlg) not found!"},
        MisuseCase{"", "dialog.start('')", "dialog.start: '' is not a dialog name"},
        MisuseCase{"", "dialog.start('..')", "dialog.start: '..' is not a dialog name"},
        MisuseCase{"", "dialog.start('.')", "dialog.start: '.' is not a dialog name"},
        MisuseCase{"", "dialog.start('../ch1/dialogs/choices')",
                   "dialog.start: '../ch1/dialogs/choices' is not a dialog name"},
        MisuseCase{"", "dialog.start('a\\\\b')", "dialog.start: 'a\\b' is not a dialog name"},
        MisuseCase{"", "dialog.start('choices\\0x')", "dialog.start: 'choices\\0x' is not a dialog name"},
        MisuseCase{"dialog.start('sequencer')", "dialog.sequence({'A:x', true})",
                   "Invalid sequence element type: 'boolean'"},
        MisuseCase{"dialog.start('sequencer')", "dialog.sequence({'A:x', {1, 2}})",
                   "Error definining sequence item as table, first indexed item must be the callback function, the "
                   "rest are parameters"}));

// Replies are already set here, yet the error is about the element type: the list is checked
// before the manager's state. The function ahead of the bad element must not leave a reference
// behind, which TearDown checks.
TEST_F(DialogTest, ARefusedSequenceInstallsNothing)
{
    run("replyText = 'Hm' dialog.start('quoted')");
    EXPECT_EQ(scriptOutcome("dialog.reply('x', '') dialog.sequence({function() end, 'A:x', true})"),
              "Invalid sequence element type: 'boolean'");
    EXPECT_TRUE(DialogManager::state().steps.empty());
    EXPECT_EQ(sequenceExport(), "");
}

// The empty trace shows that the file is looked up before ui.startDialog is called, so a wrong
// name leaves no view to close.
TEST_F(DialogTest, AMissingFileLeavesTheManagerIdleWithoutStartingTheView)
{
    EXPECT_EQ(scriptOutcome("dialog.start('nope')"), "Dialog file 'nope' (data/chapters/ch1/dialogs/nope.dlg) not found!");
    EXPECT_FALSE(DialogManager::state().active);
    EXPECT_EQ(trace(), Trace{});
}

// Unlike a missing file, a broken one fails after the view has opened, so the trace holds both
// start and end. The manager still counts as active, and further starts would be ignored until
// dialog.stop.
TEST_F(DialogTest, ABrokenFileClosesTheViewShowsTheErrorAndStaysActiveUntilStopped)
{
    run("dialog.start('broken')");
    EXPECT_EQ(trace(), (Trace{"start", "end"}));
    EXPECT_TRUE(ui()->isErrorShown());
    EXPECT_TRUE(DialogManager::state().active);
    run("dialog.stop()");
    EXPECT_FALSE(DialogManager::state().active);
}

// The second start neither raises an error nor restarts: the view opens once and the replies are
// offered once.
TEST_F(DialogTest, StartingWhileActiveDoesNothing)
{
    run("dialog.start('choices') dialog.start('choices')");
    EXPECT_EQ(trace(), (Trace{"start", "replies(Ask again,Leave)"}));
}

} // namespace
