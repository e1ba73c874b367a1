// The message-box queue on the booted test game: priorities and displacement, the session's pause,
// the game's builder and the plain box, closing by click, the fade-out and the registry references of
// script values; and the ui functions of the queue with their argument errors.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tarvo/valuetext.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/editbox.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/togglebutton.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/LuaCallbackEvent.h>
#include <vorn/core/Session.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/DebugFont.h>
#include <vorn/ui/UI.h>

using namespace vorn;

namespace {

using vorn::testing::scriptOutcome;

int registryReferences()
{
    return vorn::testing::registryReferences(luaState());
}

// test.addButton(root, kind, payload): a clickable image box in the box, its Click a code callback
// ("code", the payload as text) or a function callback ("function", the payload).
int addButton(lua_State* L)
{
    auto* root = static_cast<tarvoui::Object*>(LuaInterface::getObjectArg(L, 1));
    auto* button = new tarvoui::ImageBox(tarvo::generateName("test_button"), vtypes::Rectangle(10, 10, 50, 20));
    root->attachAndRegisterChild(button);
    if (std::string(luaL_checkstring(L, 2)) == "code") {
        button->registerEvent("Click", new LuaInterface::LuaCallbackEvent(luaL_checkstring(L, 3), nullptr));
    } else {
        lua_pushvalue(L, 3);
        button->registerEvent("Click", new LuaInterface::LuaFunctionCallbackEvent(luaL_ref(L, LUA_REGISTRYINDEX), {}));
    }
    return 0;
}

class MessageBoxTest : public vorn::testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        window->width = 1024;
        window->height = 768;
        start();
        LuaInterface::registerFunction(&addButton, "test.addButton");
        // The configured first scene loads before boxes can show.
        for (int i = 0; i < 600 && (ui()->isLoading() || session().pendingTransition); ++i)
            frames(1);
        ASSERT_FALSE(ui()->isLoading());
        run("ui.update = nil; trace = {}");
        references = registryReferences();
    }
    void TearDown() override
    {
        if (ui()) {
            ui()->clearMessageBoxes();
            frames(70);
            EXPECT_EQ(registryReferences(), references) << "a registry reference was left behind";
        }
        EngineTest::TearDown();
    }
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }
    std::string lua(const std::string& expression)
    {
        yarray<ystr> values;
        LuaInterface::executeWithResults("return tostring(" + expression + ")", "", values, "");
        return values.empty() ? "" : values[0];
    }
    std::string type() { return lua("ui.getActiveMessageBoxType()"); }
    // The box roots on screen, newest last.
    std::vector<tarvoui::Object*> boxes()
    {
        std::vector<tarvoui::Object*> found;
        for (tarvoui::Object* child : ui()->getRootObject()->childObjects)
            if (child->getName().rfind("vorn_messagebox", 0) == 0)
                found.push_back(child);
        return found;
    }
    template <class T>
    std::vector<T*> parts(tarvoui::Object* box)
    {
        std::vector<T*> found;
        for (tarvoui::BaseObject* object : box->getDescendants())
            if (auto* part = dynamic_cast<T*>(object))
                found.push_back(part);
        return found;
    }
    void click(tarvoui::BaseObject* object)
    {
        object->triggerEvent("Click", nullptr);
        tarvoui::processEvents();
    }
    // Characters typed, and a key pressed and let go, through the window.
    void typeText(const std::string& text)
    {
        for (char character : text)
            window->enqueueKeyEvent(tarvo::KeyEvent::Down, 0, static_cast<unsigned char>(character));
        window->pumpEvents();
    }
    void tap(int key)
    {
        window->enqueueKeyEvent(tarvo::KeyEvent::Down, key, 0);
        window->enqueueKeyEvent(tarvo::KeyEvent::Up, key, 0);
        window->pumpEvents();
    }

    int references = 0;
};

TEST_F(MessageBoxTest, HigherPriorityFirstAndEqualOnesInArrivalOrder)
{
    EXPECT_EQ(lua("ui.messageBox{type = 'a'}"), "true");
    run("ui.messageBox{type = 'b', priority = 5} ui.messageBox{type = 'c', priority = '0'}");
    EXPECT_EQ(lua("ui.getNumQueuedMessageBoxTypes('')"), "3");
    EXPECT_EQ(type(), "nil");
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        frames(1);
        shown.push_back(type());
        run("ui.cancelActiveMessageBox()");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(trace(), (std::vector<std::string>{"OnGamePaused()", "OnGameUnpaused()"}));
    EXPECT_FALSE(session().paused);
}

TEST_F(MessageBoxTest, AHigherBoxDisplacesTheShowingOneWhichIsBuiltAgainLater)
{
    run("built = {} function ui.createMessageBox(root, kind, params) table.insert(built, kind) "
        "test.addButton(root, 'code', '') end");
    run("ui.messageBox{type = 'low', priority = 1}");
    frames(1);
    ASSERT_EQ(type(), "low");
    EXPECT_EQ(lua("ui.messageBox{type = 'high', priority = 10}"), "true");
    EXPECT_EQ(lua("ui.isMessageBoxActive()"), "false");
    EXPECT_EQ(lua("ui.getNumQueuedMessageBoxTypes('low')"), "1");
    frames(1);
    EXPECT_EQ(type(), "high");
    run("ui.cancelActiveMessageBox()");
    frames(1);
    EXPECT_EQ(type(), "low");
    EXPECT_EQ(lua("table.concat(built, ',')"), "low,high,low");
    // The run went on: paused once, unpaused once at its end.
    run("ui.cancelActiveMessageBox()");
    EXPECT_EQ(trace(), (std::vector<std::string>{"OnGamePaused()", "OnGameUnpaused()"}));
}

// The game builds its boxes; the answer of box "a", a function or a code, queues the higher box "b". The
// box the player answered closes for good: it is built once, its answer runs once, and "b" shows. So it
// does when the answer first lets go of its own part: binds the part another Click (a usual guard against
// a second click) or destroys it.
struct AnswerCase {
    const char* what;
    // The Click bound to box a's part (`part`, also the global `parts.a`).
    const char* click;
};

void PrintTo(const AnswerCase& answer, std::ostream* out)
{
    *out << answer.what;
}

class MessageBoxAnswerQueuingAHigherBoxTest : public MessageBoxTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MessageBoxAnswerQueuingAHigherBoxTest, ClosesTheAnsweredBoxForGood)
{
    run(std::string("built = {} answers = {} parts = {} "
                    "function ui.createMessageBox(root, kind) "
                    "  built[kind] = (built[kind] or 0) + 1 "
                    "  local part = object.create('ImageBox', 'answer_' .. kind .. built[kind], root, {w = 10, h = 10}) "
                    "  parts[kind] = part "
                    "  if kind == 'a' then object.assignEvent(part, 'Click', ") +
        GetParam().click +
        ") "
        "  else object.assignEvent(part, 'Click', function() answers.b = (answers.b or 0) + 1 end) end "
        "end "
        "ui.messageBox{type = 'a', text = 'buy?'}");
    frames(1);
    ASSERT_EQ(type(), "a");
    click(ui()->getDataset()->tryGetObject("answer_a1"));
    EXPECT_FALSE(ui()->isErrorShown());
    frames(1);
    EXPECT_EQ(type(), "b");
    tarvoui::Object* partOfB = ui()->getDataset()->tryGetObject("answer_b1");
    ASSERT_NE(partOfB, nullptr);
    click(partOfB);
    frames(2);
    EXPECT_EQ(type(), "nil");
    EXPECT_EQ(lua("ui.getNumQueuedMessageBoxTypes('')"), "0");
    EXPECT_EQ(lua("built.a"), "1");
    EXPECT_EQ(lua("answers.a"), "1");
    EXPECT_EQ(lua("built.b"), "1");
    EXPECT_EQ(lua("answers.b"), "1");
    EXPECT_FALSE(session().paused);
    EXPECT_FALSE(ui()->isErrorShown());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MessageBoxAnswerQueuingAHigherBoxTest,
    ::testing::Values(
        AnswerCase{"function",
                   "function(n) answers.a = (answers.a or 0) + n ui.messageBox{type = 'b', priority = 5} end, 1"},
        AnswerCase{"code", "'answers.a = (answers.a or 0) + 1 ui.messageBox{type = [[b]], priority = 5}'"},
        AnswerCase{"functionRebindingItsPart",
                   "function() answers.a = (answers.a or 0) + 1 "
                   "object.assignEvent(part, 'Click', function() answers.late = true end) "
                   "ui.messageBox{type = 'b', priority = 5} end"},
        AnswerCase{"codeRebindingItsPart",
                   "'answers.a = (answers.a or 0) + 1 "
                   "object.assignEvent(parts.a, [[Click]], function() answers.late = true end) "
                   "ui.messageBox{type = [[b]], priority = 5}'"},
        AnswerCase{"functionDestroyingItsPart",
                   "function() answers.a = (answers.a or 0) + 1 object.destroy(part) "
                   "ui.messageBox{type = 'b', priority = 5} end"},
        AnswerCase{"codeDestroyingItsPart",
                   "'answers.a = (answers.a or 0) + 1 object.destroy(parts.a) ui.messageBox{type = [[b]], priority = 5}'"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.what); });

// Box p's answer queues box q, and a real click answers p. While p fades and q shows, the game fires the
// Click of p's part itself (a shortcut for OK pressed twice): it runs nothing and closes nothing, and q
// stays until its own part is clicked, its answer running once.
class MessageBoxStaleClickTest : public MessageBoxTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MessageBoxStaleClickTest, AClosedBoxsPartClosesNoOtherBox)
{
    run(std::string("built = {} answers = {} parts = {} "
                    "function ui.createMessageBox(root, kind) "
                    "  built[kind] = (built[kind] or 0) + 1 "
                    "  local part = object.create('ImageBox', 'part_' .. kind, root, {x = 100, y = 100, w = 50, h = 50}) "
                    "  parts[kind] = part "
                    "  if kind == 'p' then object.assignEvent(part, 'Click', ") +
        GetParam().click +
        ") "
        "  else object.assignEvent(part, 'Click', 'answers.q = (answers.q or 0) + 1') end "
        "end "
        "ui.messageBox{type = 'p'}");
    frames(1);
    ASSERT_EQ(type(), "p");
    moveTo(125.0f, 125.0f);
    frames(1);
    press(125.0f, 125.0f);
    release(125.0f, 125.0f);
    frames(2);
    ASSERT_EQ(type(), "q");
    ASSERT_EQ(boxes().size(), 2u) << "p fades while q shows";

    run("object.triggerEvent(parts.p, 'Click')");
    tarvoui::processEvents();
    frames(1);
    EXPECT_EQ(type(), "q");
    EXPECT_TRUE(session().paused);
    EXPECT_EQ(lua("answers.p"), "1");
    EXPECT_EQ(lua("answers.q"), "nil");

    // The showing box's own part, fired by the game, is its one answer.
    run("object.triggerEvent(parts.q, 'Click') object.triggerEvent(parts.q, 'Click')");
    tarvoui::processEvents();
    frames(1);
    EXPECT_EQ(type(), "nil");
    EXPECT_EQ(lua("answers.q"), "1");
    EXPECT_EQ(lua("built.p .. ' ' .. built.q"), "1 1");
    EXPECT_FALSE(session().paused);
    EXPECT_FALSE(ui()->isErrorShown());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MessageBoxStaleClickTest,
    ::testing::Values(AnswerCase{"function", "function() answers.p = (answers.p or 0) + 1 ui.messageBox{type = 'q'} end"},
                      AnswerCase{"code", "'answers.p = (answers.p or 0) + 1 ui.messageBox{type = [[q]]}'"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.what); });

// A quick double click, or two clicks during one slow frame, over the part of a box the game built: both
// Clicks wait in the frame's queue before either runs. The first answers the box; the second, on a part of
// a box that has closed, does nothing. So does a click a few frames later, while the box fades.
class MessageBoxDoubleClickTest : public MessageBoxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MessageBoxDoubleClickTest, TwoClicksInOneFrameAnswerTheBoxOnce)
{
    run(std::string("built, answered = 0, 0 "
                    "function ui.createMessageBox(root) "
                    "  built = built + 1 "
                    "  local part = object.create('ImageBox', 'answer' .. built, root, {x = 100, y = 100, w = 50, h = 50}) "
                    "  object.assignEvent(part, 'Click', ") +
        GetParam() +
        ") "
        "end "
        "ui.messageBox{text = 'sure?'}");
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    moveTo(125.0f, 125.0f);
    frames(1);
    for (int i = 0; i < 2; ++i) {
        vorn::testing::mouse(tarvo::MouseEvent::Down, 125.0f, 125.0f, 1);
        release(125.0f, 125.0f);
    }
    frames(1);
    EXPECT_EQ(lua("built .. ' ' .. answered"), "1 1");
    EXPECT_FALSE(ui()->isMessageBoxActive());
    frames(3);
    press(125.0f, 125.0f);
    release(125.0f, 125.0f);
    frames(1);
    EXPECT_EQ(lua("built .. ' ' .. answered"), "1 1");
    EXPECT_EQ(trace(), (std::vector<std::string>{"OnGamePaused()", "OnGameUnpaused()"}));
    EXPECT_FALSE(ui()->isErrorShown());
}

INSTANTIATE_TEST_SUITE_P(Answers, MessageBoxDoubleClickTest,
                         ::testing::Values("function() answered = answered + 1 end", "'answered = answered + 1'"));

// Keys and characters while a box shows and while it fades reach the box and the game's key hooks, and
// nothing under the box: the interface's focused edit box types nothing and keeps its text through its
// Backspace. Once the box is gone it types again.
TEST_F(MessageBoxTest, KeysAndCharactersUnderABoxReachNothingBelowIt)
{
    const int backspace = 8;
    createDebugFont();
    auto* field = new tarvoui::EditBox("test_name_field", vtypes::Rectangle(10, 10, 300, 40));
    ui()->getRootObject()->attachAndRegisterChild(field);
    field->setProperty("font", "debug");
    field->setFocused(true);
    run("function ui.OnKeyDown(key) table.insert(trace, 'down ' .. key) end");
    typeText("abc");
    tap(backspace);
    ASSERT_EQ(field->getText(), "ab") << "the field types while no box shows";

    run("ui.messageBox{text = 'wait'}");
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    typeText("cd");
    tap(backspace);
    tap(backspace);
    tap(backspace);
    auto buttons = parts<tarvoui::TextImageButton>(boxes().back());
    ASSERT_EQ(buttons.size(), 1u);
    click(buttons[0]);
    ASSERT_FALSE(ui()->isMessageBoxActive());
    frames(5);
    typeText("e");
    tap(backspace);
    EXPECT_EQ(field->getText(), "ab");
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(trace(), (std::vector<std::string>{"down 8", "OnGamePaused()", "down 8", "down 8", "down 8",
                                                 "OnGameUnpaused()", "down 8"}));

    frames(70);
    ASSERT_TRUE(boxes().empty());
    typeText("c");
    EXPECT_EQ(field->getText(), "abc");
    ui()->getDataset()->destroyObjects(field);
}

// An edit box the game builds into its box takes the keys and characters.
TEST_F(MessageBoxTest, AnEditBoxInAGameBuiltBoxTakesTheCharacters)
{
    createDebugFont();
    run("function ui.createMessageBox(root) "
        "  field = object.create('EditBox', 'test_box_field', root, {x = 100, y = 100, w = 300, h = 40, font = 'debug'}) "
        "  object.setFocus(field) "
        "  test.addButton(root, 'code', '') "
        "end "
        "ui.messageBox{}");
    frames(1);
    typeText("xy");
    tap(8);
    typeText("z");
    EXPECT_EQ(lua("object.getProperty(field, 'text')"), "xz");
}

TEST_F(MessageBoxTest, ARunStartedWhilePausedLeavesThePause)
{
    setSessionPaused(true);
    run("ui.messageBox{type = 'a'} ui.messageBox{type = 'b'}");
    frames(1);
    run("ui.cancelActiveMessageBox()");
    frames(1);
    run("ui.cancelActiveMessageBox()");
    EXPECT_TRUE(session().paused);
    setSessionPaused(false);
}

TEST_F(MessageBoxTest, AButtonClosesTheBoxBeforeItsCodeAndAfterItsFunction)
{
    run("ui.messageBox{text = 'hello', ok_button = 'codeSaw = ui.isMessageBoxActive()'}");
    frames(1);
    auto buttons = parts<tarvoui::TextImageButton>(boxes().back());
    ASSERT_EQ(buttons.size(), 1u);
    click(buttons[0]);
    EXPECT_EQ(lua("codeSaw"), "false");

    run("function ui.createMessageBox(root) test.addButton(root, 'function', "
        "function() functionSaw = ui.isMessageBoxActive() end) end ui.messageBox{}");
    frames(1);
    tarvoui::Object* box = boxes().back();
    auto images = parts<tarvoui::ImageBox>(box);
    ASSERT_EQ(images.size(), 1u);
    click(images[0]);
    EXPECT_EQ(lua("functionSaw"), "true");
    EXPECT_EQ(lua("ui.isMessageBoxActive()"), "false");
}

TEST_F(MessageBoxTest, ThePlainBoxLaysItselfOutOnTheRoot)
{
    EXPECT_EQ(lua("ui.messageBox{}"), "true");
    frames(1);
    tarvoui::Object* box = boxes().back();
    tarvoui::Dataset& dataset = *ui()->getDataset();
    const std::string name = box->getName();
    struct Part {
        std::string name;
        vtypes::Rectangle rect;
    };
    const float m = (512.0f + 384.0f) / 2.0f;
    const float lw = 512.0f - 0.06f * m;
    const float lh = 384.0f - 0.22f * m;
    const Part expected[] = {
        {name, {0, 0, 1024, 768}},
        {name + "/wnd_bg", {256, 192, 512, 384}},
        {name + "/wnd", {0.01f * m, 0.01f * m, 512 - 0.02f * m, 384 - 0.02f * m}},
        {name + "/label", {0.02f * m, 0.02f * m, lw, lh}},
    };
    for (const Part& part : expected) {
        tarvoui::Object* object = dataset.tryGetObject(part.name);
        ASSERT_NE(object, nullptr) << part.name;
        EXPECT_FLOAT_EQ(object->getRect().x, part.rect.x) << part.name;
        EXPECT_FLOAT_EQ(object->getRect().y, part.rect.y) << part.name;
        EXPECT_FLOAT_EQ(object->getRect().w, part.rect.w) << part.name;
        EXPECT_FLOAT_EQ(object->getRect().h, part.rect.h) << part.name;
    }
    EXPECT_EQ(box->getZOrder(), 1000);
    auto labels = parts<tarvoui::Label>(box);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->getTextKey(), "{%s} {ERROR: MessageBox text not defined!}");
    // No button asked for: one "ok" that only closes the box.
    auto buttons = parts<tarvoui::TextImageButton>(box);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->getText(), "ok");
    EXPECT_FLOAT_EQ(buttons[0]->getRect().x, 0.02f * m + 0.05f * lw);
    EXPECT_FLOAT_EQ(buttons[0]->getRect().y, 0.02f * m + lh + 0.03f * m);
    EXPECT_FLOAT_EQ(buttons[0]->getRect().w, 0.9f * lw);
    EXPECT_FLOAT_EQ(buttons[0]->getRect().h, 0.12f * m);
    EXPECT_EQ(static_cast<LuaInterface::LuaCallbackEvent*>(buttons[0]->getEvent("Click"))->code, "");
}

// A box lies above every object of the game's on the UI root, whatever its z-order, also above one
// raised while the box shows; the error screen and the cursor stay above the box. Every z-order reads
// back as it was set, the game's through its scripts too, while the box shows and after it.
TEST_F(MessageBoxTest, ABoxLiesAboveTheGamesObjectsAndUnderTheErrorScreenAndTheCursor)
{
    run("function ui.getCursorMode() return 'arrow' end "
        "function ui.createCursor(mode, cursor) cursorName = cursor.__name end "
        "screen = object.create('ImageBox', 'test_screen', 'ui.root', {w = 1024, h = 768}) "
        "ui.messageBox{text = 'hello'}");
    frames(1);
    tarvoui::Object* box = ui()->getMessageBoxRoot();
    ASSERT_NE(box, nullptr);
    ui()->showError("test error");
    frames(1);
    tarvoui::Dataset& dataset = *ui()->getDataset();
    tarvoui::Object* screen = dataset.tryGetObject("test_screen");
    tarvoui::Object* error = dataset.tryGetObject("vorn_ui_error_bg");
    tarvoui::Object* cursor = dataset.tryGetObject(ystr(lua("cursorName")).replace("ui.", ""));
    ASSERT_TRUE(screen && error && cursor);
    const auto expectMadeZOrders = [&](const std::string& when) {
        EXPECT_EQ(box->getZOrder(), 1000) << when;
        EXPECT_EQ(error->getZOrder(), 5000) << when;
        EXPECT_EQ(cursor->getZOrder(), 100000) << when;
        EXPECT_EQ(lua("object.getProperty('" + box->getFullName() + "', 'zorder')"), "1000") << when;
    };
    expectMadeZOrders("shown");
    // The child of the UI root whose part lies under the point.
    const auto topAt = [](float x, float y) {
        tarvoui::Object* object = ui()->getRootObject()->getChildUnderPoint(x, y);
        while (object && object->getParent() != ui()->getRootObject())
            object = object->getParent();
        return object;
    };
    for (const char* zOrder : {"0", "1000", "5000", "100000", "2147483647", "-2147483648"}) {
        run(std::string("object.setProperty(screen, 'zorder', ") + zOrder + ")");
        frames(1);
        const auto& children = ui()->getRootObject()->childObjects;
        const auto at = [&](tarvoui::Object* child) { return children.indexOf(child); };
        EXPECT_LT(at(screen), at(box)) << zOrder;
        EXPECT_LT(at(box), at(error)) << zOrder;
        EXPECT_LT(at(error), at(cursor)) << zOrder;
        EXPECT_EQ(topAt(10.0f, 10.0f), error) << zOrder;
        EXPECT_EQ(screen->getZOrder(), std::stoi(zOrder));
        expectMadeZOrders(zOrder);
    }
    ui()->onErrorContinueClicked(nullptr);
    EXPECT_EQ(topAt(10.0f, 10.0f), box);
    const ystr boxName = box->getName();
    run("ui.cancelActiveMessageBox()");
    frames(70);
    EXPECT_EQ(dataset.tryGetObject(boxName), nullptr);
    EXPECT_EQ(screen->getZOrder(), -2147483647 - 1);
    EXPECT_EQ(cursor->getZOrder(), 100000);
}

// Two boxes in a row: the first one's answer, a function, queues the second, which comes while the first
// fades. Whatever z-order the game's screen under them has, the second lies over the first, and a real
// click on its part, at the place of the first one's part, answers it; the screen takes nothing.
class MessageBoxInARowTest : public MessageBoxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MessageBoxInARowTest, TheSecondBoxLiesOverTheFadingFirstAndTakesTheClick)
{
    run(std::string("screenClicks = 0 answers = {} "
                    "screen = object.create('ImageBox', 'test_screen', 'ui.root', {w = 1024, h = 768}) "
                    "object.setProperty(screen, 'zorder', ") +
        GetParam() +
        ") "
        "object.assignEvent(screen, 'Click', function() screenClicks = screenClicks + 1 end) "
        "function ui.createMessageBox(root, kind) "
        "  local part = object.create('ImageBox', 'answer_' .. kind, root, {x = 100, y = 100, w = 50, h = 50}) "
        "  object.assignEvent(part, 'Click', function() "
        "    answers[kind] = (answers[kind] or 0) + 1 "
        "    if kind == 'first' then ui.messageBox{type = 'second'} end "
        "  end) "
        "end "
        "ui.messageBox{type = 'first'}");
    frames(1);
    ASSERT_EQ(type(), "first");
    tarvoui::Object* first = ui()->getMessageBoxRoot();
    press(125.0f, 125.0f);
    release(125.0f, 125.0f);
    frames(2);
    ASSERT_EQ(type(), "second");
    tarvoui::Object* second = ui()->getMessageBoxRoot();
    ASSERT_NE(ui()->getDataset()->tryGetObject(first->getName()), nullptr) << "the first box fades";
    const auto& children = ui()->getRootObject()->childObjects;
    EXPECT_LT(children.indexOf(first), children.indexOf(second));
    press(125.0f, 125.0f);
    release(125.0f, 125.0f);
    frames(1);
    EXPECT_EQ(lua("answers.first"), "1");
    EXPECT_EQ(lua("answers.second"), "1") << "the click on the second box's part was lost";
    EXPECT_EQ(type(), "nil");
    EXPECT_EQ(lua("screenClicks"), "0");
    EXPECT_EQ(lua("object.getProperty(screen, 'zorder')"), GetParam());
    EXPECT_EQ(second->getZOrder(), 1000);
    run("object.destroy(screen)");
}

INSTANTIATE_TEST_SUITE_P(ScreenZOrders, MessageBoxInARowTest, ::testing::Values("0", "2000", "100000"));

// The error screen lies over every object of the game's on the UI root, whatever its z-order, with no box
// showing: a real click on Continue takes it away, and the object under it takes no press.
class ErrorScreenOverTheGameTest : public MessageBoxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ErrorScreenOverTheGameTest, ContinueTakesARealClickAndNothingUnderItIsPressed)
{
    run(std::string("pressed, clicks = 0, 0 "
                    "screen = object.create('ImageButton', 'test_screen', 'ui.root', {w = 1024, h = 768}) "
                    "object.setProperty(screen, 'zorder', ") +
        GetParam() +
        ") "
        "object.assignEvent(screen, 'Click', function() clicks = clicks + 1 end) "
        "object.assignEvent(screen, 'MouseDown', function() pressed = pressed + 1 end)");
    frames(1);
    ui()->showError("test error");
    frames(1);
    ASSERT_TRUE(ui()->isErrorShown());
    tarvoui::Object* resume = ui()->getDataset()->tryGetObject("vorn_ui_error_bg/continue");
    ASSERT_NE(resume, nullptr);
    const vtypes::Rectangle rect = resume->getBoundingRect(nullptr);
    const float x = rect.x + rect.w / 2.0f;
    const float y = rect.y + rect.h / 2.0f;
    press(10.0f, 10.0f);
    release(10.0f, 10.0f);
    frames(1);
    EXPECT_TRUE(ui()->isErrorShown());
    press(x, y);
    release(x, y);
    frames(1);
    EXPECT_FALSE(ui()->isErrorShown()) << "Continue did not take the click";
    EXPECT_EQ(lua("pressed .. ' ' .. clicks"), "0 0");
    EXPECT_EQ(ui()->getDataset()->tryGetObject("test_screen")->getZOrder(), std::stoi(GetParam()));
    run("object.destroy(screen)");
}

INSTANTIATE_TEST_SUITE_P(ScreenZOrders, ErrorScreenOverTheGameTest,
                         ::testing::Values("0", "5000", "100000", "2147483647"));

// A game object named like the error screen is the game's like any other: a box shows over it, and the
// box's part takes a real click.
TEST_F(MessageBoxTest, AGameObjectNamedLikeTheErrorScreenLiesUnderABox)
{
    run("clicks, answered = 0, 0 "
        "fake = object.create('ImageBox', 'vorn_ui_error_bg', 'ui.root', {w = 1024, h = 768}) "
        "object.assignEvent(fake, 'Click', function() clicks = clicks + 1 end) "
        "function ui.createMessageBox(root) "
        "  local part = object.create('ImageBox', 'answer', root, {x = 100, y = 100, w = 50, h = 50}) "
        "  object.assignEvent(part, 'Click', function() answered = answered + 1 end) "
        "end "
        "ui.messageBox{text = 'sure?'}");
    frames(1);
    ASSERT_TRUE(ui()->isMessageBoxActive());
    press(125.0f, 125.0f);
    release(125.0f, 125.0f);
    frames(1);
    EXPECT_EQ(lua("answered .. ' ' .. clicks"), "1 0");
    EXPECT_FALSE(ui()->isMessageBoxActive());
    EXPECT_EQ(lua("object.getProperty(fake, 'zorder')"), "0");
    run("object.destroy(fake)");
}

TEST_F(MessageBoxTest, ABuilderThatMakesNothingGivesThePlainBoxWithTheParameters)
{
    run("function ui.createMessageBox() end ui.messageBox{type = 't', text = 'hello', f = print}");
    frames(1);
    auto labels = parts<tarvoui::Label>(boxes().back());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->getTextKey(),
              "{%s} {ERROR: Unable to create Message Box!\ncreateMessageBox() exists but it didn't create any "
              "objects.\n\nParams:\nf: <function>, ok_button: , text: hello}");
    EXPECT_FALSE(ui()->isErrorShown());
}

TEST_F(MessageBoxTest, AFailingBuilderShowsTheErrorAndThePlainBox)
{
    run("function ui.createMessageBox() error('builder broke') end ui.messageBox{text = 'hello'}");
    frames(1);
    EXPECT_TRUE(ui()->isErrorShown());
    bool found = false;
    for (const auto& line : log.lines())
        found = found || (line.message.find("builder broke") != std::string::npos &&
                          line.message.find("MessageBox: callback = ui.createMessageBox, params = ok_button: , "
                                            "text: hello") != std::string::npos);
    EXPECT_TRUE(found);
    EXPECT_EQ(parts<tarvoui::TextImageButton>(boxes().back()).size(), 1u);
}

TEST_F(MessageBoxTest, ScriptValuesReachTheBuilderAndTheirReferencesGoWithTheBox)
{
    run("function f() end "
        "function ui.createMessageBox(root, kind, params) got = params test.addButton(root, 'code', '') end "
        "ui.messageBox{type = 'v', f = f, t = {}, b = true, text = '$lua_ref:5', n = 3}");
    EXPECT_EQ(registryReferences(), references + 3);
    frames(1);
    EXPECT_EQ(lua("got.f == f"), "true");
    EXPECT_EQ(lua("type(got.t)"), "table");
    EXPECT_EQ(lua("got.b"), "true");
    EXPECT_EQ(lua("got.text"), "$lua_ref:5");
    EXPECT_EQ(lua("got.n"), "3");
    EXPECT_EQ(lua("got.type"), "nil");
    run("got = nil ui.cancelActiveMessageBox()");
    // The box's button still holds the code callback until the box is gone, but no reference.
    EXPECT_EQ(registryReferences(), references);
}

TEST_F(MessageBoxTest, AClosingBoxFadesForASecondAndTakesNoClick)
{
    run("ui.messageBox{text = 'hello'}");
    frames(1);
    tarvoui::Object* box = boxes().back();
    const std::string name = box->getName();
    run("ui.cancelActiveMessageBox()");
    tarvoui::Object* blocker = ui()->getDataset()->tryGetObject(name + "/click_blocker");
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->getParent(), box);
    frames(1);
    EXPECT_EQ(ui()->getRootObject()->getChildUnderPoint(512.0f + 100.0f, 192.0f + 350.0f), blocker);
    frames(50);
    EXPECT_NE(ui()->getDataset()->tryGetObject(name), nullptr);
    frames(15);
    EXPECT_EQ(ui()->getDataset()->tryGetObject(name), nullptr);
}

TEST_F(MessageBoxTest, TheShowingBoxsRootIsNotDestroyedByScriptsUntilItCloses)
{
    run("ui.messageBox{text = 'hello'}");
    frames(1);
    const std::string name = boxes().back()->getFullName();
    EXPECT_EQ(lua("select(2, pcall(object.destroy, '" + name + "'))"),
              "object.destroy(): '" + name + "' is kept by the engine and cannot be destroyed.");
    run("ui.cancelActiveMessageBox()");
    // Closing, it is the script's to destroy.
    EXPECT_EQ(lua("pcall(object.destroy, '" + name + "')"), "true");
    frames(70);
    EXPECT_TRUE(boxes().empty());
}

// As a held key opens and closes a menu box again and again: every box closed within the second the
// earlier ones take to fade gets a name of its own, and so does every part the engine adds to close
// them. (A closing box's parts are named after the box; the box numbered ten times the first box's
// number and one more once found its name taken.)
TEST_F(MessageBoxTest, BoxesOpenedAndClosedInQuickSuccessionNeverTakeEachOthersNames)
{
    const auto showAndClose = [this] {
        run("ui.messageBox{type = 'menu'}");
        frames(1, 0.0f);
        EXPECT_EQ(type(), "menu");
        const std::string name = boxes().back()->getName();
        run("ui.cancelActiveMessageBox()");
        return std::stoi(name.substr(std::string("vorn_messagebox").size()));
    };
    const int first = showAndClose();
    int last = first;
    while (last <= first * 10 + 1 && !ui()->isErrorShown())
        last = showAndClose();
    EXPECT_FALSE(ui()->isErrorShown());
    EXPECT_EQ(log.countContaining("already exists"), 0);
    EXPECT_EQ(int(boxes().size()), last - first + 1) << "every box is still fading";
}

// The game's ui.OnGamePaused, which the first box of a run calls, clears the queue: nothing is shown,
// nothing fails, and the game is not left paused.
TEST_F(MessageBoxTest, APauseHookThatClearsTheQueueShowsNothingAndLeavesTheGameRunning)
{
    run("function ui.OnGamePaused() table.insert(trace, 'paused') ui.clearQueuedMessageBoxes() end "
        "function ui.OnGameUnpaused() table.insert(trace, 'unpaused') end "
        "ui.messageBox{type = 'a'}");
    frames(1);
    EXPECT_FALSE(ui()->isErrorShown());
    EXPECT_EQ(type(), "nil");
    EXPECT_FALSE(session().paused);
    EXPECT_EQ(trace(), (std::vector<std::string>{"paused", "unpaused"}));
    // The next box starts a run of its own.
    run("ui.OnGamePaused = nil ui.messageBox{type = 'b'}");
    frames(1);
    EXPECT_EQ(type(), "b");
    EXPECT_TRUE(session().paused);
    run("ui.cancelActiveMessageBox()");
    EXPECT_FALSE(session().paused);
}

// Argument errors, after the position prefix.
struct ErrorCase {
    const char* code;
    const char* error;
};

class MessageBoxErrorTest : public MessageBoxTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MessageBoxErrorTest, RaisesTheError)
{
    EXPECT_EQ(scriptOutcome(GetParam().code), GetParam().error) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, MessageBoxErrorTest,
    ::testing::Values(
        ErrorCase{"ui.messageBox('x')", "Error calling ui.messageBox(table), passed argument 1 as a string, expected table"},
        ErrorCase{"ui.messageBox()", "Error calling ui.messageBox(table) with 0 arguments, function expects 1 arguments)"},
        ErrorCase{"ui.messageBox({[{}] = 1})", "C++ interface: Unable to convert table to string at stack index 4"},
        ErrorCase{"ui.messageBox(nil)", "ui.messageBox(): the parameters must be a table, got nil"},
        ErrorCase{"ui.messageBox(io.stdout)", "ui.messageBox(): the parameters must be a table, got userdata"},
        ErrorCase{"ui.getNumQueuedMessageBoxTypes()",
                  "Error calling ui.getNumQueuedMessageBoxTypes(string) with 0 arguments, function expects 1 arguments)"}));

class MessageBoxWithoutUITest : public vorn::testing::LuaTest {};

TEST_F(MessageBoxWithoutUITest, EveryFunctionAsksForTheUIRoot)
{
    for (const char* call : {"ui.messageBox({})", "ui.isMessageBoxActive()", "ui.getActiveMessageBoxType()",
                             "ui.getNumQueuedMessageBoxTypes('')", "ui.cancelActiveMessageBox()",
                             "ui.clearQueuedMessageBoxes()"})
        EXPECT_EQ(outcome(call), "Lua function needs to access the UI instance, but UI hasn't been initialised yet.")
            << call;
}

} // namespace
