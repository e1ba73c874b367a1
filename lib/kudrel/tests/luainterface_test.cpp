// The script table "kudrel" on a plain Lua state: object references, their errors, the screen made
// and removed from a script, the rating link and registering again.
#include "kudreltesting.h"

#include <lua.hpp>

#include <tarvoui/animator.h>
#include <tarvoui/tarvoui.h>

#include "kudrel/luainterface.h"

namespace {

using kudrel::moreGamesScreen;

// Gives each test a fresh Lua state with the "kudrel" table registered; the library itself is not
// started until a test calls start().
class LuaInterfaceTest : public kudrel::testing::KudrelTest {
protected:
    void SetUp() override
    {
        KudrelTest::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        kudrel::registerLuaInterface(L);
    }
    void TearDown() override
    {
        // The state is closed first, while the library and the engine that its functions call into
        // are still up.
        lua_close(L);
        KudrelTest::TearDown();
    }
    // Runs a chunk; "" when it succeeds, else the error message after Lua's position prefix.
    std::string run(const std::string& code)
    {
        // Restored at the end on success and on failure, so a run never changes the stack height.
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1);
            // Turns [string "..."]:1: message into message. The search for ": " begins at "]:",
            // because the quoted chunk may contain that text itself; an error without the prefix
            // is returned whole.
            const size_t prefix = error.find("]:");
            if (prefix != std::string::npos)
                error = error.substr(error.find(": ", prefix) + 2);
        }
        lua_settop(L, top);
        return error;
    }

    lua_State* L = nullptr;
};

TEST_F(LuaInterfaceTest, BadReferencesRaiseTheirErrors)
{
    start();
    // An animator is registered in the dataset but is not a visible object, so 'host.spin'
    // resolves and then fails the last check in the table.
    host->registerObjects(tarvoui::createAnimator("FrameAnimation", "spin"));
    const struct {
        const char* code;
        std::string error;
    } cases[] = {
        {"kudrel.createMoreGamesScreen()",
         "kudrel.createMoreGamesScreen(): function can only be called with one object table/string argument"},
        {"kudrel.createMoreGamesScreen(5)",
         "C++ interface: Unable to convert number to BaseObject instance at stack index 1. Objects should be referenced as strings or object tables"},
        {"kudrel.createMoreGamesScreen(nil)",
         "C++ interface: Unable to convert nil to BaseObject instance at stack index 1. Objects should be referenced as strings or object tables"},
        {"kudrel.createMoreGamesScreen('root')", "Unable to get object 'root', full object name must be provided."},
        {"kudrel.createMoreGamesScreen({})",
         "C++ interface: Unable to convert table to BaseObject instance at stack index 1. The provided object table is invalid."},
        {"kudrel.createMoreGamesScreen({__name = true})",
         "C++ interface: Unable to convert table to BaseObject instance at stack index 1. The provided object table is invalid."},
        // A reference's name is read raw, as the engine reads it: no metamethod supplies it.
        {"kudrel.createMoreGamesScreen(setmetatable({}, {__index = {__name = 'host.root'}}))",
         "C++ interface: Unable to convert table to BaseObject instance at stack index 1. The provided object table is invalid."},
        {"kudrel.createMoreGamesScreen('nosuch.root')", "Unable to get object 'nosuch.root', "},
        {"kudrel.createMoreGamesScreen('host.nothing')", "Animator doesn't exist: 'nothing' in dataset 'host'"},
        {"kudrel.createMoreGamesScreen('host.spin')", "kudrel.createMoreGamesScreen(): the parent must be a visible object"},
    };
    for (const auto& c : cases) {
        const std::string error = run(c.code);
        // Looks for the expected text anywhere in the message, so a row may give just its
        // beginning, as the one for 'nosuch.root' does.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
        EXPECT_EQ(moreGamesScreen, nullptr) << c.code;
    }
}

TEST_F(LuaInterfaceTest, ScriptsMakeShowAndRemoveTheScreen)
{
    start();
    // Names the parent through a table and passes an extra argument, which is accepted; the second
    // creation below uses the plain string form.
    EXPECT_EQ(run("kudrel.createMoreGamesScreen({__name = 'host.root'}, 'ignored')"), "");
    ASSERT_NE(moreGamesScreen, nullptr);
    EXPECT_EQ(moreGamesScreen->getParent(), root);
    EXPECT_EQ(run("kudrel.showMoreGamesScreen()"), "");
    EXPECT_EQ(run("kudrel.destroyMoreGamesScreen()"), "");
    EXPECT_EQ(moreGamesScreen, nullptr);
    // Shows that a new screen can be made after a scripted removal. It is left standing, and the
    // fixture's TearDown destroys it.
    EXPECT_EQ(run("kudrel.createMoreGamesScreen('host.root')"), "");
    EXPECT_NE(moreGamesScreen, nullptr);
}

TEST_F(LuaInterfaceTest, TheRateLinkIsAStringAndRegisteringAgainMakesANewTable)
{
    // This test never starts the library, so the rating link depends on nothing but this empty
    // record.
    kudrel::currentGame = kudrel::GameInfo();
    EXPECT_EQ(run("assert(kudrel.getRateLink() == '')"), "");
    // Keeps the first table in a global; Lua compares tables by identity, so the inequality below
    // proves that a new one was made.
    EXPECT_EQ(run("first = kudrel"), "");
    kudrel::registerLuaInterface(L);
    EXPECT_EQ(run("assert(first ~= kudrel and type(kudrel.rateApp) == 'function')"), "");
    // run restores the height it found, so anything left on the stack would have come from
    // registerLuaInterface.
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
