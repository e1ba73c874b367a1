// The script namespace ui: the idiom, the cursor position both ways and the pointer state, and the
// rule that every function needs the UI root, after its argument check.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tarvoui/container.h>
#include <tarvoui/tarvoui.h>
#include <vorn/engine/Engine.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/testing/luatesting.h>
#include <vorn/ui/UI.h>

using namespace vorn;

namespace {

using vorn::testing::EngineTest;
using vorn::testing::mouse;
using vorn::testing::ScriptCase;
using vorn::testing::ScriptTest;
using vorn::testing::scriptOutcome;
using vorn::testing::scriptResult;

// Runs scripts that call the ui functions and compares their answers with the state of the engine
// and the tarvoui framework. A table of single calls covers the state before a UI exists, where
// the answer is an error text. The fixture tests then install a UI class with a settable idiom,
// call start(), feed mouse events and move the root object, so the scripts see a known cursor and
// scale. The idiom is a static value shared by these tests, which is why it is reset on both sides
// of a test. A last fixture repeats two calls on a bare Lua state.
const char* const kNoUI = "Lua function needs to access the UI instance, but UI hasn't been initialised yet.";

// Before the UI exists: the argument check speaks first, then every function asks for the UI.
const ScriptCase kWithoutUI[] = {
    {"return ui.getUIIdiom()", kNoUI},
    {"ui.selectItem('key')", kNoUI},
    {"ui.selectItem('a', 'b')", "Error calling selectItem(string) with 2 arguments, function expects 1 arguments)"},
    {"ui.selectItem(5)", "Error calling selectItem(string), passed argument 1 as a number, expected string"},
    // nil passes every letter and is left to the function.
    {"ui.selectItem(nil)", kNoUI},
    {"return ui.getSelectedItem()", kNoUI},
    {"return ui.messageBox({})", kNoUI},
    {"return ui.messageBox()", "Error calling ui.messageBox(table) with 0 arguments, function expects 1 arguments)"},
    {"return ui.messageBox('text')",
     "Error calling ui.messageBox(table), passed argument 1 as a string, expected table"},
    {"return ui.isMessageBoxActive()", kNoUI},
    {"return ui.getActiveMessageBoxType()", kNoUI},
    {"return ui.getNumQueuedMessageBoxTypes('')", kNoUI},
    {"return ui.getNumQueuedMessageBoxTypes()",
     "Error calling ui.getNumQueuedMessageBoxTypes(string) with 0 arguments, function expects 1 arguments)"},
    {"return ui.getNumQueuedMessageBoxTypes({})",
     "Error calling ui.getNumQueuedMessageBoxTypes(string), passed argument 1 as a table, expected string"},
    {"ui.cancelActiveMessageBox()", kNoUI},
    {"ui.clearQueuedMessageBoxes()", kNoUI},
    {"return ui.getCursorPos()", kNoUI},
    {"ui.setCursorPos(1, 2)", kNoUI},
    {"ui.setCursorPos()", kNoUI},
    {"return ui.isPointerPressed()", kNoUI},
};
// Each row becomes a test of its own. The order of the checks shows in pairs: selectItem(5) stops
// at its argument type, while selectItem('key') passes that check and gets the UI message.
// setCursorPos() without arguments also reaches the UI message, so its arguments are not counted.
INSTANTIATE_TEST_SUITE_P(UiWithoutTheRoot, ScriptTest, ::testing::ValuesIn(kWithoutUI));
// A UI whose idiom the test sets (0: the engine's own answer).
class IdiomUI : public UI {
public:
    // Static, so a test can change the answer before or after start() without holding the UI
    // object.
    static int idiom;
    static UI* create() { return new IdiomUI(); }
    // Read again at every call, so a new value works at once. Any value but 0 passes through, -1
    // included, which the test for unknown names relies on.
    int getUIIdiom() override { return idiom ? idiom : UI::getUIIdiom(); }
};
int IdiomUI::idiom = 0;

class UiNamespaceTest : public EngineTest {
protected:
    // The factory is set before a test calls start(), so that the UI made there can be an IdiomUI.
    void SetUp() override
    {
        EngineTest::SetUp();
        IdiomUI::idiom = 0;
        setUIFactory(&IdiomUI::create);
    }
    // The value outlives the fixture object because it is static; without this reset a later test
    // could inherit the idiom.
    void TearDown() override
    {
        EngineTest::TearDown();
        IdiomUI::idiom = 0;
    }
    std::string lua(const std::string& code) { return scriptResult(code); }
    // The root object moved and scaled about its origin.
    void placeRoot(float x, float y, float scale)
    {
        // Needs the UI, so a test may call placeRoot() only after start().
        tarvoui::Container* root = ui()->getRootObject();
        root->setPosition(x, y);
        root->setScale(scale, scale);
    }
};

TEST_F(UiNamespaceTest, TheIdiomIsNamedAndAValueWithoutANameIsUnknown)
{
    start();
    EXPECT_EQ(lua("return ui.getUIIdiom()"), "pc");
    // 5 and -1 stand for values without a name; both must give text and no error.
    const std::pair<int, const char*> idioms[] = {
        {UIIdiomPc, "pc"}, {UIIdiomMobile, "mobile"}, {UIIdiomTablet, "tablet"},
        {UIIdiomGamepad, "gamepad"}, {5, "unknown"}, {-1, "unknown"},
    };
    for (const auto& idiom : idioms) {
        IdiomUI::idiom = idiom.first;
        EXPECT_EQ(lua("return ui.getUIIdiom()"), idiom.second) << idiom.first;
    }
}

TEST_F(UiNamespaceTest, TheConfiguredTargetIsTheIdiomWithoutAnOverride)
{
    // The idiom stays 0 here, so the override passes the question on to UI::getUIIdiom(), which
    // answers from the configured target.
    start([] { cfgMap()["target"] = "tablet"; });
    EXPECT_EQ(lua("return ui.getUIIdiom()"), "tablet");
}

TEST_F(UiNamespaceTest, TheCursorPositionIsReadInRootSpace)
{
    start();
    // The mouse is moved once and then stays at (100, 50); the answers below differ because the
    // root moves. Scale 2 gives 100 / 2 = 50 and 50 / 2 = 25, and an offset of (20, 10) gives 100
    // - 20 = 80 and 50 - 10 = 40.
    mouse(tarvo::MouseEvent::Move, 100, 50);
    EXPECT_EQ(lua("local x, y = ui.getCursorPos() return x .. ' ' .. y"), "100 50");
    placeRoot(0, 0, 2.0f);
    EXPECT_EQ(lua("local x, y = ui.getCursorPos() return x .. ' ' .. y"), "50 25");
    placeRoot(20, 10, 1.0f);
    EXPECT_EQ(lua("local x, y = ui.getCursorPos() return x .. ' ' .. y"), "80 40");
}

struct SetCase {
    const char* arguments;
    float x, y, scale;  // the root's place
    vtypes::Vector2 expected;  // the framework's cursor, in viewport space
};

// The order shows in the row with offset (10, 20) and scale 2: (5 + 10) * 2 = 30 and (5 + 20) * 2
// = 50. Scaling first would give 20 and 30. Missing arguments count as 0, so the empty call at the
// same place gives (20, 40).
TEST_F(UiNamespaceTest, SettingTheCursorAddsTheRootsOffsetBeforeScalingAndReadsNonNumbersAsZero)
{
    start();
    const SetCase cases[] = {
        {"30, 40", 0, 0, 1, {30, 40}},
        {"'30', '40.5'", 0, 0, 1, {30, 40.5f}},
        {"", 0, 0, 1, {0, 0}},
        {"{}, true", 0, 0, 1, {0, 0}},
        {"'x', nil", 0, 0, 1, {0, 0}},
        {"7", 0, 0, 1, {7, 0}},
        {"30, 40", 0, 0, 2, {60, 80}},
        {"5, 5", 10, 20, 1, {15, 25}},
        {"5, 5", 10, 20, 2, {30, 50}},
        {"", 10, 20, 2, {20, 40}},
    };
    const vtypes::Vector2 platform = window->getCursorPosition();
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string("ui.setCursorPos(") + c.arguments + ")");
        placeRoot(c.x, c.y, c.scale);
        // No row expects (-1, -1), so a call that left the cursor alone would fail, even in the
        // rows that expect zero.
        tarvoui::setCursorPosition(vtypes::Vector2(-1, -1));
        EXPECT_EQ(scriptOutcome(std::string("ui.setCursorPos(") + c.arguments + ") return 'done'"), "done");
        EXPECT_EQ(tarvoui::getCursorPosition(), c.expected);
    }
    EXPECT_EQ(window->getCursorPosition(), platform) << "the platform cursor stays";
    // The last row left the root at (10, 20) with scale 2; the round trip below needs it back at
    // the origin.
    placeRoot(0, 0, 1);
    // At the origin the two directions agree.
    EXPECT_EQ(lua("ui.setCursorPos(123, 45) local x, y = ui.getCursorPos() return x .. ' ' .. y"), "123 45");
}

TEST_F(UiNamespaceTest, TheNextWindowUpdateOverwritesASetCursorOnlyWhileItRuns)
{
    start();
    mouse(tarvo::MouseEvent::Move, 100, 50);
    lua("ui.setCursorPos(30, 40)");
    // One update is enough on pc to replace (30, 40) with the window's own position.
    frames(1);
    EXPECT_EQ(tarvoui::getCursorPosition(), vtypes::Vector2(100, 50)) << "pc: the window's position comes back";

    // The idiom changes while the engine runs, so the next updates take the touch path with no
    // pointer pressed.
    IdiomUI::idiom = UIIdiomTablet;
    lua("ui.setCursorPos(30, 40)");
    frames(2);
    EXPECT_EQ(tarvoui::getCursorPosition(), vtypes::Vector2(30, 40)) << "touch, nothing pressed: the value stays";
}

TEST_F(UiNamespaceTest, ThePointerIsPressedWhileButtonOneIsHeld)
{
    start();
    mouse(tarvo::MouseEvent::Move, 100, 50);
    EXPECT_EQ(lua("return ui.isPointerPressed()"), "false");
    mouse(tarvo::MouseEvent::Down, 100, 50, 2);
    EXPECT_EQ(lua("return ui.isPointerPressed()"), "false") << "another button";
    // Button 2 was not released, so the false after button 1 goes up also shows that a held second
    // button does not count.
    mouse(tarvo::MouseEvent::Down, 100, 50, 1);
    EXPECT_EQ(lua("return ui.isPointerPressed()"), "true");
    mouse(tarvo::MouseEvent::Up, 100, 50, 1);
    EXPECT_EQ(lua("return ui.isPointerPressed()"), "false");
}

// No start() is called in this fixture, so the calls meet a Lua state without a UI root.
class UiWithoutRootTest : public vorn::testing::LuaTest {};

TEST_F(UiWithoutRootTest, TheItemFunctionsNeedTheUiRoot)
{
    for (const char* code : {"ui.selectItem('a')", "return ui.getSelectedItem()"})
        EXPECT_EQ(outcome(code), "Lua function needs to access the UI instance, but UI hasn't been initialised yet.")
            << code;
}

} // namespace
