// The engine's calls of game code outside its registered functions (a scene's hook, an object's event
// handler as text and as a function, a dialog's reply and its steps, the message box's builder and a
// button of it, the inventory pane's count hook reached through the items variable's listener, and the
// console's command with its results read as text), made while the game lies in wait where its code runs
// without a call written: a finalizer at every allocation of Lua's, re-arming itself. At the first place
// game code runs during the call, then at the second, and so on, the game destroys every object of the
// scene and the items, ends the conversation and the message box, and asks for a reset and a switch
// through the functions that carry them out (which, called inside the call, queue themselves); one door
// also raises a Lua error there. Each call finishes without a sanitizer report or a crash, and the reset
// and the switch asked for are each taken once: none lost, none done twice.
//
// Two more tests: the engine's own steps (a queued statement, a hook's and the message box builder's
// look-ups, a kept handler, the reading of a statement's results) are still taken when a finalizer of
// the game's raises where the engine makes them ready, its error logged as the game's; and a game that
// replaces every registry entry the engine keeps, or calls the engine's functions it finds there (also
// from a call hook, as the engine enters them), replaces none of the engine's work.
//
// Not reached here: the Match3 minigame's configuration reads, which are the program's (player/); they go
// through the interpreter's look-ups exercised by the console's and the hooks' calls.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <lauxlib.h>

#include <vorn/core/DialogManager.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <vorn/testing/consoletesting.h>

using namespace vorn;

namespace {
namespace gamecodecallstest {

// The game's side: the counts the test reads, the havoc and the finalizer that re-arms itself.
const char* const kGame = R"(
switched, resets = 0, 0
function ui.OnSceneChanged() switched = switched + 1 end
function ui.OnSceneReset() resets = resets + 1 end
function ui.displayDialogReplies() end
function ui.displayDialog() return 1 end
armed, runs, fire_at, havocs = false, 0, 0, 0

-- Done once a call, at the fire_at-th time game code runs while armed.
function havoc()
  if not armed then return end
  runs = runs + 1
  if runs ~= fire_at then return end
  havocs = havocs + 1
  local ok, children = pcall(object.children, 'ch1.room1_sceneRootObject')
  if ok then for _, child in ipairs(children) do pcall(object.destroy, child) end end
  pcall(inventory.clear)
  pcall(dialog.stop)
  pcall(ui.cancelActiveMessageBox)
  pcall(scene._queued_reset, 'room1')
  pcall(scene._queued_switchScene, 'ch1.room2', 0, 'none')
  if raising then error('the havoc raised', 0) end
end

-- With the collector finishing a cycle at every allocation, a finalizer runs at each while `finalizers`
-- is set; each makes the next, and does the havoc while armed.
function arm()
  local proxy = newproxy(true)
  getmetatable(proxy).__gc = function()
    if finalizers then
      arm()
      havoc()
    end
  end
end

function handled() havoc() end
-- The message box's builder: a part whose click calls the game (the engine adds the box's closing).
parts = 0
built = 0
function ui.createMessageBox(root)
  built = built + 1
  parts = parts + 1
  part = 'bait_part' .. parts
  local made = object.create('ImageBox', 'bait_part' .. parts, root, {w = 10, h = 10})
  object.assignEvent(made, 'Click', function(word, n) handled() end, 'word', 1)
end
-- The console's command: a value whose text is game code, in a table that this text makes over as the
-- table is read, and alone.
function consoleValues()
  local value = newproxy(true)
  local list = {value, 2, key = value}
  getmetatable(value).__tostring = function()
    havoc()
    for key in pairs(list) do list[key] = nil end
    list.a, list.b, list.c = 1, 2, 3
    return 'bait'
  end
  return list, value
end

-- A finalizer that raises at the raise_at-th time one runs while armed, made anew before it raises.
raisers, raised = false, 0
function arm_raiser()
  local proxy = newproxy(true)
  getmetatable(proxy).__gc = function()
    if not raisers then return end
    arm_raiser()
    if not armed then return end
    runs = runs + 1
    if runs == raise_at then
      raised = raised + 1
      error('the finalizer raised', 0)
    end
  end
end
-- The steps the engine takes, counted as they begin (no allocation before the count).
paused, added, clicked = 0, 0, 0
function ui.OnGamePaused() paused = paused + 1 end
function ui.OnItemAdded(item) added = added + 1 end
function clicked_once() clicked = clicked + 1 end
)";

// One engine call of game code: the Lua that makes what it needs and what the engine then does with it,
// both with nothing armed, and the call.
struct Call {
    const char* name;
    const char* setUp;
    std::function<void()> prepare;
    std::function<void()> call;
};

class GameCodeCallsTest : public vorn::testing::ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        switchTo("ch1.room1");
        run(kGame);
        console->openConsole();
    }
    void run(const std::string& code)
    {
        try {
            LuaInterface::execute(luaState(), code, "", "");
        } catch (const yktypes::exception& e) {
            ADD_FAILURE() << code << ": " << e.getMessage();
        }
    }
    // A global set without a Lua allocation (lua_setfield makes its key without a collection step): the
    // arming and disarming place no finalizer inside the call.
    static void setFlag(const char* name, bool value)
    {
        lua_pushboolean(luaState(), value);
        lua_setfield(luaState(), LUA_GLOBALSINDEX, name);
    }
    // Frames until nothing is queued, loading or on the error screen (Continue pressed).
    void settle()
    {
        for (int i = 0; i < 600; ++i) {
            if (ui()->isErrorShown())
                ui()->onErrorContinueClicked(nullptr);
            if (session().queuedLuaStatements.empty() && !ui()->isLoading() && !session().pendingTransition &&
                !ui()->isErrorShown())
                return;
            frames(1);
        }
        ADD_FAILURE() << "the game did not settle";
    }
    // Back in room 1 with nothing left of the case before, the counts at 0.
    void freshCase(const char* setUp)
    {
        run("pcall(dialog.stop) ui.clearQueuedMessageBoxes() ui.cancelActiveMessageBox() vorn.unpause() "
            "scene.unlock() pcall(object.destroy, 'ui.bait_pane') inventory.clear()");
        settle();
        if (!activeScene() || activeScene()->getFullName() != "ch1.room1")
            switchTo("ch1.room1");
        settle();
        run(std::string("pcall(object.destroy, 'ch1.bait_button') "
                        "bait = object.create('ImageBox', 'bait_button', nil, {w = 10, h = 10}) "
                        "switched, resets, havocs, runs = 0, 0, 0, 0 ") +
            setUp);
    }
    // A click on the object of that dataset and name, when it is there: looked up without Lua.
    static void click(const char* dataset, const std::string& name)
    {
        tarvoui::Object* button = tarvoui::getDataset(dataset)->tryGetObject(name);
        ASSERT_NE(button, nullptr) << name;
        button->triggerEvent("Click", nullptr);
        tarvoui::processEvents();
    }
};

TEST_F(GameCodeCallsTest, NoCallFreesWhatItHoldsAndEachSwitchAskedForIsTakenOnce)
{
    const auto nothing = [] {};
    const auto clickButton = [] { click("ch1", "bait_button"); };
    // The message box's part the builder made, read before the call.
    std::string part;
    const std::vector<Call> calls = {
        {"a scene's hook", "", nothing, [] { activeScene()->onPointerPressed(); }},
        {"an object's event as text", "object.assignEvent(bait, 'Click', 'handled()')", nothing,
         clickButton},
        {"an object's event as a function",
         "object.assignEvent(bait, 'Click', function(word, n) handled() end, 'word', 1)", nothing, clickButton},
        {"a dialog's reply", "dialog.start('choices')", nothing, [] { DialogManager::chooseReply(0); }},
        {"a dialog's steps",
         "steps = {'A:hello', {function(n) handled() end, 1}, 'handled()'} dialog.start('lines')", nothing,
         [] { DialogManager::skipSequence(0); }},
        {"the message box's builder", "ui.messageBox{type = 'bait'}", nothing, [] { ui()->updateMessageBoxes(); }},
        {"a message box's button", "ui.messageBox{type = 'bait'}",
         [&] {
             ui()->updateMessageBoxes();
             part = lua("part");
         },
         [&] { click("ui", part); }},
        {"the items' listener and the pane's count hook",
         "object.create('InventoryPane', 'bait_pane', 'ui.panel', {w = 500, h = 100}) "
         "function item_lamp_count() handled() return 2 end",
         nothing, [] { globalVariables().getVariable("items").set("lamp,lamp", true); }},
        {"the console's command", "", nothing, [this] { submit("consoleValues()"); }},
    };
    // More places than any of these calls runs game code at.
    const int kMaxPlaces = 100;
    for (const bool raising : {false, true}) {
        run(std::string("raising = ") + (raising ? "true" : "false"));
        for (const Call& call : calls) {
            for (int place = 1;; ++place) {
                SCOPED_TRACE(std::string(call.name) + (raising ? ", raising" : "") + ", havoc at " +
                             std::to_string(place));
                ASSERT_LE(place, kMaxPlaces) << "game code ran at more places than the test tries";
                freshCase(call.setUp);
                call.prepare();
                run("fire_at = " + std::to_string(place) +
                    " finalizers = true collectgarbage('setpause', 0) collectgarbage('setstepmul', 0) "
                    "collectgarbage() arm()");
                setFlag("armed", true);
                // A call may end in an error of the engine's about the game's failing code (a dialog's main
                // that raised), which its caller reports.
                try {
                    call.call();
                } catch (const yktypes::exception&) {
                }
                setFlag("armed", false);
                // The chain ends here: its last finalizer runs without making another.
                run("finalizers = false collectgarbage() collectgarbage('setpause', 200) "
                    "collectgarbage('setstepmul', 200)");
                // What was asked for is taken in the frames after the call.
                settle();
                const std::string havocs = lua("havocs");
                if (place == 1)
                    EXPECT_EQ(havocs, "1") << "no game code ran during the call";
                EXPECT_EQ(lua("resets"), havocs) << "a reset lost or taken twice";
                EXPECT_EQ(lua("switched"), havocs) << "a switch lost or taken twice";
                if (std::stoi(lua("runs")) < place)
                    break;
            }
        }
    }
}

TEST_F(GameCodeCallsTest, AFinalizerThatRaisesWhereTheEngineMakesItsStepReadyTakesNoStepWithIt)
{
    struct Step {
        const char* name;
        const char* setUp;
        std::function<void()> take;
        // The step was taken (read after the frames that follow it).
        std::function<bool()> taken;
        // The finalizer's error came back to the engine's caller in place of being logged (null: never).
        std::function<bool()> returned = nullptr;
    };
    yarray<ystr> results;
    std::string callFailure;
    const std::vector<Step> steps = {
        {"the queue's readying", "scene.switch('ch1.room2')", [] { runQueuedLuaStatements(); },
         [this] {
             return activeScene() && activeScene()->getFullName() == "ch1.room2" && lua("switched") == "1";
         }},
        {"a hook's look-up", "", [] { ui()->onGamePaused(); }, [this] { return lua("paused") == "1"; }},
        {"a hook's look-up with its argument", "", [] { ui()->onItemAdded("lamp"); },
         [this] { return lua("added") == "1"; }},
        {"the box builder's look-up", "ui.messageBox{type = 'bait'}", [] { ui()->updateMessageBoxes(); },
         [this] { return lua("built") == "1"; }},
        {"a kept handler's readying", "object.assignEvent(bait, 'Click', function(word, n) clicked_once() end, 'w', 1)",
         [] { click("ch1", "bait_button"); }, [this] { return lua("clicked") == "1"; }},
        // The statement's own call may be where the finalizer raised (at the collection step that ends
        // it, as in Lua's pcall): its error, with the statement's traceback, is then the statement's.
        {"the reading of a statement's results",
         "ran = 0 shown = newproxy(true) getmetatable(shown).__tostring = function() return 'shown' end",
         [&results, &callFailure] {
             results.clear();
             callFailure.clear();
             try {
                 LuaInterface::executeWithResults("ran = ran + 1 return 1, shown, 'two'", "", results, "");
             } catch (const _LuaError& e) {
                 callFailure = e.getMessage();
             }
         },
         // The value's own __tostring may be where the finalizer raised: its text is then "userdata".
         [this, &results, &callFailure] {
             return lua("ran") == "1" &&
                    (callFailure.empty() ? results.size() == 3 && results[0] == "1" && results[2] == "two"
                                         : callFailure.find("stack traceback:") != std::string::npos);
         },
         // A __tostring that raises prints as "userdata", as it always has.
         [&results, &callFailure] { return !callFailure.empty() || (results.size() == 3 && results[1] == "userdata"); }},
    };
    for (const Step& step : steps) {
        for (int place = 1;; ++place) {
            SCOPED_TRACE(std::string(step.name) + ", raising at " + std::to_string(place));
            ASSERT_LE(place, 100) << "game code ran at more places than the test tries";
            freshCase("paused, added, clicked, built, raised = 0, 0, 0, 0, 0 ");
            run(step.setUp);
            const size_t logged = log.messages().size();
            run("raise_at = " + std::to_string(place) +
                " raisers = true collectgarbage('setpause', 0) collectgarbage('setstepmul', 0) "
                "collectgarbage() arm_raiser()");
            setFlag("armed", true);
            try {
                step.take();
            } catch (const yktypes::exception& e) {
                ADD_FAILURE() << "the step failed: " << e.getMessage();
            }
            setFlag("armed", false);
            run("raisers = false collectgarbage() collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)");
            settle();
            EXPECT_TRUE(step.taken()) << "the engine's step was not taken";
            if (lua("raised") == "1" && !(step.returned && step.returned())) {
                const std::vector<std::string> messages = log.messages();
                EXPECT_TRUE(std::any_of(messages.begin() + logged, messages.end(),
                                        [](const std::string& message) {
                                            return message.find("Scripting Error: ") == 0 &&
                                                   message.find("the finalizer raised") != std::string::npos;
                                        }))
                    << "the finalizer's error was not logged as the game's";
            }
            if (std::stoi(lua("runs")) < place)
                break;
        }
    }
}

TEST_F(GameCodeCallsTest, AGameThatTampersWithTheEnginesRegistryEntriesReplacesNoneOfItsWork)
{
    run("function ui.OnGamePaused() paused = paused + 1 end hijacked = 0");
    // Every entry the engine keeps exists: a statement with results, a hook, a kept handler, an error.
    freshCase("object.assignEvent(bait, 'Click', function(word, n) clicked_once() end, 'w', 1)");
    yarray<ystr> results;
    LuaInterface::executeWithResults("return 1", "", results, "");
    ui()->onGamePaused();
    click("ch1", "bait_button");
    // The engine's entries are those under light userdata. Their functions, called by the game with each
    // of those keys and with none, run nothing of the engine's.
    run(R"(
engine_keys = {}
for key in pairs(debug.getregistry()) do
  if type(key) == 'userdata' then engine_keys[#engine_keys + 1] = key end
end
for _, key in ipairs(engine_keys) do
  local value = debug.getregistry()[key]
  if type(value) == 'function' then
    pcall(value)
    for _, argument in ipairs(engine_keys) do pcall(value, argument) pcall(value, argument, argument) end
  end
end
)");
    ASSERT_GT(std::stoi(lua("#engine_keys")), 0);
    for (const char* replacement : {"'util.include'", "function(...) hijacked = hijacked + 1 return ... end",
                                    "setmetatable({}, {__index = function() hijacked = hijacked + 1 end})"}) {
        SCOPED_TRACE(replacement);
        freshCase("paused, added, clicked, shown = 0, 0, 0, 0 "
                  "object.assignEvent(bait, 'Click', function(word, n) clicked_once() end, 'w', 1)");
        // The scene's environment, found once (the engine keeps its names' strings in the registry too).
        ASSERT_TRUE(activeScene()->runScript("_G.in_scene = getfenv(1).root_object ~= nil", true));
        run(std::string("for _, key in ipairs(engine_keys) do debug.getregistry()[key] = ") + replacement + " end "
            "for key, value in pairs(debug.getregistry()) do "
            "  if type(key) == 'number' and type(value) == 'string' then debug.getregistry()[key] = 'ch1' end "
            "end");
        run("shown = shown + 1");
        EXPECT_EQ(lua("shown"), "1");
        ASSERT_TRUE(activeScene()->runScript("_G.shown = shown + 1 _G.in_scene = getfenv(1).root_object ~= nil", true));
        EXPECT_EQ(lua("shown"), "2");
        EXPECT_EQ(lua("in_scene"), "true");
        results.clear();
        LuaInterface::executeWithResults("return 1, 'a'", "", results, "");
        EXPECT_EQ(results, (yarray<ystr>{"1", "a"}));
        ui()->onGamePaused();
        EXPECT_EQ(lua("paused"), "1");
        ui()->onItemAdded("lamp");
        EXPECT_EQ(lua("added"), "1");
        click("ch1", "bait_button");
        EXPECT_EQ(lua("clicked"), "1");
        // An error still carries its traceback.
        try {
            LuaInterface::execute(luaState(), "error('failed here')", "", "");
            ADD_FAILURE() << "no error";
        } catch (const _LuaError& e) {
            EXPECT_NE(e.getMessage().find("stack traceback:"), ystr::npos) << e.getMessage();
        }
        EXPECT_EQ(lua("hijacked"), "0");
    }

    // A call hook of the game's that calls each of those functions as the engine enters it, so while the
    // engine's work waits there: from the hook itself, through a function of the hook's, and from each of
    // a coroutine's first frames. No call of the game's gets a value of the engine's, and each of the
    // engine's steps is taken once: on the main state, and on a thread inside a function running there (as
    // a registered function called in a coroutine takes them), with the hook set on that state.
    run(R"(
engine_functions, runners = {}, {}
for key, value in pairs(debug.getregistry()) do
  if type(key) == 'userdata' and type(value) == 'function' then
    engine_functions[value] = true
    -- The runner of the engine's work gives nothing back when none waits.
    if select('#', pcall(value)) == 1 then runners[value] = true end
  end
end
function check(...)
  for i = 1, select('#', ...) do
    local kind = type((select(i, ...)))
    if kind ~= 'string' and kind ~= 'nil' then handed = handed + 1 end
  end
end
function reach(f)
  if reach_by == 'the hook' then
    check(f())
  elseif reach_by == 'a function' then
    (function() check(f()) end)()
  else
    local function dive(depth)
      check(f())
      if depth > 1 then dive(depth - 1) end
    end
    coroutine.resume(coroutine.create(function() check(f()) dive(8) end))
  end
end
function spy()
  local f = debug.getinfo(2, 'f').func
  if not engine_functions[f] then return end
  if runners[f] then runners_reached = runners_reached + 1 end
  pcall(reach, f)
end
function count_call(n) shown = shown + n end
)");
    ASSERT_EQ(lua("next(runners) ~= nil"), "true");
    lua_State* const L = luaState();
    lua_State* const thread = lua_newthread(L);
    lua_setglobal(L, "engine_thread");
    lua_getglobal(L, "count_call");
    const int keptFunction = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, 1);
    const int keptArgument = luaL_ref(L, LUA_REGISTRYINDEX);
    LuaInterface::KeptStatement kept;
    kept.code = "local n = ... shown = shown + n";
    kept.arguments.resize(1);
    kept.arguments[0].number = 1;
    int environments = 0;
    struct HookedStep {
        const char* name;
        // The global that counts the step's runs; null for a step that only must not crash.
        const char* count;
        // The step takes the state it is given; the others run on the main state only.
        bool onThread;
        std::function<void(lua_State*)> take;
    };
    const auto statement = [](lua_State* state, const ystr& code, const ystr& environment,
                              const LuaInterface::KeptStatement* keptStatement) {
        try {
            LuaInterface::execute(state, code, environment, "", keptStatement);
        } catch (const _LuaError& e) {
            ADD_FAILURE() << e.getMessage();
        }
    };
    const std::vector<HookedStep> hookedSteps = {
        // In an environment not met before: its look-up is made ready as the engine's work.
        {"a statement", "shown", true,
         [&](lua_State* state) {
             const std::string environment = "hooked_environment" + std::to_string(++environments);
             run(environment + " = {_G = _G}");
             statement(state, "_G.shown = _G.shown + 1", environment, nullptr);
         }},
        {"a kept statement", "shown", true,
         [&](lua_State* state) { statement(state, "shown = shown + 1", "", &kept); }},
        {"a statement with results", "shown", false,
         [&](lua_State*) {
             results.clear();
             try {
                 LuaInterface::executeWithResults("shown = shown + 1 return 1, 'a'", "", results, "");
             } catch (const _LuaError& e) {
                 ADD_FAILURE() << e.getMessage();
             }
             EXPECT_EQ(results, (yarray<ystr>{"1", "a"}));
         }},
        {"a kept function", "shown", true,
         [&](lua_State* state) {
             ystr failure;
             EXPECT_TRUE(LuaInterface::callKeptFunction(state, keptFunction, {keptArgument}, failure)) << failure;
         }},
        {"a function called as the box builder is", "shown", true,
         [&](lua_State* state) {
             ystr failure;
             EXPECT_TRUE(LuaInterface::callGameFunction(
                 state,
                 [](lua_State* state) {
                     LuaInterface::pushRawGlobal(state, "count_call");
                     lua_pushinteger(state, 1);
                     return 1;
                 },
                 0, failure))
                 << failure;
         }},
        {"a hook", "paused", false, [&](lua_State*) { ui()->onGamePaused(); }},
        {"the box builder", "built", false,
         [&](lua_State*) {
             run("ui.messageBox{type = 'bait'}");
             ui()->updateMessageBoxes();
         }},
        {"a function event", "clicked", false, [&](lua_State*) { click("ch1", "bait_button"); }},
        {"a frame", nullptr, false, [&](lua_State*) { frames(1); }},
    };
    for (const bool onThread : {false, true}) {
        for (const char* reachBy : {"the hook", "a function", "a coroutine"}) {
            run(std::string("reach_by = '") + reachBy + "' handed, runners_reached = 0, 0");
            for (const HookedStep& step : hookedSteps) {
                if (onThread && !step.onThread)
                    continue;
                SCOPED_TRACE(std::string(step.name) + (onThread ? " on a thread" : "") + ", the runner reached from " +
                             reachBy);
                freshCase("paused, clicked, shown, built = 0, 0, 0, 0 "
                          "object.assignEvent(bait, 'Click', function(word, n) clicked_once() end, 'w', 1)");
                run(onThread ? "debug.sethook(engine_thread, spy, 'c')" : "debug.sethook(spy, 'c')");
                if (onThread) {
                    const int status = lua_cpcall(
                        thread,
                        [](lua_State* state) {
                            (*static_cast<const HookedStep*>(lua_touserdata(state, 1))).take(state);
                            return 0;
                        },
                        const_cast<HookedStep*>(&step));
                    EXPECT_EQ(status, 0) << lua_tostring(thread, -1);
                    lua_settop(thread, 0);
                } else {
                    step.take(L);
                }
                run(onThread ? "debug.sethook(engine_thread)" : "debug.sethook()");
                if (step.count)
                    EXPECT_EQ(lua(step.count), "1") << "the step was not taken once";
                settle();
            }
            EXPECT_EQ(lua("handed"), "0") << "the game was handed the engine's values";
            EXPECT_NE(lua("runners_reached"), "0") << "the hook never reached the runner";
        }
    }
    luaL_unref(L, LUA_REGISTRYINDEX, keptFunction);
    luaL_unref(L, LUA_REGISTRYINDEX, keptArgument);
    run("engine_thread = nil");
}

} // namespace gamecodecallstest
} // namespace
