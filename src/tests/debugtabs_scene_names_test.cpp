// The names the Scene tab lists: registered by the active scene's own script run, each once, and
// forgotten when the scene resets or changes, after which the scene's script names them again.

#include <vorn/HiddenObject.h>
#include <vorn/testing/debugscenetesting.h>

using namespace vorn::testing;

namespace {

using Names = yarray<ystr>;

TEST_F(SceneTabTest, TheRegisteredListsHoldTheActiveScenesNamesOnce)
{
    DebugTab_Scene& scene = tab();
    switchTo("debugtab.pantry");
    EXPECT_EQ(scene.registeredVars, Names({"pantry_door", "lamp_oil", "no_such_variable"}));
    EXPECT_EQ(scene.registeredItems, Names({"lamp", "gem", "no_such_item"}));

    // Named outside the scene script's run: nothing.
    LuaInterface::execute(luaState, sceneTablePath("debugtab", "pantry") + ".registerLate()", "", "");
    auto* hidden = new HiddenObject("hidden", vtypes::Rectangle(0, 0, 1, 1));
    hidden->setItem("rope");
    delete hidden;
    EXPECT_EQ(scene.registeredVars, Names({"pantry_door", "lamp_oil", "no_such_variable"}));
    EXPECT_EQ(scene.registeredItems, Names({"lamp", "gem", "no_such_item"}));

    // A reset forgets the names and the script names them again.
    scene.registeredVars.push_back("stale");
    scene.registeredItems.push_back("stale");
    activeScene->reset();
    EXPECT_EQ(scene.registeredVars, Names({"pantry_door", "lamp_oil", "no_such_variable"}));
    EXPECT_EQ(scene.registeredItems, Names({"lamp", "gem", "no_such_item"}));

    // A change shows the new scene's names only, the item named by its activation hook too.
    switchTo("debugtab.cellar");
    EXPECT_EQ(scene.registeredVars, Names({"cellar_depth"}));
    EXPECT_EQ(scene.registeredItems, Names({"rope"}));

    // A hidden object given its item while the scene's script runs names it.
    activeScene->runScript("object.create('HiddenObject', 'found', nil, {item = 'lamp'})", true);
    EXPECT_EQ(scene.registeredItems, Names({"rope", "lamp"}));
}

} // namespace
