// The in-game error screen on a 1024 x 768 interface root: its layout, the composed text, warnings,
// tall texts, a second error while one is shown, and its two buttons.

#include <vorn/testing/scenetesting.h>

#include <merok/renderer.h>
#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/scrollbar.h>
#include <tarvoui/togglebutton.h>

using namespace vorn;

namespace {

using vorn::testing::SceneTest;

class ErrorScreenTest : public SceneTest {
protected:
    // The size is fixed because the tests below compare positions worked out from 1024 by 768.
    std::function<void()> configure() override
    {
        return [this] {
            window->width = 1024;
            window->height = 768;
        };
    }
    // Takes the part's path below the background, with an empty name for the background itself.
    // The result is null both when the part does not exist and when it is not a T.
    template <class T = tarvoui::Object>
    T* part(const std::string& name)
    {
        tarvoui::Object* object = ui()->getDataset()->tryGetObject("vorn_ui_error_bg" + name);
        return dynamic_cast<T*>(object);
    }
    // Reads the label without a null check, so call it only while the screen is up.
    std::string shownText() { return part<tarvoui::Label>("/label")->getText(); }
};

// A failed ASSERT here ends only this helper, not the test that called it. The tolerance takes up
// float rounding in products such as 0.17 * 768.
void expectRect(tarvoui::Object* object, float x, float y, float w, float h)
{
    ASSERT_NE(object, nullptr);
    EXPECT_NEAR(object->getX(), x, 0.01f) << object->getName();
    EXPECT_NEAR(object->getY(), y, 0.01f) << object->getName();
    EXPECT_NEAR(object->getWidth(), w, 0.01f) << object->getName();
    EXPECT_NEAR(object->getHeight(), h, 0.01f) << object->getName();
}

TEST_F(ErrorScreenTest, AShortErrorFillsTheLayoutOfTheRoot)
{
    ui()->showError("Something failed");
    ASSERT_TRUE(ui()->isErrorShown());
    auto* background = part<tarvoui::ImageBox>("");
    expectRect(background, 0, 0, 1024, 768);
    EXPECT_EQ(background->getParent(), static_cast<tarvoui::Object*>(ui()->getRootObject()));
    EXPECT_EQ(background->getZOrder(), 5000);
    EXPECT_EQ(background->getImageName(), "ui.0x000000");

    auto* title = part<tarvoui::Label>("/title");
    // The title spans the width and the top 17 percent of the height: 0.17 * 768 = 130.56.
    expectRect(title, 0, 0, 1024, 130.56f);
    EXPECT_EQ(title->getText(), "Scripting Error!");
    EXPECT_EQ(title->getProperty("text_color"), "FFFF00FF");

    auto* quit = part<tarvoui::TextImageButton>("/quit");
    auto* resume = part<tarvoui::TextImageButton>("/continue");
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(resume, nullptr);
    // The buttons' size is read back instead of being written down; only their placement is
    // checked against it.
    const float a = resume->getWidth();
    const float b = resume->getHeight();
    EXPECT_GT(a, 0.0f);
    EXPECT_GT(b, 0.0f);
    // The left edge is 0.52 * 1024 = 532.48. A top at 1.5 button heights above the bottom leaves
    // half a button height free below. The quit button ends at 0.48 * 1024 = 491.52, so the gap
    // between the two is 40.96.
    expectRect(resume, 532.48f, 768 - 1.5f * b, a, b);
    expectRect(quit, 0.48f * 1024 - a, 768 - 1.5f * b, a, b);
    EXPECT_EQ(quit->getText(), "Quit Game");
    EXPECT_EQ(resume->getText(), "Continue");

    auto* label = part<tarvoui::Label>("/label");
    // These are 5 percent of the width, 17.5 percent of the height and 90 percent of the width.
    // The label ends at 134.4 + 629.76 - 1.5b = 764.16 - 1.5b, which is 3.84 above the buttons.
    expectRect(label, 51.2f, 134.4f, 921.6f, 0.82f * 768 - 1.5f * b);
    EXPECT_EQ(label->getParent(), static_cast<tarvoui::Object*>(background));
    EXPECT_EQ(shownText(), "Something failed");
    EXPECT_EQ(part("/container"), nullptr);
    EXPECT_EQ(part("/scrollarea"), nullptr);
    EXPECT_EQ(log.count("Scripting Error: Something failed"), 1);

    // One line is about a fifth of an inch high at 96 dots per inch.
    const ystr font = label->getFont();
    // The font name is this prefix followed by a number for the size, which the last check parses
    // from position 6 on.
    ASSERT_EQ(font.substr(0, 6), "debug:");
    // The huge width keeps the text on one line, so the height is that of a single line: 19.2 give
    // or take 4.
    EXPECT_NEAR(merok::renderer->getTextHeight(font, "Quit Game", 1000000.0f), 0.2f * 96.0f, 4.0f);
    ASSERT_EQ(title->getFont().substr(0, 6), "debug:");
    EXPECT_NEAR(ystr(title->getFont().substr(6)).toFloat(), 1.5f * ystr(font.substr(6)).toFloat(), 1e-5f);
}

TEST_F(ErrorScreenTest, TheTextSetsTheTraceAndContextApartAndShowsBracketsLiterally)
{
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"[Session:203] Can't switch, see Context: here", "[]Session:203] Can't switch, see [c:FFFF00]Context:[/c] here"},
        {"failed in C++ file: Scene.cpp", "failed in [c:FFFF00]C++ file:[/c] Scene.cpp"},
        {"<a.lua>:1: boom\nstack traceback:\n\t[C]: in ?\nContext: x = [1]",
         "[x:1.3]<a.lua>:1: boom[/x]\n\n[c:00FF00]STACK TRACE[/c]\n\t[]C]: in ?\n[c:00FF00]-----------------[/c]\n"
         "[c:FFFF00]Context:[/c] x = []1]"},
        {"boom\nstack traceback:\n\tno context",
         "[x:1.3]boom[/x]\n\n[c:00FF00]STACK TRACE[/c]\n[c:00FF00]-----------------[/c]\n[c:FFFF00]Context:[/c] "},
    };
    // Each message needs the screen closed again, because an error raised while one is shown
    // leaves the text as it was. In the expected texts a literal opening bracket is written as [],
    // and a trace without a context still gets an empty Context heading.
    for (const auto& c : cases) {
        ui()->showError(c.message);
        EXPECT_EQ(shownText(), c.shown) << c.message;
        ui()->onErrorContinueClicked(nullptr);
    }
}

TEST_F(ErrorScreenTest, AWarningIsLoggedAsItIsAndTitledInCyan)
{
    // The prefix alone makes this a warning: it is cut from the shown text but stays in the logged
    // line.
    ui()->showError("WARNING: careful");
    EXPECT_EQ(log.count("WARNING: careful"), 1);
    EXPECT_EQ(log.countContaining("Scripting Error"), 0);
    auto* title = part<tarvoui::Label>("/title");
    EXPECT_EQ(title->getText(), "Warning!");
    EXPECT_EQ(title->getProperty("text_color"), "00FFFFFF");
    EXPECT_EQ(shownText(), "careful\n[c:00FF00]-----------------[/c]\n[c:00FFFF]This is a 'Warning Error'. It's not a "
                           "critical issue so it won't show up in a Release build, however you should treat it as "
                           "seriously as any other error.[/c]");
}

TEST_F(ErrorScreenTest, ATallTextScrollsInAContainerWithTheLabelAsTallAsTheText)
{
    std::string message;
    for (int i = 0; i < 200; ++i)
        message += "line " + std::to_string(i) + "\n";
    ui()->showError(message);
    auto* container = part<tarvoui::Container>("/container");
    auto* area = part<tarvoui::ScrollArea>("/scrollarea");
    auto* bar = part<tarvoui::ScrollBarV>("/scrollbar");
    auto* label = part<tarvoui::Label>("/label");
    ASSERT_NE(container, nullptr);
    ASSERT_NE(area, nullptr);
    ASSERT_NE(bar, nullptr);
    const float b = part("/continue")->getHeight();
    expectRect(container, 51.2f, 134.4f, 921.6f, 0.82f * 768 - 1.5f * b);
    // Measured with the label's own font and width, so lines break as they do on the screen and
    // the result can be compared with the label's height.
    const float textHeight = merok::renderer->getTextHeight(label->getFont(), ystr(message), 921.6f);
    EXPECT_GT(textHeight, container->getHeight());
    expectRect(area, 0, 0, 921.6f, textHeight);
    // The bar starts where the text area ends and is 0.01 * 1024 = 10.24 wide. It is as tall as
    // the container, not as the text.
    expectRect(bar, 921.6f, 0, 10.24f, container->getHeight());
    expectRect(label, 0, 0, 921.6f, textHeight);
    EXPECT_EQ(label->getParent(), static_cast<tarvoui::Object*>(area));
    EXPECT_EQ(area->getProperty("allow_drag"), "1");
}

TEST_F(ErrorScreenTest, AHugeTextWithBracketsIsShownWithoutFailing)
{
    ystr message;
    // Repeats unknown tags, a closing tag, stray brackets and a missing font until the text passes
    // 100 KiB; the frames below then run with it on the screen.
    while (message.size() < 100 * 1024)
        message += "[c:zz] [/c] [x] ]]] [[ [f:nofont] text ";
    ui()->showError(message);
    EXPECT_TRUE(ui()->isErrorShown());
    frames(2);
}

TEST_F(ErrorScreenTest, ASecondErrorWhileOneIsShownIsOnlyLogged)
{
    ui()->showError("first");
    ui()->showError("second");
    EXPECT_EQ(shownText(), "first");
    EXPECT_EQ(log.count("Scripting Error: second"), 1);
}

TEST_F(ErrorScreenTest, ContinueRemovesTheScreenOnceAndTheGameGoesOn)
{
    switchTo("ch1.room1");
    ui()->showError("stop");
    // The scene's update counter is read after the error came up, so any update in the next three
    // frames would show as a difference.
    const std::string before = lua("sceneUpdates.room1");
    frames(3);
    // The session is held while the screen is up.
    EXPECT_EQ(lua("sceneUpdates.room1"), before);
    auto* resume = part<tarvoui::TextImageButton>("/continue");
    ASSERT_NE(resume, nullptr);
    // Both clicks come before a frame runs, so the second must not fail on a screen that the first
    // is already closing. The direct call further down does the same with no screen left.
    resume->triggerEvent("Click", nullptr);
    resume->triggerEvent("Click", nullptr);
    frames(1);
    EXPECT_FALSE(ui()->isErrorShown());
    ui()->onErrorContinueClicked(nullptr);
    frames(2);
    EXPECT_NE(lua("sceneUpdates.room1"), before);
}

TEST_F(ErrorScreenTest, QuitEndsTheProgramThroughTheScriptFunction)
{
    ui()->showError("fatal");
    EXPECT_TRUE(tarvo::window->isRunning());
    // The program is checked after a frame, since the event's handler need not have run when
    // triggerEvent returns.
    part<tarvoui::TextImageButton>("/quit")->triggerEvent("Click", nullptr);
    frames(1);
    EXPECT_FALSE(tarvo::window->isRunning());
}

TEST_F(ErrorScreenTest, QuitStillEndsTheProgramWhenAScriptReplacedEndProgram)
{
    // With the script function gone, the quit handler has to stop the window by itself. It is
    // called directly, and the window has stopped without another frame.
    LuaInterface::execute(luaState(), "vorn.endProgram = nil", "", "");
    ui()->showError("fatal");
    ui()->onErrorQuitClicked(nullptr);
    EXPECT_FALSE(tarvo::window->isRunning());
}

} // namespace
