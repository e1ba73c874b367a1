// The developer overlay on the booted test game in debug mode: the frame-rate counter and the time warp,
// the status line in the window title, the panel and its tabs through F1, Tab and the tab buttons, the
// debug keys, Ctrl-click editing of action-map centres, the debug cursors, and "cfg/vars.local".

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tarvoui/editbox.h>
#include <tarvoui/event.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/togglebutton.h>
#include <unistd.h>
#include <vorn/core/ActionMap.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <vorn/debug/DebugTab.h>
#include <vorn/debug/DebugUIConsole.h>
#include <vorn/objects/ActionMapObject.h>
#include <vorn/testing/actionmaptesting.h>
#include <vorn/testing/debugtesting.h>
#include <vorn/testing/scenetesting.h>
#include <yktypes/testing/tempdir.h>

namespace {

using namespace vorn;
using namespace vorn::testing;
using Lines = std::vector<std::string>;

// Fixture for the overlay on a game booted in debug mode. Tests press keys or call the overlay
// directly, then read the effect from three places: the "DebugUI" lines of the captured log, the
// draw calls kept by the recording render system, and Lua variables filled by hooks the test
// installs with run().
class OverlayTest : public SceneTest {
protected:
    std::function<void()> configure() override
    {
        return [] { cfgMap()["debug_mode"] = "1"; };
    }
    void TearDown() override
    {
        // F2 flips this flag, which belongs to the tarvoui library and not to the fixture, so a
        // test that ended with it on would hand it to the next one.
        tarvoui::debugDrawEnabled = false;
        SceneTest::TearDown();
    }
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }
    // The overlay's lines in the log.
    Lines overlayLines()
    {
        Lines out;
        for (const auto& line : log.lines())
            if (line.tag == "DebugUI")
                out.push_back(line.message);
        return out;
    }
    // The text draws of one overlay draw, all or those of one colour (the bold text's shadow is black;
    // white text is drawn untinted).
    std::vector<recording::Call> overlayTextDraws(const char* color = nullptr)
    {
        // Earlier calls are dropped and the overlay is drawn by hand, so the result holds this one
        // draw and nothing of the frames before it.
        renderSystem->calls.clear();
        overlay().draw();
        std::vector<recording::Call> out;
        for (const recording::Call& call : renderSystem->calls) {
            const bool tinted = call.name == "renderTexturedTinted";
            if (!tinted && call.name != "renderTextured")
                continue;
            // An untinted draw carries no colour of its own to compare, so it counts as opaque
            // white; asking for "FFFFFFFF" therefore finds white text in either form.
            const ystr drawn = tinted ? call.color.hex() : ystr("FFFFFFFF");
            if (!color || drawn == color)
                out.push_back(call);
        }
        return out;
    }
    // The smallest x and y over the vertices of the draws.
    static vtypes::Vector2 topLeft(const std::vector<recording::Call>& calls)
    {
        // Starts far beyond the screen so that the first vertex replaces it. With no draws the
        // corner stays at 1e9, which is why callers check first that the list is not empty.
        vtypes::Vector2 corner(1e9f, 1e9f);
        for (const recording::Call& call : calls)
            for (const tarvo::TexturedVertex& vertex : call.textured) {
                corner.x = std::min(corner.x, vertex.x);
                corner.y = std::min(corner.y, vertex.y);
            }
        return corner;
    }
    // The frame time the active scene's OnUpdate saw in the next frame of dt.
    double sceneDtOfFrame(float dt)
    {
        yarray<ystr> values;
        // Both chunks run under the active scene's full name, so the second can read the seenDt
        // that the hook stored during the frame. This replaces the scene's own OnUpdate and needs
        // an active scene.
        LuaInterface::executeWithResults("OnUpdate = function(dt) seenDt = dt end", activeScene()->getFullName(),
                                         values, "");
        frames(1, dt);
        values.clear();
        LuaInterface::executeWithResults("return seenDt", activeScene()->getFullName(), values, "");
        // A chunk that gives back no result yields -1, a frame time that no step expects, so the
        // comparison in the test fails instead of reading past the end.
        return values.empty() ? -1.0 : std::atof(values[0].c_str());
    }
    void clickButtonOf(DebugTab& tab)
    {
        // Runs the button's click handler directly instead of moving the mouse, so the result does
        // not depend on where the button lies or how the panel is scaled.
        tarvoui::EventInfo info(static_cast<tarvoui::Object*>(tab.button));
        tab.button->getEvent(tarvoui::Event::Click)->execute(&info);
    }
};

TEST_F(OverlayTest, TheCounterDrawsOnlyWhenConfiguredInYellowTwoUnitsIn)
{
    EXPECT_TRUE(overlayTextDraws().empty());
    // Just "1" turns the counter on; the word "true" must leave it off.
    cfgMap()["fps_counter"] = "true";
    EXPECT_TRUE(overlayTextDraws().empty());

    cfgMap()["fps_counter"] = "1";
    // Asking for the yellow draws leaves out the black shadow of the bold text, which would
    // otherwise shift the measured corner.
    const std::vector<recording::Call> draws = overlayTextDraws("FFCC00FF");
    ASSERT_FALSE(draws.empty());
    const vtypes::Vector2 corner = topLeft(draws);
    // The text starts two units in, but a glyph's quad may begin a little further on, so the
    // corner is held to a range and not to an exact value.
    EXPECT_GE(corner.x, 2.0f);
    EXPECT_LT(corner.x, 8.0f);
    EXPECT_GE(corner.y, 2.0f);
    EXPECT_LT(corner.y, 26.0f);
    cfgMap().erase("fps_counter");
}

TEST_F(OverlayTest, SpaceRunsTheFrameFiveTimesFasterAndWithCtrlFiveTimesSlower)
{
    switchTo("ch1.room1");
    struct Step {
        const char* what;
        std::vector<std::pair<bool, int>> keys;  // down?, key
        double dt;
        const char* marker;  // "" for none
    };
    // The steps build on each other, as a key stays down until a later step lifts it. With frames
    // of 0.01, Space gives 0.01 * 5 = 0.05 and Ctrl with Space 0.01 / 5 = 0.002. Lifting Ctrl
    // while Space is still held must go back to 0.05, not to the plain 0.01.
    const Step steps[] = {
        {"plain", {}, 0.01, ""},
        {"Space", {{true, KeySpace}}, 0.05, ">>"},
        {"Ctrl and Space", {{true, KeyControl}}, 0.002, "<<"},
        {"Ctrl released", {{false, KeyControl}}, 0.05, ">>"},
        {"Space released", {{false, KeySpace}}, 0.01, ""},
    };
    for (const Step& step : steps) {
        for (const auto& key : step.keys)
            key.first ? keyDown(key.second) : keyUp(key.second);
        EXPECT_NEAR(sceneDtOfFrame(0.01f), step.dt, 1e-6) << step.what;
        EXPECT_EQ(overlayTextDraws().empty(), std::string(step.marker).empty()) << step.what;
        const std::vector<recording::Call> white = overlayTextDraws("FFFFFFFF");
        EXPECT_EQ(white.empty(), std::string(step.marker).empty()) << step.what;
        // In the middle of the screen.
        if (!white.empty()) {
            // The left edge of centred text lies left of the middle, so the bound is 0.3 of the
            // width and not 0.5.
            EXPECT_GT(topLeft(white).x, 0.3f * ui()->getRootObject()->getWidth()) << step.what;
        }
    }
}

TEST_F(OverlayTest, SpaceStartsNoWarpOverThePanelButItsReleaseEndsOne)
{
    tap(KeyF1);
    ASSERT_TRUE(overlay().isPanelVisible());
    keyDown(KeySpace);
    EXPECT_FALSE(overlay().timeWarp);
    // Set by hand, since Space cannot start a warp while the panel is open. It stands for a warp
    // begun before the panel opened, which the release of the key must still end.
    overlay().timeWarp = true;
    keyUp(KeySpace);
    EXPECT_FALSE(overlay().timeWarp);
    tap(KeyF1);
}

TEST_F(OverlayTest, LosingTheFocusClearsTheModifiersAndTheWarp)
{
    for (int key : {KeyShift, KeyControl, KeyAlt, KeySpace})
        keyDown(key);
    // The four flags must all be up here, or the check after the focus loss would pass without
    // proving that anything was cleared.
    EXPECT_TRUE(overlay().shiftDown && overlay().ctrlDown && overlay().altDown && overlay().timeWarp);
    tarvo::window->dispatchFocusChange(false);
    frames(1);
    EXPECT_FALSE(overlay().shiftDown || overlay().ctrlDown || overlay().altDown || overlay().timeWarp);
    tarvo::window->dispatchFocusChange(true);
}

TEST_F(OverlayTest, TheTitleShowsSceneColourCursorLockAndPause)
{
    switchTo("ch1.room1");
    tarvo::window->setTitle("Game");
    DebugUI::statusPrefix() = "";
    struct Case {
        const char* what;
        const char* mapOptions;  // "" for no action map under the cursor
        const char* title;
    };
    // The cursor is at 512 x 384 in each case. A map of 1024 x 1024 has a region there and adds
    // its colour to the title; one of 100 x 100 does not reach that far, so the colour is left out
    // just as with no map.
    const Case cases[] = {
        {"over a region", "{w = 1024, h = 1024}", "Game: ch1.room1 FF0000 [ 512 x 384 ] - SCENE LOCKED - PAUSED"},
        {"beside the map", "{w = 100, h = 100}", "Game: ch1.room1 [ 512 x 384 ] - SCENE LOCKED - PAUSED"},
        {"no map", "", "Game: ch1.room1 [ 512 x 384 ] - SCENE LOCKED - PAUSED"},
    };
    for (const Case& c : cases) {
        // Removes the map of the case before, so that it cannot lie under the cursor in this one.
        run("if amp then amp:destroy() amp = nil end");
        if (*c.mapOptions)
            run(std::string("amp = scene.ActionMap('doors', ") + c.mapOptions + ")");
        session().sceneLocked = true;
        session().paused = true;
        moveMouse(512, 384);
        // With the timer at zero the next frame rewrites the title; otherwise the check could read
        // the text of an earlier update.
        DebugUI::statusTimer() = 0.0f;
        frames(1);
        EXPECT_EQ(tarvo::window->getTitle(), c.title) << c.what;
        session().sceneLocked = false;
        session().paused = false;
    }
    // Both session flags are down again and the last case had no map, so the title shrinks to the
    // scene and the cursor position.
    DebugUI::statusTimer() = 0.0f;
    frames(1);
    EXPECT_EQ(tarvo::window->getTitle(), "Game: ch1.room1 [ 512 x 384 ]");
}

// The overlay's panel and console lie over the game's objects whatever their z-order, over a box and the
// error screen, and under the cursor. Every z-order stays as it was set.
TEST_F(OverlayTest, ThePanelAndTheConsoleLieOverABoxAndTheErrorScreen)
{
    // 2147483647 is the largest 32-bit int. By z-order alone this box would lie above the panel at
    // 10000, so the test shows that the overlay's place does not come from comparing the numbers.
    run("screen = object.create('ImageBox', 'test_screen', 'ui.root', {w = 1024, h = 768}) "
        "object.setProperty(screen, 'zorder', 2147483647) "
        "ui.messageBox{text = 'hello'}");
    frames(1);
    tap(KeyF1);
    ASSERT_TRUE(overlay().isPanelVisible());
    // Opened directly, because Tab would close the panel instead of opening the console beside it.
    overlay().console->openConsole();
    frames(1);
    ui()->showError("broken");
    moveMouse(512, 384);
    frames(1);
    tarvoui::Object* screen = uiObject("test_screen");
    tarvoui::Object* box = ui()->getMessageBoxRoot();
    tarvoui::Object* error = uiObject("vorn_ui_error_bg");
    tarvoui::Object* panel = uiObject("debugui_root");
    tarvoui::Object* console = uiObject("vorn_debug_console");
    ASSERT_TRUE(screen && box && error && panel && console);
    // The place in the root's child list stands for the drawing order: a higher index lies further
    // on top.
    const auto& children = ui()->getRootObject()->childObjects;
    const auto at = [&](tarvoui::Object* child) { return children.indexOf(child); };
    EXPECT_LT(at(screen), at(box));
    EXPECT_LT(at(box), at(error));
    EXPECT_LT(at(error), at(panel));
    EXPECT_LT(at(error), at(console));
    tarvoui::Object* last = children[int(children.size()) - 1];
    // A find result of 0 means that the name begins with "vorn_cursor", whatever follows it.
    EXPECT_EQ(last->getName().find("vorn_cursor"), 0u) << last->getName();
    EXPECT_EQ(screen->getZOrder(), 2147483647);
    EXPECT_EQ(box->getZOrder(), 1000);
    EXPECT_EQ(error->getZOrder(), 5000);
    EXPECT_EQ(panel->getZOrder(), 10000);
    EXPECT_EQ(console->getZOrder(), 10000);
    EXPECT_EQ(last->getZOrder(), 100000);
    ui()->onErrorContinueClicked(nullptr);
    ui()->clearMessageBoxes();
}

TEST_F(OverlayTest, F1OpensTheSceneTabFirstAndThenTheTabLastShown)
{
    EXPECT_FALSE(overlay().isPanelVisible());
    tap(KeyF1);
    ASSERT_TRUE(overlay().isPanelVisible());
    tarvoui::Object* panel = uiObject("debugui_root");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParent(), ui()->getRootObject());
    EXPECT_EQ(panel->getZOrder(), 10000);
    EXPECT_NE(uiObject("debugui_line"), nullptr);
    std::vector<float> xs;
    for (DebugTab* tab : overlay().tabs) {
        ASSERT_NE(tab->button, nullptr) << tab->name;
        xs.push_back(tab->button->getX());
    }
    // The buttons stand 110 units apart from x = 5: 5, 115, 225 and so on. A tab added or moved
    // changes this list.
    EXPECT_EQ(xs, (std::vector<float>{5, 115, 225, 335, 445}));
    EXPECT_TRUE(overlay().tabs[1]->isActive());
    EXPECT_EQ(overlay().getCursorName(), "vorn_debug_cursor");

    DebugTab& texture = *overlay().tabs[2];
    clickButtonOf(texture);
    EXPECT_TRUE(texture.isActive());
    EXPECT_FALSE(overlay().tabs[1]->isActive());
    tap(KeyF1);
    EXPECT_FALSE(overlay().isPanelVisible());
    // Closing destroys the panel's objects instead of hiding them, so the panel pointer taken
    // above must not be used from here on.
    EXPECT_EQ(uiObject("debugui_root"), nullptr);
    EXPECT_EQ(overlay().getCursorName(), "");
    tap(KeyF1);
    // The panel has been built anew, yet it shows the texture tab: the choice is kept outside the
    // panel's objects.
    EXPECT_TRUE(texture.isActive());
    EXPECT_FALSE(overlay().tabs[1]->isActive());
    tap(KeyF1);
}

TEST_F(OverlayTest, ThePanelFitsTheRootAtThePanelScale)
{
    tap(KeyF1);
    tarvoui::Object* panel = uiObject("debugui_root");
    ASSERT_NE(panel, nullptr);
    const vtypes::Vector2 scale = DebugTab::getPanelScale();
    EXPECT_FLOAT_EQ(panel->getScale().x, scale.x);
    // The width is divided by the scale so that the scaled panel covers the root exactly. At a
    // scale of 2.25, a root 900 units wide needs a panel of 400.
    EXPECT_FLOAT_EQ(panel->getWidth(), ui()->getRootObject()->getWidth() / scale.x);
    EXPECT_FLOAT_EQ(panel->getHeight(), ui()->getRootObject()->getHeight() / scale.y);
    EXPECT_FLOAT_EQ(uiObject("debugui_line")->getWidth(), panel->getWidth());

    // A smaller root scale makes a larger panel scale; the active tab is rebuilt at the new size.
    ui()->getRootObject()->setScale(0.5f, 0.5f);
    DebugTab& scene = *overlay().tabs[1];
    frames(1);
    // Read through the pointer taken before the change, so the panel must be resized in place and
    // not replaced by a new object.
    EXPECT_FLOAT_EQ(panel->getScale().x, 2.25f);
    EXPECT_FLOAT_EQ(panel->getWidth(), ui()->getRootObject()->getWidth() / 2.25f);
    EXPECT_TRUE(scene.isActive());
    EXPECT_NE(scene.contentRoot, nullptr);
    ui()->getRootObject()->setScale(1.0f, 1.0f);
    tap(KeyF1);
}

TEST_F(OverlayTest, TheSecondButtonOverThePanelReachesNeitherGameNorScene)
{
    run("presses = {} ui.OnAltPointerPressed = function(b) table.insert(presses, 'down' .. b) end "
        "ui.OnAltPointerReleased = function(b) table.insert(presses, 'up' .. b) end");
    tap(KeyF1);
    moveMouse(300, 300);
    mouse(tarvo::MouseEvent::Down, 300, 300, 2);
    mouse(tarvo::MouseEvent::Up, 300, 300, 2);
    EXPECT_EQ(lua("table.concat(presses, ',')"), "");
    // The same clicks with the panel closed do arrive, which proves that the hooks work and that
    // the empty result above was the panel's doing.
    tap(KeyF1);
    mouse(tarvo::MouseEvent::Down, 300, 300, 2);
    mouse(tarvo::MouseEvent::Up, 300, 300, 2);
    EXPECT_EQ(lua("table.concat(presses, ',')"), "down2,up2");
}

TEST_F(OverlayTest, TabClosesThePanelWithoutOpeningTheConsole)
{
    tap(KeyF1);
    ASSERT_TRUE(overlay().isPanelVisible());
    tap(KeyTab);
    EXPECT_FALSE(overlay().isPanelVisible());
    // One press must not do both: a Tab that closes the panel is used up and does not go on to
    // open the console.
    EXPECT_EQ(uiObject("vorn_debug_console"), nullptr);
}

TEST_F(OverlayTest, TheOpenConsoleTakesTheKeysAndF1ClosesItForThePanel)
{
    run("keys = {} ui.OnKeyUp = function(k) table.insert(keys, k) end");
    tap(KeyTab);
    ASSERT_NE(uiObject("vorn_debug_console"), nullptr);
    frames(30);  // the console has dropped in
    keyDown(KeySpace);
    EXPECT_FALSE(overlay().timeWarp);
    keyUp(KeySpace);
    // Letters go to the console; Left and the pass-through keys go their way.
    for (int key : {65, 37, 13, 39})
        tap(key);
    // 65 is missing since the console took it, while 37, 13 and 39 reached the game's hook in the
    // order they were tapped.
    EXPECT_EQ(lua("table.concat(keys, ',')"), "37,13,39");

    tap(KeyF1);
    EXPECT_TRUE(overlay().isPanelVisible());
    // The "destructor" child marks a console on its way out. It is still in the tree while it
    // leaves, so for a while the new panel and the old console exist together.
    EXPECT_NE(uiObject("vorn_debug_console/destructor"), nullptr);
    frames(30);  // the console has gone
    EXPECT_EQ(uiObject("vorn_debug_console"), nullptr);
    tap(KeyF1);
    EXPECT_FALSE(overlay().isPanelVisible());
}

TEST_F(OverlayTest, TabDuringTheConsolesOpeningDoesNotCloseIt)
{
    tap(KeyTab);
    // No frame has run since the first Tab, so the console is still opening and must ignore this
    // press. After thirty frames the same key closes it.
    tap(KeyTab);
    EXPECT_NE(uiObject("vorn_debug_console"), nullptr);
    EXPECT_EQ(uiObject("vorn_debug_console/destructor"), nullptr);
    frames(30);
    tap(KeyTab);
    EXPECT_NE(uiObject("vorn_debug_console/destructor"), nullptr);
    frames(30);
    EXPECT_EQ(uiObject("vorn_debug_console"), nullptr);
}

TEST_F(OverlayTest, F1AndTabNeverReachTheGameWhileOtherKeysDo)
{
    run("keys = {} ui.OnKeyUp = function(k) table.insert(keys, k) end");
    // F1 opens the panel, Tab closes it.
    for (int key : {int(KeyF1), int(KeyTab), int(KeyF2), int(KeyF2), 65, 300, 1117, 5000})
        tap(key);
    // F2 (113) is acted on by the overlay and still reaches the game, unlike F1 and Tab. It is
    // tapped twice so that the debug drawing ends switched off. Codes above 255 pass through
    // unchanged.
    EXPECT_EQ(lua("table.concat(keys, ',')"), "113,113,65,300,1117,5000");
    EXPECT_FALSE(tarvoui::debugDrawEnabled);
}

TEST_F(OverlayTest, F2AndF5SwitchTheDebugDrawings)
{
    tap(KeyF2);
    EXPECT_TRUE(tarvoui::debugDrawEnabled);
    tap(KeyF5);
    EXPECT_TRUE(actionMapDebugEnabled());
    tap(KeyF2);
    tap(KeyF5);
    EXPECT_FALSE(tarvoui::debugDrawEnabled);
    EXPECT_FALSE(actionMapDebugEnabled());
}

TEST_F(OverlayTest, F6AndF8WithoutASceneLogAndGoOn)
{
    // The test depends on no scene having been entered: both keys must then log a line instead of
    // using a null scene.
    ASSERT_EQ(activeScene(), nullptr);
    tap(KeyF6);
    tap(KeyF8);
    EXPECT_EQ(overlayLines(), (Lines{"Active Scene: (none)", "No active scene to reset."}));
    EXPECT_FALSE(ui()->isErrorShown());
}

TEST_F(OverlayTest, F6PrintsTheSceneThroughDebugPrintWithItsNameAsALiteral)
{
    switchTo("ch1.room1");
    tap(KeyF6);
    EXPECT_EQ(overlayLines(), (Lines{"Active Scene: ch1.room1"}));

    run("printed = {} ui.debugPrint = function(text) table.insert(printed, text) end");
    Scene* room = activeScene();
    // The name holds both kinds of quote and ends in a backslash. Pasted raw into a Lua string it
    // would end the literal early or swallow the closing quote, so the text reaches the hook
    // intact only if the name is escaped.
    Scene quoted(room->getChapter(), "it's \"x\"\\", "");
    activeScene() = &quoted;
    tap(KeyF6);
    // The quoted scene lives on this function's stack, so the real scene must be back in place
    // before the function returns.
    activeScene() = room;
    EXPECT_EQ(lua("printed[1]"), "Active Scene: [c:FFCC00]ch1.it's \"x\"\\[/c]");
    EXPECT_FALSE(ui()->isErrorShown());
    run("ui.debugPrint = nil");
}

TEST_F(OverlayTest, F8ResetsTheActiveScene)
{
    switchTo("ch1.room1");
    recordUiHooks({"OnSceneResetting", "OnSceneReset"});
    // Entering the room has already activated it. Clearing the trace here makes the OnActivate
    // found below the one caused by the reset.
    clearTrace();
    tap(KeyF8);
    frames(2);
    const std::vector<std::string> calls = trace();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "room1.OnActivate()"), calls.end());
}

TEST_F(OverlayTest, CtrlCWithoutAWindowSystemLogsThatTheClipboardIsMissing)
{
    keyDown(KeyControl);
    tap(KeyC);
    keyUp(KeyControl);
    tap(KeyC);  // without Ctrl: nothing
    // Exactly one line is expected, so the second C, tapped without Ctrl, must not have tried to
    // copy.
    EXPECT_EQ(overlayLines(), (Lines{"Unable to copy action map color to system clipboard, clipboard not supported on "
                                     "this platform."}));
}

TEST_F(OverlayTest, QQuitsInDeveloperModeUnlessAnEditBoxHasTheFocus)
{
    struct Case {
        const char* what;
        bool developer;
        bool typing;
    };
    // The last case stops the loop for good.
    const Case cases[] = {
        {"player", false, false},
        {"developer typing", true, true},
        {"developer", true, false},
    };
    auto* box = new tarvoui::EditBox("debugui_test_edit", vtypes::Rectangle(0, 0, 50, 20));
    ui()->getRootObject()->attachAndRegisterChild(box);
    for (const Case& c : cases) {
        // Checked at the start of each case, this also proves that Q did not quit in the case
        // before.
        ASSERT_TRUE(window->isRunning()) << c.what;
        cfgMap()["developer_mode"] = c.developer ? "1" : "0";
        if (c.typing)
            box->setFocused(true);
        tap(KeyQ);
        // Takes the focus away from the edit box again, so that the last case is not held back by
        // the typing of the one before.
        uiChapter().removeFocus();
    }
    EXPECT_FALSE(window->isRunning());
    cfgMap()["developer_mode"] = "0";
    uiChapter().destroyObjects(box);
}

TEST_F(OverlayTest, TheDebugCursorFollowsAltTheIdiomThePanelAndTheErrorScreen)
{
    struct Case {
        const char* what;
        const char* target;
        bool alt;
        bool panel;
        bool error;
        const char* cursor;
    };
    // Alt gives the multitouch cursor on pc and tablet alike, while the arrow for the panel or the
    // error screen appears on pc but not on tablet or mobile, where the name stays empty.
    const Case cases[] = {
        {"pc", "pc", false, false, false, ""},
        {"pc, Alt", "pc", true, false, false, "vorn_debug_multitouch_cursor"},
        {"pc, panel", "pc", false, true, false, "vorn_debug_cursor"},
        {"pc, error screen", "pc", false, false, true, "vorn_debug_cursor"},
        {"tablet, panel", "tablet", false, true, false, ""},
        {"tablet, Alt", "tablet", true, false, false, "vorn_debug_multitouch_cursor"},
        {"mobile, error screen", "mobile", false, false, true, ""},
    };
    for (const Case& c : cases) {
        cfgMap()["target"] = c.target;
        frames(1);  // the idiom is decided once a frame
        overlay().altDown = c.alt;
        if (c.panel)
            tap(KeyF1);
        if (c.error)
            ui()->showError("broken");
        EXPECT_EQ(overlay().getCursorName(), c.cursor) << c.what;
        // F1 toggles, so the second tap closes the panel and the next case starts without it.
        if (c.panel)
            tap(KeyF1);
        if (c.error)
            ui()->onErrorContinueClicked(nullptr);
        overlay().altDown = false;
    }
    cfgMap()["target"] = "pc";
}

TEST_F(OverlayTest, TheArrowCursorIsALineStripScaledToTheRoot)
{
    auto* holder = new tarvoui::Container("debugui_test_holder", vtypes::Rectangle(0, 0, 1, 1));
    ui()->getRootObject()->attachAndRegisterChild(holder);
    overlay().createCursor("vorn_debug_cursor", holder);
    overlay().createCursor("something else", holder);
    // Two cursors were asked for but one child exists: an unknown name creates nothing and raises
    // no error.
    ASSERT_EQ(holder->childObjects.size(), 1u);
    tarvoui::Object* arrow = holder->childObjects[0];
    EXPECT_EQ(arrow->getClassName(), "LineObject");
    EXPECT_EQ(arrow->getName().substr(0, 5), "debug");
    EXPECT_EQ(arrow->getDataset(), ui()->getDataset());
    // The strip is scaled by 4 % of the root's width on both axes, which keeps the arrow's
    // proportions on a root that is not square. A root 1000 units wide gives 40.
    const float side = 0.04f * ui()->getRootObject()->getWidth();
    EXPECT_FLOAT_EQ(arrow->getScale().x, side);
    EXPECT_FLOAT_EQ(arrow->getScale().y, side);
    uiChapter().destroyObjects(holder);
}

// ---- Ctrl-click ----

class CtrlClickTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        // A 10 x 10 map, stretched over an object of 200 x 200: one red region over the whole map.
        AmpFile file;
        file.width = 10, file.height = 10;
        file.regions.push_back(filledRegion(0xFF0000, 0, 0, 9, 9));
        // The map is a resource of the temporary folder.
        file.write(folder.path + "/stretched.amp");
        // The map's path is relative, so loading and saving find the file only while this object
        // keeps the temporary folder as the working directory.
        inFolder.reset(new yktypes::testing::WorkingDir(folder.path));
        map = new ActionMap(path);
        object = new ActionMapObject("debugui_test_map", vtypes::Rectangle(0, 0, 200, 200));
        object->setActionMap(map);
        ui()->getRootObject()->attachAndRegisterChild(object);
    }
    void TearDown() override
    {
        // The object points at the map, so it goes first and the map is deleted after it. The
        // working directory is then left before the temporary folder itself is removed.
        uiChapter().destroyObjects(object);
        delete map;
        inFolder.reset();
        OverlayTest::TearDown();
    }
    // The centre of the red region as the file now holds it.
    std::pair<int, int> savedCentre()
    {
        // A fresh map loaded from disk shows what was really saved; the fixture's own map would
        // show the new centre even if nothing had been written.
        ActionMap reread(path);
        reread.load();
        for (const ActionMap::Region& region : reread.getRegions())
            return {region.centerX, region.centerY};
        // No region in the file gives (-1, -1), which is no pixel of the map and so matches no
        // expected centre.
        return {-1, -1};
    }
    bool releaseAt(float x, float y)
    {
        tarvoui::setCursorPosition(vtypes::Vector2(x, y));
        // Asks the overlay directly. True means that the release goes on to the game, false that
        // the overlay has used it up.
        return overlay().onPointerReleased(1);
    }

    yktypes::testing::TempDir folder;
    std::unique_ptr<yktypes::testing::WorkingDir> inFolder;
    const std::string path = "stretched.amp";
    ActionMap* map = nullptr;
    ActionMapObject* object = nullptr;
};

TEST_F(CtrlClickTest, ACtrlClickMovesTheRegionCentreToTheClickInMapPixels)
{
    // Without Ctrl or without the action-map drawing the release goes on.
    EXPECT_TRUE(releaseAt(100, 50));
    actionMapDebugEnabled() = true;
    EXPECT_TRUE(releaseAt(100, 50));
    overlay().ctrlDown = true;
    EXPECT_FALSE(releaseAt(100, 50));
    // The object shows 10 map pixels over 200 units, so one pixel covers 20. The click at (100,
    // 50) gives 100 / 20 = 5 and 50 / 20 = 2.5, cut down to 2.
    EXPECT_EQ(savedCentre(), std::make_pair(5, 2));
    EXPECT_FALSE(releaseAt(199, 199));
    // 199 / 20 = 9.95 is cut to 9, the last pixel of the map. Rounding up would give 10, outside
    // it.
    EXPECT_EQ(savedCentre(), std::make_pair(9, 9));
    // Outside every region the release goes on.
    EXPECT_TRUE(releaseAt(300, 300));
    overlay().ctrlDown = false;
}

TEST_F(CtrlClickTest, AFailingSaveIsLoggedAndTheReleaseIsUsedUp)
{
    actionMapDebugEnabled() = true;
    overlay().ctrlDown = true;
    // Loaded now, while the file is still there, so that the click finds its region in memory and
    // only the saving can fail.
    map->load();
    // A folder of the map's name, not empty, takes its place: the file cannot be written back.
    std::remove(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    std::ofstream(path + "/keep") << "x";
    // The release is used up although the save failed: the click was meant for the map and must
    // not also act on the game.
    EXPECT_FALSE(releaseAt(100, 50));
    const Lines lines = overlayLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("stretched"), std::string::npos) << lines[0];
    overlay().ctrlDown = false;
}

} // namespace

// "cfg/vars.local", the developer's local variable overrides: applied at UI initialisation in debug mode
// only, junk lines in it skipped and a file with a line no variable can take refused whole; and the
// overlay leaves input alone outside debug mode.

namespace {

using namespace vorn::testing;

// The test game in a folder of its own, with its data and configuration linked in and a
// "cfg/vars.local" beside them.
class VarsLocalTest : public EngineTest {
protected:
    // Builds the folder and boots the game in it. The order matters: the files must be in place
    // before the working directory changes, and the configuration loaded before the debug mode is
    // set. An ASSERT that fails here ends this function but not the calling test.
    void startWith(const std::string& varsLocal, bool debug)
    {
        const std::string game = fixturePath("game");
        ASSERT_EQ(symlink((game + "/data").c_str(), (gameFolder.path + "/data").c_str()), 0);
        // A real folder with linked files in it, not a link to the fixture's own cfg, so that
        // writing vars.local does not touch the shared test game.
        ASSERT_EQ(mkdir((gameFolder.path + "/cfg").c_str(), 0700), 0);
        for (const char* name : {"vorn.cfg", "vorn.cfg.local", "achievements.cfg"})
            ASSERT_EQ(symlink((game + "/cfg/" + name).c_str(), (gameFolder.path + "/cfg/" + name).c_str()), 0);
        // Binary mode writes the bytes as given, including zero bytes and bytes that are not valid
        // text. An empty argument creates no file at all.
        if (!varsLocal.empty())
            std::ofstream(gameFolder.path + "/cfg/vars.local", std::ios::binary) << varsLocal;
        folder.reset(new yktypes::testing::WorkingDir(gameFolder.path));
        ASSERT_TRUE(loadCfg(true));
        // After loadCfg, so that a value from the files cannot replace it, and before systemInit,
        // which needs to know the mode when it decides about the overrides.
        cfgMap()["debug_mode"] = debug ? "1" : "0";
        systemInit();
        started = true;
    }
    std::string valueOf(const char* name)
    {
        try {
            return globalVariables().getVariable(name).getValue();
        } catch (const yktypes::exception&) {
            // An unknown variable throws; turning that into a plain text lets a test compare "not
            // set" like any other value.
            return "(none)";
        }
    }
    // The line reached the log under "vorn" through the console's listener, which is in place from the
    // start of a debug run on.
    bool reachedConsole(const std::string& text)
    {
        for (const ystr& line : overlay().console->getPendingLines())
            if (line == "[vorn] " + text)
                return true;
        return false;
    }
    bool logged(const std::string& text)
    {
        for (const auto& line : log.lines())
            if (line.tag == "vorn" && line.message == text)
                return true;
        // A line may be in the captured log or, once the console's listener is in place, among the
        // console's pending lines, so both are searched before it counts as missing.
        return reachedConsole(text);
    }

    yktypes::testing::TempDir gameFolder;
};

TEST_F(VarsLocalTest, TheOverridesApplyInDebugModeAsChangesOfTheRunningGame)
{
    startWith("crc: ignore\nlocal_door: open\nlocal_count: 3\n", true);
    EXPECT_TRUE(reachedConsole("Loading local variable diff from cfg/vars.local"));
    EXPECT_EQ(valueOf("local_door"), "open");
    EXPECT_EQ(valueOf("local_count"), "3");
    EXPECT_FALSE(globalVariables().getVariable("local_door").isDefault());
}

TEST_F(VarsLocalTest, APlayersRunIgnoresTheOverridesAndTheKeys)
{
    startWith("local_door: open\n", false);
    EXPECT_FALSE(logged("Loading local variable diff from cfg/vars.local"));
    EXPECT_EQ(valueOf("local_door"), "(none)");

    // Input passes the overlay unchanged.
    DebugUI& debug = overlay();
    EXPECT_TRUE(debug.onKeyDown(KeySpace));
    EXPECT_FALSE(debug.timeWarp);
    EXPECT_TRUE(debug.onKeyUp(KeyF1));
    EXPECT_FALSE(debug.isPanelVisible());
    EXPECT_TRUE(debug.onPointerReleased(2));
    EXPECT_EQ(debug.getCursorName(), "");
    float dt = 0.5f;
    // The warp is forced on because the key cannot start it here. In debug mode it would turn 0.5
    // into 2.5 through the reference; outside debug mode dt must come back unchanged.
    debug.timeWarp = true;
    debug.update(dt);
    EXPECT_FLOAT_EQ(dt, 0.5f);
    debug.timeWarp = false;
}

TEST_F(VarsLocalTest, NothingIsLoggedWithoutTheFile)
{
    startWith("", true);
    EXPECT_FALSE(logged("Loading local variable diff from cfg/vars.local"));
}

TEST_F(VarsLocalTest, JunkLinesAreSkippedWithoutStoppingTheGame)
{
    // One line has no separator and one is made of bytes that are not valid UTF-8. The good line
    // after them must still apply, so reading has to go on past both.
    startWith("local_door: open\nno separator here\n\xff\xfe: \x80\nlocal_after: x\n", true);
    EXPECT_EQ(valueOf("local_door"), "open");
    EXPECT_EQ(valueOf("local_after"), "x");
    EXPECT_TRUE(ui()->isInitialized());
    frames(2);
}

TEST_F(VarsLocalTest, ALineNoVariableCanTakeRefusesTheWholeFileWithoutStoppingTheGame)
{
    static const char junk[] = "local_door: open\nlocal_bad: a\0b\nlocal_after: x\n";
    // The length is passed explicitly because the text holds a zero byte, at which a plain C
    // string would end. The -1 leaves out the array's own terminator.
    startWith(std::string(junk, sizeof(junk) - 1), true);
    // local_door stands before the bad line and is valid by itself, yet it is not set: nothing is
    // applied until the whole file has been accepted.
    EXPECT_EQ(valueOf("local_door"), "(none)");
    EXPECT_TRUE(ui()->isInitialized());
    frames(2);
}

} // namespace
