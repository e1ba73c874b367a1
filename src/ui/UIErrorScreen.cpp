// The in-game error screen: script errors and warnings appear over everything else, on black that
// covers the game, with the error text, the Lua stack trace and the context, and two buttons. "Continue" removes the screen and the
// game goes on; "Quit Game" ends the program. While the screen is up the session does not advance.

#include <vorn/ui/UI.h>

#include "ModalCover.h"

#include <merok/renderer.h>
#include <tarvo/systeminfo.h>
#include <tarvo/tarvo.h>
#include <tarvo/valuetext.h>
#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/event.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/label.h>
#include <tarvoui/scrollarea.h>
#include <tarvoui/scrollbar.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/togglebutton.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/ui/DebugFont.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

namespace vorn {

namespace {

const char* const kScreenName = "vorn_ui_error_bg";
const char* const kTraceMark = "\nstack traceback:\n";
const char* const kWarningMark = "WARNING: ";
// The exit status of a program ended from the error screen.
constexpr int kErrorExitStatus = 1;

// The text as the renderer shows it literally: every "[" becomes merok's "[]".
ystr literalText(const ystr& text)
{
    return text.replace("[", "[]");
}

// The screen's text: the message (shown literally) with the stack trace and context set apart and
// the headings highlighted, and for a warning the paragraph that explains what a warning is.
ystr composeErrorText(const ystr& message, bool warning)
{
    ystr text;
    ystr before;
    ystr rest;
    if (message.split(kTraceMark, before, rest)) {
        ystr trace = rest;
        ystr context;
        if (!rest.split("Context: ", trace, context)) {
            trace.clear();
            context.clear();
        }
        text = "[x:1.3]" + literalText(before) + "[/x]\n\n[c:00FF00]STACK TRACE[/c]\n" + literalText(trace) +
               "[c:00FF00]-----------------[/c]\nContext: " + literalText(context);
    } else {
        text = literalText(message);
    }
    text = text.replace("Context:", "[c:FFFF00]Context:[/c]").replace("C++ file:", "[c:FFFF00]C++ file:[/c]");
    if (warning)
        text = text.replace(kWarningMark, "") +
               "\n[c:00FF00]-----------------[/c]\n[c:00FFFF]This is a 'Warning Error'. It's not a critical issue so "
               "it won't show up in a Release build, however you should treat it as seriously as any other "
               "error.[/c]";
    return text;
}

tarvo::Color color(const char* text)
{
    tarvo::Color value;
    value.set(text);
    return value;
}

} // namespace

bool UI::isErrorShown()
{
    return errorScreen.get() != nullptr;
}

void UI::showError(const ystr& message)
{
    const bool warning = message.find(kWarningMark) != ystr::npos;
    yktypes::Log::write("scripting", warning ? message : "Scripting Error: " + message, 4);
    if (isErrorShown() || errorScreenComing || !dataset || !root || !merok::renderer)
        return;
    // The screen is modal: every press held now ends first, once and without a click, so that its
    // release under the screen reaches nothing of the game's. The scene's cancel hook is game code, run
    // before the screen is up; an error it raises is only logged, and this message is the one shown.
    {
        struct Coming {
            bool& flag;
            explicit Coming(bool& f) : flag(f) { flag = true; }
            ~Coming() { flag = false; }
        } coming(errorScreenComing);
        cancelHeldPresses();
    }
    if (!root)
        return;

    createDebugFont();
    merok::Renderer& renderer = *merok::renderer;
    const float W = root->getWidth();
    const float H = root->getHeight();

    // One text line about a fifth of an inch high on the display.
    merok::Font* debugFont = renderer.getFont("debug");
    const float lineHeight = debugFont ? debugFont->getHeight() * debugFont->getScale() * debugFont->getBaseScale()
                                       : 22.0f;
    float dpi = tarvo::getSystemInfo().displayDpi;
    if (dpi <= 0.0f)
        dpi = 96.0f;
    const float extent = root->getScale().y * lineHeight / dpi;
    const float scale = extent > 0.0f ? 0.2f / extent : 1.0f;
    const ystr bodyFont = ystr::format("debug:%f", scale);
    const ystr titleFont = ystr::format("debug:%f", 1.5f * scale);

    float buttonWidth = 1.5f * renderer.getTextWidth(bodyFont, "Quit Game");
    float buttonHeight = 1.5f * renderer.getTextHeight(bodyFont, "Quit Game", 1000000.0f);
    if (buttonWidth > 0.45f * W)
        buttonWidth = 0.45f * W;
    if (buttonHeight > 0.17f * H)
        buttonHeight = 0.17f * H;

    // Over everything of the game's by its band; it takes the presses its buttons and text leave.
    // The screen is known by the watch kept of it, not by its name: a game object of the same name is the
    // game's, and the screen then takes another.
    const ystr screenName = dataset->tryGetObject(kScreenName) ? tarvo::generateName(kScreenName) : ystr(kScreenName);
    auto* background = new ModalCover(screenName, vtypes::Rectangle(0.0f, 0.0f, W, H));
    try {
        dataset->registerObjects(background);
    } catch (...) {
        delete background;
        throw;
    }
    // Opaque: what lies under the screen, bright pictures included, does not show beside its text
    // and buttons.
    background->setImageByName("0x000000");
    background->setZOrder(5000);
    background->band = kErrorScreenBand;
    background->anchorLeft = background->anchorRight = background->anchorTop = background->anchorBottom = true;
    root->attachChild(background);
    errorScreen = background;
    // The game is frozen behind the screen: the calls its objects have queued, and those they queue
    // meanwhile, wait until the screen goes (Continue destroys it); the screen's own parts run theirs.
    tarvoui::setModalObject(background);

    const auto add = [](tarvoui::Object* parent, tarvoui::Object* child) { parent->attachAndRegisterChild(child); };

    auto* title = new tarvoui::Label(screenName + "/title", vtypes::Rectangle(0.0f, 0.0f, W, 0.17f * H));
    title->setHorzFormatting(7);
    title->setFont(titleFont);
    title->setText(warning ? "Warning!" : "Scripting Error!");
    title->setTextColor(color(warning ? "0x00FFFF" : "0xFFFF00"));
    add(background, title);

    const ystr text = composeErrorText(message, warning);
    auto* label = new tarvoui::Label(screenName + "/label",
                                     vtypes::Rectangle(0.05f * W, 0.175f * H, 0.9f * W, 0.82f * H - 1.5f * buttonHeight));
    label->setHorzFormatting(5);
    label->setFont(bodyFont);
    const float textHeight = renderer.getTextHeight(bodyFont, text, label->getWidth());
    if (textHeight > label->getHeight()) {
        auto* container = new tarvoui::Container(screenName + "/container", label->getRect());
        auto* area = new tarvoui::ScrollArea(screenName + "/scrollarea",
                                             vtypes::Rectangle(0.0f, 0.0f, label->getWidth(), textHeight));
        area->setProperty("allow_drag", "1");
        auto* bar = new tarvoui::ScrollBarV(screenName + "/scrollbar",
                                            vtypes::Rectangle(label->getWidth(), 0.0f, 0.01f * W, label->getHeight()));
        bar->setColor(color("FFFFFF"));
        bar->setProperty("use_fading", "0");
        label->setPosition(0.0f, 0.0f);
        label->setHeight(textHeight);
        add(background, container);
        add(container, area);
        add(container, bar);
        add(area, label);
    } else {
        add(background, label);
    }
    label->setText(text);

    const float buttonY = H - 1.5f * buttonHeight;
    const struct {
        const char* name;
        const char* caption;
        float x;
        void (UI::*handler)(tarvoui::EventInfo*);
    } buttons[] = {
        {"/quit", "Quit Game", 0.48f * W - buttonWidth, &UI::onErrorQuitClicked},
        {"/continue", "Continue", 0.52f * W, &UI::onErrorContinueClicked},
    };
    for (const auto& spec : buttons) {
        auto* button = new tarvoui::TextImageButton(screenName + spec.name,
                                                    vtypes::Rectangle(spec.x, buttonY, buttonWidth, buttonHeight));
        button->setText(spec.caption);
        button->setProperty("background_color", "0000007F");
        button->setFont(bodyFont);
        add(background, button);
        button->registerEvent("Click", new tarvoui::MemberCallbackEvent<UI>(this, spec.handler));
    }
}

void UI::onErrorQuitClicked(tarvoui::EventInfo*)
{
    // The game ended on an error: the program's exit status says so.
    tarvo::setExitStatus(kErrorExitStatus);
    try {
        LuaInterface::execute(luaState(), "vorn.endProgram()", "", "");
    } catch (const yktypes::exception& e) {
        yktypes::Log::error("vorn", e.getMessage());
        if (tarvo::window)
            tarvo::window->stopMainLoop();
    }
}

void UI::onErrorContinueClicked(tarvoui::EventInfo*)
{
    if (!dataset)
        return;
    tarvoui::Object* screen = errorScreen;
    if (!screen)
        return;
    // A failed scene switch left no scene to go on in: the game goes back to the scene it was in, through
    // a fade that also clears what a failed fade left; without one the screen stays, Quit Game its way out.
    if (!activeScene() && session().switchFailed) {
        if (session().sceneBeforeFailedSwitch.empty()) {
            log("No scene to continue in after the failed scene switch; the error screen stays");
            return;
        }
        queueLuaStatement(switchStatement(session().sceneBeforeFailedSwitch, 0.0, "fade"));
    }
    dataset->destroyObjects(screen);
}

} // namespace vorn
