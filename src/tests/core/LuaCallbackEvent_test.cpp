// Script callbacks as framework events: Lua text with the object's name for "%s", run in the scene
// it was bound in or globally, and Lua functions with their arguments, their errors on the error
// screen and their registry references released with the event.

#include <vorn/testing/enginetesting.h>

#include <tarvoui/imagebox.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/LuaCallbackEvent.h>
#include <vorn/core/Scene.h>
#include <vorn/ui/UI.h>

using namespace vorn;

namespace {

using LuaInterface::LuaCallbackEvent;
using LuaInterface::LuaFunctionCallbackEvent;
using vorn::testing::EngineTest;

class CallbackEventTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        start();
        run("got = nil; calls = 0");
    }
    void TearDown() override
    {
        // A shown error screen ends with its chapter; no event of these tests outlives the test.
        EngineTest::TearDown();
    }
    static void run(const ystr& code) { LuaInterface::execute(luaState(), code, "", ""); }
    static std::string value(const ystr& expression)
    {
        yarray<ystr> values;
        LuaInterface::executeWithResults("return tostring(" + expression + ")", "", values, "");
        return values.empty() ? "" : values[0];
    }
    // A registry reference to the value of a Lua expression.
    static int reference(const ystr& expression)
    {
        LuaInterface::loadChunk(luaState(), "return " + expression, "", "");
        lua_call(luaState(), 0, 1);
        return luaL_ref(luaState(), LUA_REGISTRYINDEX);
    }
    // The text the error screen was last asked to show, from the scripting log.
    std::string lastError()
    {
        std::string last;
        for (const std::string& message : log.messages())
            if (message.compare(0, 17, "Scripting Error: ") == 0)
                last = message.substr(17);
        return last;
    }
};

TEST_F(CallbackEventTest, TextEventsPutTheObjectsNameForEveryPercentS)
{
    tarvoui::ImageBox lever("lever", vtypes::Rectangle(0, 0, 10, 10));
    const struct {
        const char* code;
        tarvoui::Object* object;
        const char* got;
    } cases[] = {
        {"got = %s .. '|' .. %s", &lever, "lever|lever"},
        {"got = '%s'", nullptr, "%s"},  // no object: the text runs as it stands
        {"got = 'plain'", &lever, "plain"},
    };
    for (const auto& c : cases) {
        LuaCallbackEvent event(c.code, nullptr);
        tarvoui::EventInfo info(c.object);
        event.execute(c.object ? &info : nullptr);
        EXPECT_EQ(value("got"), c.got) << c.code;
    }

    // A name with quotes, a backslash and a line break arrives as exactly those bytes.
    tarvoui::ImageBox odd("don't \"x\" \\\n", vtypes::Rectangle(0, 0, 10, 10));
    LuaCallbackEvent event("got = %s", nullptr);
    tarvoui::EventInfo info(&odd);
    event.execute(&info);
    EXPECT_EQ(value("got == \"don't \\\"x\\\" \\\\\\n\""), "true");
}

TEST_F(CallbackEventTest, ATextEventRunsInTheSceneItWasBoundInElseGlobally)
{
    Chapter chapter("data/chapters/ch1/ch1.datadef");
    Scene bound(&chapter, "room1", "room1.scene");
    run("ch1 = {room1 = setmetatable({}, {__index = _G})}");
    LuaCallbackEvent inScene("where = 'scene'", &bound);
    inScene.execute(nullptr);
    LuaCallbackEvent global("where = 'global'", nullptr);
    global.execute(nullptr);
    EXPECT_EQ(value("ch1.room1.where"), "scene");
    EXPECT_EQ(value("where"), "global");

    // A text that does not compile is the scene's error, shown; the call returns.
    LuaCallbackEvent broken("where = = 1", &bound);
    broken.execute(nullptr);
    EXPECT_NE(lastError().find("unexpected symbol"), std::string::npos) << lastError();
}

TEST_F(CallbackEventTest, AFunctionEventCallsWithItsArgumentsAndShowsItsErrors)
{
    run("function remember(a, b) got = tostring(a) .. ',' .. b .. ',' .. type(a); calls = calls + 1 end");
    LuaFunctionCallbackEvent event(reference("remember"), yarray<int>{reference("5"), reference("'x'")});
    const int top = lua_gettop(luaState());
    event.execute(nullptr);
    event.execute(nullptr);
    EXPECT_EQ(value("got"), "5,x,number");
    EXPECT_EQ(value("calls"), "2");
    EXPECT_EQ(lua_gettop(luaState()), top);

    run("function fails() error('the lever is stuck') end");
    LuaFunctionCallbackEvent failing(reference("fails"), yarray<int>());
    failing.preCode = "calls = 10";
    failing.extraCode = "calls = calls + 1";
    failing.execute(nullptr);
    EXPECT_EQ(lua_gettop(luaState()), top);
    const std::string shown = lastError();
    EXPECT_NE(shown.find("the lever is stuck"), std::string::npos) << shown;
    EXPECT_NE(shown.find("stack traceback"), std::string::npos) << shown;
    // The trace ends with the handler: no C function of the engine's is shown below it.
    EXPECT_EQ(shown.find("<C>: ?"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nContext: LuaFunctionCallbackEvent\nC++ file: LuaCallbackEvent.cpp:"), std::string::npos)
        << shown;
    EXPECT_EQ(value("calls"), "11");  // the text after the call runs after a failure too

    // Nothing callable: Lua's own call error, shown the same way.
    LuaFunctionCallbackEvent empty(LUA_REFNIL, yarray<int>());
    empty.execute(nullptr);
    EXPECT_NE(lastError().find("attempt to call a nil value"), std::string::npos) << lastError();
    EXPECT_EQ(lua_gettop(luaState()), top);
}

TEST_F(CallbackEventTest, TheFunctionCanBeCollectedOnceItsEventIsDestroyed)
{
    // Held strongly until the event has its references: a collection step may come at any allocation.
    run("held = {function() end, {}}; watch = setmetatable({f = held[1], arg = held[2]}, {__mode = 'v'})");
    auto* event = new LuaFunctionCallbackEvent(reference("watch.f"), yarray<int>{reference("watch.arg")});
    run("held = nil; collectgarbage('collect')");
    EXPECT_EQ(value("watch.f ~= nil and watch.arg ~= nil"), "true");
    delete event;
    run("collectgarbage('collect')");
    EXPECT_EQ(value("watch.f == nil and watch.arg == nil"), "true");
}

} // namespace
