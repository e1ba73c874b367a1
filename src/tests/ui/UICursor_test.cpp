// The cursor: system cursors read from the game's "data/ui/cursors" at start-up, and the per-frame
// update that rebuilds the cursor object when the game's cursor mode changes, selects the platform
// cursor and shows it only while the game names one or has no cursor hooks at all.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tarvo/cursor.h>
#include <tarvoui/container.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/engine/Engine.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/UI.h>
#include <yktypes/stream.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {

using vorn::testing::EngineTest;

// A cursor that loads from a file with a cursor file's header whose first picture lies inside it.
class FileCursor : public tarvo::Cursor {
public:
    // The verdict rests on the file's own bytes: a file that cannot be opened, is too short, has
    // the wrong type or places its picture past the end gives false. That lets the tests tell a
    // damaged cursor from a good one without a desktop.
    bool load(const ystr& file) override
    {
        // The base class still gets the file name, but its result is dropped; only the checks
        // below decide what is returned.
        tarvo::Cursor::load(file);
        FILE* in = std::fopen(file.c_str(), "rb");
        if (!in)
            return false;
        // At most 256 bytes are read, so size is capped there and a picture that ends beyond byte
        // 256 is refused even if the file holds it.
        unsigned char bytes[256] = {};
        const size_t size = std::fread(bytes, 1, sizeof bytes, in);
        std::fclose(in);
        // 22 bytes are the 6-byte file header plus one 16-byte directory entry. The first two
        // bytes are zero, and the next two are the type in little-endian order, where 2 means
        // cursor. The size test comes first, so the words read below lie within what was read.
        if (size < 22 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 2 || bytes[3] != 0)
            return false;
        // Joins four bytes with the lowest first: 0x16 0 0 0 gives 22, and 0 1 0 0 gives 256.
        auto word = [&](size_t at) { return size_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24); };
        // The first directory entry starts at byte 6, with its picture's length at 14 and its
        // offset at 18. A length of 48 at offset 22 therefore needs a file of at least 70 bytes.
        return word(14) + word(18) <= size;
    }
};

// A headless window with cursor files, as the desktop window reads them.
class CursorWindow : public tarvoui::testing::HeadlessWindow {
public:
    CursorWindow() { cursorExtensions = {".ani", ".cur"}; }
    tarvo::Cursor* newCursor() override { return new FileCursor(); }
};

// Adds no behaviour or state; the using-declarations make these members public so that the tests
// can call and read them directly.
class CursorUI : public UI {
public:
    using UI::createSystemCursors;
    using UI::cursorObject;
    using UI::systemCursors;
    static UI* create() { return new CursorUI(); }
};

// The cast is unchecked. It holds because SetUp registers CursorUI::create as the factory before a
// test starts the game, so call this only after start().
CursorUI& cursorUI()
{
    return *static_cast<CursorUI*>(ui());
}

// The game's cursor hooks: getCursorMode answers `cursorAnswer`; createCursor and destroyCursor
// record their calls in `trace` and destroyCursor removes the object. The per-frame hook stays quiet.
const char* const kCursorHooks = R"(
ui.update = nil
cursorAnswer = {}
function ui.getCursorMode() return unpack(cursorAnswer) end
function ui.createCursor(mode, cursor)
  table.insert(trace, 'create(' .. mode .. ',' .. cursor.__name .. ')')
end
function ui.destroyCursor(cursor)
  table.insert(trace, 'destroy(' .. cursor.__name .. ')')
  object.destroy(cursor)
end
)";

// Each test starts the game itself, because some need configuration set first. The usual pattern
// is to change what the hooks answer or where the pointer is, run a frame so the update sees it,
// then compare the trace, the window and the cursor object.
class CursorTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The base SetUp has already made a window, so that one is freed before its replacement is
        // stored. The global tarvo::window must be set to the new one too, or it would keep
        // pointing at the freed object.
        delete window;
        window = new CursorWindow();
        tarvo::window = window;
        // The factory has to be in place before start(), which the tests call later, for ui() to
        // be a CursorUI.
        setUIFactory(&CursorUI::create);
    }
    void TearDown() override
    {
        EngineTest::TearDown();
    }
    // Starts the game with the cursor hooks, the pointer inside the window.
    void startWithHooks()
    {
        // The order matters: the hooks need the running Lua state, and the trace is emptied last
        // so that a test sees only the calls it causes itself.
        start();
        run(kCursorHooks);
        move(100, 50);
        takeTrace();
    }
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }
    // The values are Lua source, so strings bring their own quotes. Passing 'hand', 'arrow' makes
    // ui.getCursorMode return two values, the mode and the system cursor; an empty string makes it
    // return none.
    void answer(const std::string& values) { run("cursorAnswer = {" + values + "}"); }
    // Pumping delivers the move at once, but the cursor object follows only in the next frame, so
    // callers run frames(1) before they check positions.
    void move(float x, float y)
    {
        window->enqueueMouseEvent(tarvo::MouseEvent::Move, x, y, 0);
        window->pumpEvents();
    }
    // Returns the calls since the last take and empties the list. The hooks look up the global
    // trace on each call, so they write to the new table from then on.
    std::vector<std::string> takeTrace()
    {
        std::vector<std::string> calls = trace();
        run("trace = {}");
        return calls;
    }
    // The name the framework gives the next cursor object after `name`.
    static std::string nextName(const std::string& name)
    {
        // Splits at the first digit and adds one to the number: vorn_cursor9 becomes
        // vorn_cursor10. A name without a digit would make the second substr throw, so pass only
        // names of existing cursor objects.
        const size_t digits = name.find_first_of("0123456789");
        return name.substr(0, digits) + std::to_string(std::stoi(name.substr(digits)) + 1);
    }
    // An empty string means there is no cursor object. The name comes without the "ui." prefix
    // that the Lua side shows, which is why the expected traces add it.
    std::string cursorName() { return cursorUI().cursorObject ? cursorUI().cursorObject->getName() : ""; }
    int errorsLogged(const std::string& text)
    {
        return log.count("Scripting Error: " + text);
    }
    // Does nothing when no error is shown, so a test may call it whether or not the last step
    // raised one.
    void dismissError()
    {
        if (ui()->isErrorShown())
            ui()->onErrorContinueClicked(nullptr);
    }
};

TEST_F(CursorTest, EachFolderWithALoadableCursorOfItsOwnNameBecomesASystemCursorTheRestAreSkippedSilently)
{
    start();
    std::vector<std::string> names;
    for (const auto& entry : cursorUI().systemCursors)
        names.push_back(entry.first);
    EXPECT_EQ(names, std::vector<std::string>{"arrow"});
    EXPECT_EQ(cursorUI().systemCursors["arrow"]->getFilename(), "data/ui/cursors/arrow/arrow.cur");

    std::vector<std::string> lines;
    // Keeps the engine's lines that mention a cursor or start with the list indent; rfind with
    // position 0 is a prefix test. A line about a skipped folder would be caught by this filter
    // and fail the comparison.
    for (const auto& line : log.lines())
        if (line.tag == "vorn" && (line.message.find("cursor") != std::string::npos ||
                                   line.message.rfind("  - ", 0) == 0))
            lines.push_back(line.message);
    EXPECT_EQ(lines, (std::vector<std::string>{"creating system cursors", "  - arrow"}))
        << "the damaged cursor and the folder without one leave no line";

    // A game without the folder is warned once, and nothing is loaded; a game that draws its own
    // cursor only hears of it.
    yktypes::testing::TempDir empty;
    // The cursor folder is looked up by a relative path, so working inside an empty directory
    // makes it missing. Being declared after the directory, this object is destroyed before it.
    yktypes::testing::WorkingDir inside(empty.path);
    cursorUI().createSystemCursors();
    EXPECT_EQ(log.count("WARNING: data/ui/cursors not found, skipping system cursor creation"), 1);
    // The repeated call found no folder, and the arrow loaded at start-up is still there.
    EXPECT_EQ(cursorUI().systemCursors.size(), 1u);
    // Either hook alone is enough to turn the warning into a plain notice. Each is removed again
    // before the next turn, so two notices are expected while the count of warnings stays at one.
    for (const char* hook : {"getCursorMode", "createCursor"}) {
        run(std::string("function ui.") + hook + "() end");
        cursorUI().createSystemCursors();
        run(std::string("ui.") + hook + " = nil");
    }
    EXPECT_EQ(log.count("WARNING: data/ui/cursors not found, skipping system cursor creation"), 1);
    EXPECT_EQ(log.count("data/ui/cursors not found, skipping system cursor creation"), 2);
}

TEST_F(CursorTest, AModeChangeReplacesTheCursorObjectAndTheSameModeChangesNothing)
{
    startWithHooks();
    answer("'hand'");
    frames(1);
    const std::string first = cursorName();
    // A prefix test, as only the number after vorn_cursor varies. It is an ASSERT because nextName
    // needs a name with digits later on.
    ASSERT_EQ(first.rfind("vorn_cursor", 0), 0u) << first;
    EXPECT_EQ(takeTrace(), std::vector<std::string>{"create(hand,ui." + first + ")"});

    // The object: above everything, never hit, on the root, following the cursor.
    tarvoui::Object* object = cursorUI().cursorObject;
    EXPECT_EQ(object->getZOrder(), 100000);
    EXPECT_EQ(object->hitTest, tarvoui::Object::HIT_TEST_DISABLED_RECURSIVE);
    EXPECT_EQ(object->getParent(), ui()->getRootObject());
    EXPECT_EQ(ui()->getDataset()->tryGetObject(first), object);
    EXPECT_EQ(object->getPosition(), vtypes::Vector2(100, 50));
    // Only the pointer changes here, so the existing object must move without a destroy or create
    // call.
    move(300, 200);
    frames(1);
    EXPECT_EQ(object->getPosition(), vtypes::Vector2(300, 200));
    EXPECT_TRUE(takeTrace().empty()) << "the same mode changes nothing";

    answer("'grab'");
    frames(1);
    const std::string second = cursorName();
    // The number grows by exactly one, which shows that a single new object was made for the
    // change.
    EXPECT_EQ(second, nextName(first));
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"destroy(ui." + first + ")", "create(grab,ui." + second + ")"}));
    EXPECT_EQ(ui()->getDataset()->tryGetObject(first), nullptr);
    frames(2);
    EXPECT_TRUE(takeTrace().empty());

    // Without ui.destroyCursor the engine destroys the object itself; an empty mode leaves none.
    run("ui.destroyCursor = nil");
    // With no values the hook returns nothing, which counts as an empty mode: the old object goes
    // and no new one is made.
    answer("");
    frames(1);
    EXPECT_EQ(cursorUI().cursorObject, nullptr);
    EXPECT_EQ(ui()->getDataset()->tryGetObject(second), nullptr);
    EXPECT_TRUE(takeTrace().empty());
    EXPECT_FALSE(ui()->isErrorShown());
}

TEST_F(CursorTest, ACursorObjectTheGameDestroysItselfIsForgotten)
{
    startWithHooks();
    answer("'hand'");
    frames(1);
    const std::string first = cursorName();
    takeTrace();
    // The object is destroyed behind the engine's back while the mode stays the same. The frames
    // after it must neither use the dead object nor make a new one; only the next mode change
    // does.
    run("object.destroy(object.getObject('ui." + first + "'))");
    frames(2);
    EXPECT_EQ(cursorUI().cursorObject, nullptr);
    answer("'grab'");
    frames(1);
    EXPECT_EQ(takeTrace(), std::vector<std::string>{"create(grab,ui." + nextName(first) + ")"})
        << "nothing is left to destroy";

    // Destroyed by the game's own createCursor: nothing is moved.
    run("function ui.createCursor(mode, cursor) object.destroy(cursor) end");
    // The mode goes from grab to hand, so the hook above runs and destroys the object it was just
    // given. The second frame has the same mode and must not try again.
    answer("'hand'");
    frames(2);
    EXPECT_EQ(cursorUI().cursorObject, nullptr);
    EXPECT_FALSE(ui()->isErrorShown());
}

TEST_F(CursorTest, AModeHoldingQuotesReachesTheGameUnchanged)
{
    startWithHooks();
    answer("\"it's \\\\ 'odd'\"");
    frames(1);
    EXPECT_EQ(takeTrace(), std::vector<std::string>{"create(it's \\ 'odd'," + std::string("ui.") + cursorName() + ")"});
    EXPECT_FALSE(ui()->isErrorShown());
}

TEST_F(CursorTest, ANamedSystemCursorIsSelectedAndShownAndHiddenAgainWhenNoLongerNamed)
{
    startWithHooks();
    answer("'hand'");
    frames(1);
    EXPECT_FALSE(window->isCursorVisible()) << "the game draws its own cursor";
    EXPECT_EQ(window->getCursor(), nullptr);
    const std::string first = cursorName();
    takeTrace();

    // The mode stays hand and only the second value is new, so whatever changes below comes from
    // the system cursor's name.
    answer("'hand', 'arrow'");
    frames(1);
    EXPECT_EQ(window->getCursor(), cursorUI().systemCursors["arrow"]);
    EXPECT_TRUE(window->isCursorVisible());
    // The system cursor changed: the object is made again for the same mode.
    const std::string second = cursorName();
    EXPECT_EQ(second, nextName(first));
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"destroy(ui." + first + ")", "create(hand,ui." + second + ")"}));

    answer("'hand'");
    frames(1);
    EXPECT_FALSE(window->isCursorVisible());
    EXPECT_EQ(window->getCursor(), cursorUI().systemCursors["arrow"]) << "an empty name selects nothing";
    EXPECT_EQ(takeTrace(), (std::vector<std::string>{"destroy(ui." + second + ")",
                                                      "create(hand,ui." + nextName(second) + ")"}));

    // The name default selects no loaded cursor but clears the window's choice, unlike an empty
    // name, which leaves the last choice in place and hides it.
    answer("'hand', 'default'");
    frames(1);
    EXPECT_EQ(window->getCursor(), nullptr) << "the standard arrow";
    EXPECT_TRUE(window->isCursorVisible());
    EXPECT_FALSE(ui()->isErrorShown());
}

TEST_F(CursorTest, AGameWithoutCursorHooksKeepsThePlatformArrowOverTheWindow)
{
    start();
    // Both hooks must go: the platform cursor stays visible here only because the game has no way
    // to draw one.
    run("ui.getCursorMode = nil; ui.createCursor = nil");
    move(100, 50);
    frames(2);
    EXPECT_TRUE(window->isCursorVisible()) << "nothing else would show where the pointer is";
    EXPECT_EQ(cursorUI().cursorObject, nullptr);
    EXPECT_FALSE(ui()->isErrorShown());

    // Once the game draws its own, the platform's is hidden; without the hooks again, it is back.
    run(kCursorHooks);
    answer("'hand'");
    frames(1);
    EXPECT_FALSE(window->isCursorVisible());
    run("ui.getCursorMode = nil");
    frames(1);
    EXPECT_TRUE(window->isCursorVisible());
    EXPECT_EQ(cursorUI().cursorObject, nullptr) << "no mode, no cursor object";
}

TEST_F(CursorTest, OutsideThePcIdiomTheSystemNameOnlyShowsThePlatformCursor)
{
    // The target is set through the callback given to start(), so the game comes up outside the pc
    // idiom. This is also why startWithHooks is not used here.
    start([] { cfgMap()["target"] = "tablet"; });
    run(kCursorHooks);
    move(100, 50);
    answer("'hand', 'arrow'");
    frames(1);
    takeTrace();
    EXPECT_EQ(window->getCursor(), nullptr);
    EXPECT_TRUE(window->isCursorVisible());
    // Dropping the name hides the platform cursor, but since no system cursor was ever selected,
    // the object is not rebuilt and the trace stays empty.
    answer("'hand'");
    frames(1);
    EXPECT_TRUE(takeTrace().empty()) << "no system cursor change outside the pc idiom";
    EXPECT_FALSE(window->isCursorVisible());
}

TEST_F(CursorTest, LeavingTheWindowRemovesTheCursorObjectAndComingBackMakesItAgain)
{
    startWithHooks();
    answer("'hand'");
    frames(1);
    const std::string first = cursorName();
    takeTrace();
    EXPECT_FALSE(window->isCursorVisible());

    // A negative x puts the pointer outside the window. The mode is still hand, so it is the
    // position alone that removes the object.
    move(-10, 40);
    frames(1);
    EXPECT_EQ(takeTrace(), std::vector<std::string>{"destroy(ui." + first + ")"});
    EXPECT_EQ(cursorUI().cursorObject, nullptr);
    frames(1);
    EXPECT_TRUE(takeTrace().empty());

    // The mode is the same as before the pointer left, yet the object is made anew, under the next
    // number and at the new position.
    move(20, 40);
    frames(1);
    EXPECT_EQ(takeTrace(), std::vector<std::string>{"create(hand,ui." + nextName(first) + ")"});
    EXPECT_EQ(cursorUI().cursorObject->getPosition(), vtypes::Vector2(20, 40));
    EXPECT_FALSE(window->isCursorVisible());
}

TEST_F(CursorTest, AModeWithoutCreateCursorAndAnUnknownSystemCursorAreShownAsErrors)
{
    startWithHooks();
    run("ui.createCursor = nil");
    answer("'hand'");
    frames(1);
    EXPECT_EQ(errorsLogged("Unable to create hand cursor UI, function ui.createCursor() doesn't exist."), 1);
    EXPECT_EQ(cursorUI().cursorObject, nullptr);
    EXPECT_TRUE(ui()->isErrorShown());
    dismissError();
    frames(1);
    EXPECT_EQ(errorsLogged("Unable to create hand cursor UI, function ui.createCursor() doesn't exist."), 1)
        << "reported once, when the mode changed";

    // The damaged cursor and the folder without one were skipped at start-up.
    run(kCursorHooks);
    // Each name differs from the one before, so each turn is a system cursor change that logs its
    // own error and rebuilds the object. The error is dismissed at the end to start the next turn
    // without a screen.
    for (const char* name : {"broken", "nocursor", "missing"}) {
        answer(std::string("'hand', '") + name + "'");
        frames(1);
        EXPECT_EQ(errorsLogged(std::string("Unable to set system cursor '") + name + "', cursor not found."), 1)
            << name;
        EXPECT_NE(cursorUI().cursorObject, nullptr) << "the cursor object is made all the same";
        dismissError();
    }
}

TEST_F(CursorTest, TheOverlaysDebugCursorTakesThePlaceOfTheGamesMode)
{
    // The overlay's own cursor is wanted only in debug mode; without this setting the game's mode
    // goes on over the error screen.
    start([] { cfgMap()["debug_mode"] = "1"; });
    run(kCursorHooks);
    move(100, 50);
    answer("'hand'");
    frames(1);
    const std::string first = cursorName();
    takeTrace();

    // Over the error screen the overlay wants its arrow: built without the game's createCursor.
    run("ui.createCursor = nil");
    ui()->showError("broken");
    frames(1);
    // The old object was the game's, so it still goes through ui.destroyCursor; the debug cursor
    // adds no create call.
    EXPECT_EQ(takeTrace(), std::vector<std::string>{"destroy(ui." + first + ")"});
    tarvoui::Object* object = cursorUI().cursorObject;
    ASSERT_NE(object, nullptr);
    const std::string second = object->getName();
    EXPECT_EQ(second, nextName(first));
    ASSERT_EQ(object->childObjects.size(), 1u);
    EXPECT_EQ(object->childObjects[0]->getClassName(), "LineObject");
    EXPECT_EQ(object->getPosition(), vtypes::Vector2(100, 50));
    EXPECT_EQ(log.count("Scripting Error: broken"), 1);
    EXPECT_EQ(log.count("Scripting Error: Unable to create vorn_debug_cursor cursor UI, function ui.createCursor() "
                        "doesn't exist."),
              0);
    EXPECT_FALSE(window->isCursorVisible());
    frames(1);
    EXPECT_EQ(cursorUI().cursorObject, object) << "the same debug cursor changes nothing";

    // Back to the game's own mode once the screen is gone.
    ui()->onErrorContinueClicked(nullptr);
    // The createCursor hook must be back before the next frame, because the mode then returns to
    // hand and needs it.
    run(kCursorHooks);
    answer("'hand'");
    frames(1);
    EXPECT_EQ(takeTrace(),
              (std::vector<std::string>{"destroy(ui." + second + ")", "create(hand,ui." + nextName(second) + ")"}));
}

TEST_F(CursorTest, TheCursorKeepsWorkingOverTheErrorScreenAndHookErrorsGoThere)
{
    startWithHooks();
    // A hook that raises gives no mode, so the error screen comes up and no cursor object is made.
    run("function ui.getCursorMode() error('mode failed') end");
    frames(1);
    EXPECT_TRUE(ui()->isErrorShown());
    EXPECT_EQ(cursorUI().cursorObject, nullptr);

    run(kCursorHooks);
    answer("'hand'");
    frames(1);
    ASSERT_TRUE(ui()->isErrorShown());
    ASSERT_NE(cursorUI().cursorObject, nullptr);
    move(70, 80);
    frames(1);
    EXPECT_EQ(cursorUI().cursorObject->getPosition(), vtypes::Vector2(70, 80));
    dismissError();
}

// A ui.destroyCursor that fails goes to the error screen; the old cursor object it left is removed all
// the same, so that one cursor shows, the new one; one that fails after destroying it leaves nothing
// to remove.
TEST_F(CursorTest, AFailingDestroyCursorHookLeavesNoSecondCursorBehind)
{
    struct Case {
        const char* hook;
        const char* name;
    } cases[] = {
        {"function ui.destroyCursor(cursor) error('destroy failed') end", "fails first"},
        {"function ui.destroyCursor(cursor) object.destroy(cursor) error('destroy failed') end", "fails after"},
    };
    startWithHooks();
    // Looks at the root's children rather than at cursorObject, since a leftover cursor would be
    // one the engine no longer points to.
    const auto cursorsOnRoot = [] {
        std::vector<std::string> names;
        for (tarvoui::Object* child : ui()->getRootObject()->childObjects)
            if (child->getName().rfind("vorn_cursor", 0) == 0)
                names.push_back(child->getName());
        return names;
    };
    std::string mode = "hand";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        answer("'" + mode + "'");
        frames(1);
        const std::string old = cursorName();
        ASSERT_FALSE(old.empty());
        run(test.hook);
        // The mode has to differ from the current one, or the destroy hook would never run. It
        // carries over between the cases: the first goes from hand to grab, the second from grab
        // to hand.
        mode = mode == "hand" ? "grab" : "hand";
        // The log keeps growing over both cases, so the count is compared with its value just
        // before the change.
        const int failures = log.countContaining("destroy failed");
        answer("'" + mode + "'");
        frames(1);
        EXPECT_TRUE(ui()->isErrorShown());
        EXPECT_EQ(log.countContaining("destroy failed"), failures + 1) << "the hook's error, once";
        EXPECT_EQ(ui()->getDataset()->tryGetObject(old), nullptr);
        EXPECT_EQ(cursorsOnRoot(), std::vector<std::string>{cursorName()});
        dismissError();
        // Good hooks are put back, and the frame after them must raise nothing, so the failure
        // leaves no lasting error for the next case.
        run(kCursorHooks);
        frames(1);
        EXPECT_FALSE(ui()->isErrorShown());
    }
}

} // namespace
