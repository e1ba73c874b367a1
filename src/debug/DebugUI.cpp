/*
 * Runs the developer overlay: a tabbed panel, a console, debug cursors, time warp and shortcuts.
 * update drives the console, the tabs and a status line in the window title, while draw paints the
 * frame rate and the warp mark. The key handlers keep the modifier flags that the time factor, the
 * cursor choice and the pointer handling read. A panel has to be built before a tab is activated
 * in it, and its tab deactivated before the panel is destroyed.
 */
#include <vorn/debug/DebugUI.h>

#include <cmath>

#include <merok/font.h>
#include <merok/layout.h>
#include <merok/renderer.h>
#include <nims/desktop.h>
#include <tarvo/color.h>
#include <tarvo/systeminfo.h>
#include <tarvo/timer.h>
#include <tarvo/valuetext.h>
#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/dataset.h>
#include <tarvoui/editbox.h>
#include <tarvoui/event.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/togglebutton.h>
#include <vorn/core/ActionMap.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Config.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <vorn/debug/DebugTab.h>
#include <vorn/debug/DebugTabAudio.h>
#include <vorn/debug/DebugTabDashboard.h>
#include <vorn/debug/DebugTabScene.h>
#include <vorn/debug/DebugTabTexture.h>
#include <vorn/debug/DebugTabVideo.h>
#include <vorn/debug/DebugUIConsole.h>
#include <vorn/debug/MultiTouchDebugCursor.h>
#include <vorn/objects/ActionMapObject.h>
#include <vorn/ui/UI.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/stream.h>

namespace vorn {

namespace {

const char* const kLogTag = "DebugUI";
const char* const kPanelName = "debugui_root";
const char* const kArrowCursor = "vorn_debug_cursor";
const char* const kTouchCursor = "vorn_debug_multitouch_cursor";

using namespace debugkeys;

// The side-specific codes count as well as the plain one, so either key drives the same flag.
bool isShift(int key)
{
    return key == KeyShift || key == KeyLeftShift || key == KeyRightShift;
}
bool isControl(int key)
{
    return key == KeyControl || key == KeyLeftControl || key == KeyRightControl || key == KeyControlExtra1 ||
           key == KeyControlExtra2;
}
bool isAlt(int key)
{
    return key == KeyAlt || key == KeyLeftAlt || key == KeyRightAlt;
}

bool debugModeOn()
{
    return ui() && ui()->isDebugMode();
}

Chapter* uiChapter()
{
    return ui() ? ui()->getDataset() : nullptr;
}

// The topmost object of the UI root at the cursor, when it is an action-map object.
ActionMapObject* actionMapUnderCursor(vtypes::Vector2 cursor)
{
    tarvoui::Object* root = ui() ? ui()->getRootObject() : nullptr;
    if (!root)
        return nullptr;
    return dynamic_cast<ActionMapObject*>(root->getChildUnderPoint(cursor));
}

// Shows a line through the game's ui.debugPrint when it has one; otherwise logs the plain form.
void debugPrint(DebugUI& overlay, const ystr& marked, const ystr& plain)
{
    if (!ui() || !ui()->callHook("ui.debugPrint", marked))
        overlay.log(plain);
}

} // namespace

DebugUI::DebugUI()
{
    console = new DebugUI_Console();
    // The order fixes the row of buttons and the default tab: getCurrentTab falls back to tabs[1],
    // the scene tab.
    tabs.push_back(new DebugTab_Dashboard());
    tabs.push_back(new DebugTab_Scene());
    tabs.push_back(new DebugTab_Texture());
    tabs.push_back(new DebugTab_Audio());
    tabs.push_back(new DebugTab_Video());
}

DeveloperOverlay* DebugUI::create()
{
    return new DebugUI();
}

DebugUI* getDebugUI()
{
    // Gives null when there is no UI yet or when its overlay is of another type, so callers have
    // to check.
    return ui() ? dynamic_cast<DebugUI*>(ui()->getOverlay()) : nullptr;
}

DebugUI::~DebugUI()
{
    // No log line may reach the console once it is going.
    if (listenerInstalled)
        yktypes::Log::setCallback(nullptr);
    // The tabs and the console were created in the constructor and belong to this object.
    for (DebugTab* tab : tabs)
        delete tab;
    tabs.clear();
    lastTab = nullptr;
    delete console;
    console = nullptr;
}

void DebugUI::log(const ystr& message)
{
    yktypes::Log::write(kLogTag, message, yktypes::Log::INFO);
}

float DebugUI::getTimeFactor() const
{
    if (!timeWarp)
        return 1.0f;
    // Warp speeds time up five times, or slows it to a fifth while Control is held: a 16 ms frame
    // counts as 80 ms or 3.2 ms.
    return ctrlDown ? 0.2f : 5.0f;
}

void DebugUI::installLogListener()
{
    yktypes::Log::setCallback(&DebugUI_Console::onLog);
    // Tells update not to install the callback again and the destructor that there is one to
    // remove.
    listenerInstalled = true;
}

// ---- local variables ----

void DebugUI::loadLocalVarsDiff()
{
    // Local overrides are a developer's: only in debug mode.
    if (!debugModeOn())
        return;
    // Installed before the load so that the messages written below already go through the
    // console's callback.
    installLogListener();
    const ystr name = "cfg/vars.local";
    // The local file is optional; without it there is nothing to report.
    if (!yktypes::FileBase::exists(yktypes::Resource::makeFullPath(name), true))
        return;
    yktypes::Log::write("vorn", "Loading local variable diff from cfg/vars.local", yktypes::Log::INFO);
    // A diff that fails to load is logged, and the exception stops here instead of reaching the
    // caller.
    try {
        globalVariables().loadDiff(name, false, false, false, true);
    } catch (const yktypes::exception& e) {
        log(e.getMessage());
    }
}

// ---- frame ----

void DebugUI::update(float& dt)
{
    if (!debugModeOn())
        return;
    if (!listenerInstalled)
        installLogListener();
    // Keys released while another window has the focus may not be reported here. Clearing the
    // flags keeps a modifier or the time warp from staying on after the user returns.
    if (tarvo::window && !tarvo::window->isFocused())
        shiftDown = altDown = ctrlDown = timeWarp = false;
    // dt is a reference, so the caller goes on with the warped time too.
    dt *= getTimeFactor();

    console->update(dt);

    // Stays null while the panel is hidden, in which case the loop below gives all tabs the
    // background update.
    DebugTab* shown = nullptr;
    if (isPanelVisible()) {
        shown = getCurrentTab();
        if (shown)
            shown->update(dt);
        // Checked on each update with the panel open, so it follows a change of window size or
        // panel scale.
        fitPanel();
    }
    for (DebugTab* tab : tabs)
        if (tab != shown)
            tab->updateInBackground(dt);

    // Counts warped time, since dt was scaled above: at five times speed the 0.2 s pass in 0.04 s.
    statusTimer() -= dt;
    if (statusTimer() < 0.0f) {
        statusTimer() = 0.2f;
        refreshStatusLine();
    }
}

void DebugUI::refreshStatusLine()
{
    if (!tarvo::window)
        return;
    // The title is read once and kept. Reading it again later would return a title that already
    // carries status text, and the line would grow with each refresh.
    if (statusPrefix().empty())
        statusPrefix() = tarvo::window->getTitle() + ": ";
    ystr text = activeScene() ? activeScene()->getFullName() : ystr();
    const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
    if (ActionMapObject* map = actionMapUnderCursor(cursor)) {
        // The shift drops the lowest byte and leaves six hex digits: 0x12ABCDFF is shown as
        // 12ABCD. Zero is taken as no region and prints nothing.
        const uint32_t rgb = map->getColorAt(cursor.x, cursor.y) >> 8;
        if (rgb != 0)
            text += ystr::format(" %06X", unsigned(rgb));
    }
    const vtypes::Vector2 scenePoint = getSceneCursorPosition();
    text += ystr::format(" [ %.0f x %.0f ]", scenePoint.x, scenePoint.y);
    if (session().sceneLocked)
        text += " - SCENE LOCKED";
    if (session().paused)
        text += " - PAUSED";
    tarvo::window->setTitle(statusPrefix() + text);
}

void DebugUI::draw()
{
    if (!debugModeOn() || !merok::renderer)
        return;
    const bool counter = getCfgValue("fps_counter") == "1";
    if (!counter && !timeWarp)
        return;
    createDebugFont();
    merok::Font* font = merok::renderer->getFont("debug");
    tarvoui::Object* root = ui()->getRootObject();
    if (!font || !root)
        return;
    // A quarter of an inch high on the display.
    const float dpi = tarvo::getSystemInfo().displayDpi;
    // Divides the wanted quarter inch by the font's own height in inches. A font 48 pixels high at
    // 96 dpi measures half an inch, so k is 0.5.
    const float k = 0.25f / ((font->getHeight() * font->getScale() * font->getBaseScale()) / dpi);
    vtypes::Rectangle area = root->getRect();
    // The rectangle's size does not include the root's scale, so it is applied here before text is
    // aligned within the area.
    area.w *= root->getScale().x;
    area.h *= root->getScale().y;

    if (counter) {
        const int fps = tarvo::window ? tarvo::window->getFps() : 0;
        // A copy is shifted, because the warp mark below is centred in the unshifted area.
        vtypes::Rectangle moved = area;
        moved.x += 2.0f;
        moved.y += 2.0f;
        merok::renderer->drawText(ystr::format("debug:%f", k), "[b]" + ystr(fps) + "[/b]", merok::Alignment::Left,
                                  merok::Alignment::Top, tarvo::Color(0xFF, 0xCC, 0x00, 0xFF), moved,
                                  vtypes::Vector2(0.0f, 0.0f));
    }
    if (timeWarp) {
        ystr text = ctrlDown ? "[b]<<[/b]" : "[b]>>[/b]";
        if (session().paused)
            text += "\n[b][c:FFCC00][x:0.5](Game Paused)[/x][/c][/b]";
        // A pulse between 2.5 and 3 times the text size, 720 ms long.
        const unsigned t = tarvo::getTickCount() / 2u;
        // t advances by one every two ticks and is read as degrees, so a full turn takes 720
        // ticks. The sine then moves the factor between 2.5 and 3.
        const double radians = double(t % 360u) * 3.14159265358979323846 / 180.0;
        const double k2 = double(k) * (2.75 + 0.25 * std::sin(radians));
        merok::renderer->drawText(ystr::format("debug:%lf", k2), text, merok::Alignment::Center,
                                  merok::Alignment::Center, tarvo::Color(0xFF, 0xFF, 0xFF, 0xFF), area,
                                  vtypes::Vector2(0.0f, 0.0f));
    }
}

// ---- panel ----

bool DebugUI::isPanelVisible()
{
    // A panel faded to zero alpha counts as hidden, just like one that was not built.
    return panelRoot && panelRoot->isVisible() && panelRoot->getColor().a > 0;
}

void DebugUI::buildPanel()
{
    Chapter* chapter = uiChapter();
    // The lookup by name prevents a second panel while one is still registered in the chapter.
    if (!chapter || !ui()->getRootObject() || chapter->tryGetObject(kPanelName))
        return;
    createDebugFont();

    // The 1 by 1 size is a placeholder; fitPanel sets the real one once the panel is attached.
    auto* root = new tarvoui::ImageBox(kPanelName, vtypes::Rectangle(0.0f, 0.0f, 1.0f, 1.0f));
    chapter->registerObjects(root);
    root->setImage(chapter->getImage("0x00000060"));
    root->setZOrder(10000);
    root->band = kOverlayBand;
    root->setCenter(0.0f, 0.0f);
    root->anchorLeft = root->anchorRight = root->anchorTop = root->anchorBottom = true;
    ui()->getRootObject()->attachChild(root);
    panelRoot = root;
    // Has to come before the line is made, whose width is read from the panel.
    fitPanel();

    auto* line = new tarvoui::ImageBox("debugui_line", vtypes::Rectangle(0.0f, 44.0f, panelRoot->getWidth(), 3.0f));
    chapter->registerObjects(line);
    line->setImage(chapter->getImage("0xFFCC00A0"));
    line->anchorLeft = line->anchorRight = line->anchorTop = true;
    line->anchorBottom = false;
    panelRoot->attachChild(line);

    // Buttons run left to right with gaps of 5: after a first button 100 wide, the next starts at
    // 110. A tab that makes no button takes up no room.
    float x = 5.0f;
    for (DebugTab* tab : tabs) {
        tarvoui::TextImageButton* made = tab->createButton(x, 5.0f, 35.0f, panelRoot);
        if (!made)
            continue;
        x += made->getWidth() + 5.0f;
        made->registerEvent(tarvoui::Event::Click,
                            new tarvoui::MemberCallbackEvent<DebugUI>(this, &DebugUI::onTabButtonClicked));
    }
}

void DebugUI::fitPanel()
{
    if (!panelRoot || !ui()->getRootObject() || (tarvo::window && !tarvo::window->isFocused()))
        return;
    const vtypes::Rectangle area = ui()->getRootObject()->getRect();
    const vtypes::Vector2 scale = DebugTab::getPanelScale();
    // The panel is sized in its own units and then scaled up to cover the root: a root 1600 wide
    // at scale 2 gives a panel 800 wide.
    const vtypes::Vector2 size(area.w / scale.x, area.h / scale.y);
    const vtypes::Vector2 current = panelRoot->getScale();
    // Without this early return the active tab would be torn down and rebuilt on every update with
    // the panel open.
    if (current.x == scale.x && current.y == scale.y && panelRoot->getWidth() == size.x &&
        panelRoot->getHeight() == size.y)
        return;

    DebugTab* active = getActiveTab();
    // Children are passed the difference from the old size, so this has to happen before rect.w is
    // overwritten; the same holds for the height below.
    panelRoot->propagateWidthChange(size.x - panelRoot->rect.w);
    panelRoot->rect.w = size.x;
    panelRoot->propagateHeightChange(size.y - panelRoot->rect.h);
    panelRoot->rect.h = size.y;
    panelRoot->notifyEvent(tarvoui::Event::Resized, nullptr);
    panelRoot->setScale(scale.x, scale.y);
    if (active) {
        // Rebuilt at the new size.
        active->deactivate();
        active->activate();
    }
}

void DebugUI::closePanel()
{
    if (!isPanelVisible())
        return;
    // Remembered so that the next F1 opens the same tab. It is read before deactivate, after which
    // the tab no longer counts as active.
    lastTab = getCurrentTab();
    if (lastTab)
        lastTab->deactivate();
    if (tarvoui::Dataset* owner = panelRoot->getDataset())
        owner->destroyObjects(panelRoot);
    panelRoot = nullptr;
    // The buttons were created under the panel that has just been destroyed, so the tabs must drop
    // their pointers to them.
    for (DebugTab* tab : tabs)
        tab->forgetButton();
}

DebugTab* DebugUI::getActiveTab()
{
    for (DebugTab* tab : tabs)
        if (tab->isActive())
            return tab;
    return nullptr;
}

// Prefers the active tab, then the one shown when the panel was last closed, then the second in
// the list. Gives null when none of these exists.
DebugTab* DebugUI::getCurrentTab()
{
    if (DebugTab* active = getActiveTab())
        return active;
    if (lastTab)
        return lastTab;
    return tabs.size() > 1 ? tabs[1] : nullptr;
}

void DebugUI::selectTab(DebugTab* tab)
{
    // The others are switched off first, so that two tabs are not active at once. A null argument
    // just switches off whatever is active.
    for (DebugTab* other : tabs)
        if (other != tab && other->isActive())
            other->deactivate();
    if (tab && !tab->isActive())
        tab->activate();
}

void DebugUI::onTabButtonClicked(tarvoui::EventInfo* info)
{
    if (!info)
        return;
    for (DebugTab* tab : tabs) {
        // Tabs without a button are skipped. The cast brings both pointers to the same base type
        // before they are compared.
        if (tab->button && static_cast<tarvoui::Object*>(tab->button) == info->object) {
            selectTab(tab);
            return;
        }
    }
}

// ---- keys ----

bool DebugUI::consoleOpen()
{
    return console->isConsoleOpen();
}

bool DebugUI::onKeyDown(int key)
{
    if (!debugModeOn())
        return true;
    if (isShift(key)) {
        shiftDown = true;
    } else if (isControl(key)) {
        ctrlDown = true;
    } else if (isAlt(key)) {
        altDown = true;
    } else if (key == KeySpace) {
        // With the panel or the console open, Space does not start the warp, so a space typed into
        // the console leaves game speed alone.
        if (!isPanelVisible() && !consoleOpen())
            timeWarp = true;
    } else if (key == KeyUp || key == KeyDown) {
        if (consoleOpen())
            console->browseHistory(key == KeyUp ? -1 : 1);
    }
    // The keys tracked above are still passed on, and the console decides the result.
    return console->onKeyDown(key);
}

bool DebugUI::onKeyUp(int key)
{
    if (!debugModeOn())
        return true;
    if (isShift(key)) {
        shiftDown = false;
    } else if (isControl(key)) {
        ctrlDown = false;
    } else if (isAlt(key)) {
        altDown = false;
    } else if (key == KeySpace) {
        // Ends the warp whatever is open by now, so opening the panel with Space held cannot leave
        // it running.
        timeWarp = false;
    } else if (key == KeyF1) {
        if (isPanelVisible()) {
            closePanel();
        } else {
            // The console gives way to the panel, so F1 does not leave both open.
            if (consoleOpen())
                console->closeConsole();
            buildPanel();
            selectTab(getCurrentTab());
        }
        // F1 and Tab stop here; the other keys go on to the console's own handler below.
        return false;
    } else if (key == KeyTab) {
        // Closes whichever of the two is open, the panel first, and opens the console when neither
        // is.
        if (isPanelVisible())
            closePanel();
        else if (consoleOpen())
            console->closeConsole();
        else
            console->openConsole();
        return false;
    } else if (key == KeyQ) {
        Chapter* chapter = uiChapter();
        // While an edit box has the focus, Q is text and must not end the program.
        const bool typing = chapter && dynamic_cast<tarvoui::EditBox*>(chapter->getFocusedObject());
        if (ui()->isDeveloperMode() && !typing && tarvo::window)
            tarvo::window->stopMainLoop();
    } else if (key == KeyF2) {
        tarvoui::debugDrawEnabled = !tarvoui::debugDrawEnabled;
    } else if (key == KeyF5) {
        actionMapDebugEnabled() = !actionMapDebugEnabled();
    } else if (key == KeyF6) {
        printActiveScene();
    } else if (key == KeyF8) {
        resetActiveScene();
    } else if (key == KeyC) {
        if (ctrlDown)
            copyActionMapColor();
    }
    return console->onKeyUp(key);
}

void DebugUI::printActiveScene()
{
    if (!activeScene()) {
        log("Active Scene: (none)");
        return;
    }
    const ystr sceneName = activeScene()->getFullName();
    debugPrint(*this, "Active Scene: [c:FFCC00]" + sceneName + "[/c]", "Active Scene: " + sceneName);
}

void DebugUI::resetActiveScene()
{
    if (!activeScene()) {
        log("No active scene to reset.");
        return;
    }
    // A scene whose reset throws is reported in the UI's error display, and the exception does not
    // leave the key handler.
    try {
        activeScene()->reset();
    } catch (const yktypes::exception& e) {
        ui()->showError(e.getMessage());
    }
}

void DebugUI::copyActionMapColor()
{
    const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
    // Stays zero with no action map under the cursor, and "_000000" is copied then. A map colour
    // of 0x12ABCDFF gives "_12ABCD".
    uint32_t rgb = 0;
    if (ActionMapObject* map = actionMapUnderCursor(cursor))
        rgb = map->getColorAt(cursor.x, cursor.y) >> 8;
    const ystr text = ystr::format("_%06X", unsigned(rgb));
    if (!nims::copyToClipboard(text)) {
        log("Unable to copy action map color to system clipboard, clipboard not supported on this platform.");
        return;
    }
    debugPrint(*this, "Copied [c:FFCC00]" + text + "[/c] to system clipboard.", "Copied " + text + " to system clipboard.");
}

// ---- pointer ----

bool DebugUI::takesPointerPress(int button)
{
    // Claims the press of button 2 while the panel is open, to match onPointerReleased, which
    // holds back its release.
    if (button == 2 && isPanelVisible())
        return true;
    if (MultiTouchDebugCursor* cursor = MultiTouchDebugCursor::instance()) {
        // Paired with updateTouches(false) on release.
        cursor->updateTouches(true);
        return true;
    }
    return false;
}

bool DebugUI::onPointerReleased(int button)
{
    if (!debugModeOn())
        return true;
    if (button == 2 && isPanelVisible())
        return false;
    // With the F5 debug view on, a Control-click on a map region stores the clicked point as that
    // region's centre and saves the map.
    if (button == 1 && ctrlDown && actionMapDebugEnabled() && !isPanelVisible()) {
        const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
        ActionMapObject* object = actionMapUnderCursor(cursor);
        // Unlike the status line, this keeps all 32 bits, because the full colour is what
        // setRegionCenter is given.
        const uint32_t color = object ? object->getColorAt(cursor.x, cursor.y) : 0;
        if (color != 0) {
            ActionMap* map = object->getActionMap();
            const float w = object->getWidth();
            const float h = object->getHeight();
            // Width and height are divisors below, so an object of zero size is ruled out here.
            if (map && w > 0.0f && h > 0.0f) {
                // Map pixels, as the object's own colour lookup takes them: the map may be stretched.
                const vtypes::Vector2 local = object->transformToLocalSpace(cursor, nullptr);
                try {
                    // Scales from object units to map pixels: on a map 512 wide shown 1024 wide, a
                    // local x of 300 becomes pixel 150.
                    map->setRegionCenter(color, int(float(map->getWidth()) / w * local.x),
                                         int(float(map->getHeight()) / h * local.y));
                    map->save("");
                } catch (const yktypes::exception& e) {
                    log(e.getMessage());
                }
            }
            // Reached once a region was hit, even if saving failed, so the click is not passed on
            // as a game click.
            return false;
        }
    }
    if (MultiTouchDebugCursor* cursor = MultiTouchDebugCursor::instance()) {
        cursor->updateTouches(false);
        return false;
    }
    return true;
}

// ---- cursors ----

ystr DebugUI::getCursorName()
{
    if (!debugModeOn())
        return "";
    // Tested before the platform check, so Alt brings up the touch cursor on other idioms too, and
    // ahead of the arrow when both would apply.
    if (altDown)
        return kTouchCursor;
    if (ui()->getUIIdiom() != UIIdiomPc)
        return "";
    if (ui()->isErrorShown() || isPanelVisible())
        return kArrowCursor;
    return "";
}

void DebugUI::createCursor(const ystr& cursorName, tarvoui::Object* parent)
{
    Chapter* chapter = uiChapter();
    if (!chapter || !parent)
        return;
    tarvoui::Object* made = nullptr;
    if (cursorName == kArrowCursor) {
        ui()->updateCursorPosition();
        made = tarvoui::createObject("LineObject", tarvo::generateName("debug"), vtypes::Rectangle(0.0f, 0.0f, 1.0f, 1.0f));
        if (!made)
            return;
        // Three corners with the first repeated, since a line strip does not close itself. The tip
        // lies at 0,0, which is also the object's centre set below, so the tip marks the cursor
        // position.
        made->setProperty("points", "0.0,0.0;1.0,0.5;0.5,1.0;0.0,0.0");
        made->setProperty("render_op", "line_strip");
        made->setCenter(0.0f, 0.0f);
        // The outline is drawn in a unit square, so the scale is its size: 4% of the root's width,
        // or 76.8 for a root 1920 wide.
        const float side = ui()->getRootObject() ? 0.04f * ui()->getRootObject()->getWidth() : 1.0f;
        made->setScale(side, side);
    } else if (cursorName == kTouchCursor) {
        made = new MultiTouchDebugCursor(tarvo::generateName("debug"), vtypes::Rectangle(0.0f, 0.0f, 1.0f, 1.0f));
    } else {
        return;
    }
    // Until it is registered the new object has no other owner, so it is deleted here before the
    // exception goes on to the caller.
    try {
        chapter->registerObjects(made);
    } catch (...) {
        delete made;
        throw;
    }
    parent->attachChild(made);
}

} // namespace vorn
