#include <vorn/UI.h>

#include <tarvo/messagebox.h>
#include <tarvo/rendersystem.h>
#include <vorn/Config.h>
#include <vorn/LuaInterface.h>
#include <vorn/Profile.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

UI* ui = nullptr;

namespace {

const char* const kLogTag = "vorn";

// The hook exists as a Lua function (and an interpreter is running).
bool hasHook(const char* name)
{
    return luaState && LuaInterface::isFunction(name);
}

} // namespace

UI::UI()
{
    ui = this;
}

UI::~UI()
{
    if (ui == this)
        ui = nullptr;
}

void UI::runLua(const ystr& code, bool fatal)
{
    try {
        LuaInterface::execute(luaState, code, "", "");
    } catch (const yktypes::exception& e) {
        const ystr message = e.getMessage();
        if (!fatal) {
            showError(message);
            return;
        }
        yktypes::Log::write(kLogTag, "ERROR: " + message, 4);
        tarvo::messageBox("Scripting Error!", message, tarvo::MessageBoxButton::OK, tarvo::MessageBoxStyle::TERMINATE,
                          nullptr, ymap<int, ystr>());
    }
}

void UI::runLuaWithResults(const ystr& code, yarray<ystr>& results)
{
    try {
        LuaInterface::executeWithResults(code, "", results, "");
    } catch (const yktypes::exception& e) {
        showError(e.getMessage());
    }
}

void UI::log(const ystr& message)
{
    yktypes::Log::write("ui", message, 4);
}

// ---- start-up and frame ----

void UI::loadDataset() {}

void UI::init()
{
    frameCount = 0;
    reset();
    if (hasHook("ui.init"))
        runLua("ui.init()");
    onFinishLoading("ui");
    initialized = true;
    if (pendingEvents.contains("size")) {
        pendingEvents.removeAll("size");
        // Delivered once the window's delegate exists; nothing to resize before the dataset.
    }
}

bool UI::isDebugMode()
{
    // Recomputed only when another profile became current.
    if (debugModeKnown && debugModeProfile == currentProfile)
        return debugMode;
    debugModeProfile = currentProfile;
    debugModeKnown = true;
    const ystr name = currentProfile ? currentProfile->getName().toLower() : ystr();
    debugMode = name == "dunvel_spog" || name == "dunvelspog" || getCfgValue("debug_mode") == "1";
    return debugMode;
}

bool UI::isDeveloperMode()
{
    return getCfgValue("developer_mode") == "1";
}

void UI::draw()
{
    ++frameCount;
    if (tarvo::renderSystem)
        tarvo::renderSystem->clear(true, false);
}

void UI::update(float dt)
{
    if (hasHook("ui.update"))
        runLua(ystr::format("if ui.update ~= nil then ui.update(%f) end", dt));
}

int UI::getUIIdiom()
{
    const ystr target = getCfgValue("target");
    if (target == "pc")
        return UIIdiomPc;
    if (target == "tablet")
        return UIIdiomTablet;
    return UIIdiomMobile;
}

// ---- input and system events ----

bool UI::onPointerPressed(float, float, int)
{
    return false;
}
void UI::onPointerMoved(float, float) {}
void UI::onScroll(float, float) {}
bool UI::onPointerReleased(float, float, int)
{
    return false;
}
void UI::onPointerCanceled(int) {}
bool UI::onKeyDown(int)
{
    return false;
}
bool UI::onKeyUp(int)
{
    return false;
}
void UI::onChar(unsigned int) {}
void UI::onTouch(const yarray<vtypes::Vector2>& touches)
{
    touchCount = int(touches.size());
}
bool UI::onInputModeChanged(int)
{
    return false;
}
void UI::onLowMemoryWarning()
{
    yktypes::Log::write(kLogTag, "Low memory warning received", 4);
}
void UI::onWindowSizeChanged(float, float)
{
    if (!initialized && !pendingEvents.contains("size"))
        pendingEvents.push_back("size");
}
bool UI::onWindowClose(bool canCancel)
{
    if (canCancel && hasHook("ui.OnWindowClose")) {
        runLua("ui.OnWindowClose()");
        return false;
    }
    return true;
}
void UI::onFocusChanged(bool) {}

// ---- items, scenes, dialogs ----

ystr UI::getSelectedItem()
{
    return selectedItem;
}
void UI::setSelectedItem(const ystr& item)
{
    selectedItem = item;
    itemUsePending = false;
}
void UI::onAchievementUnlocked(const ystr&) {}
void UI::onUseItemFail(const ystr&) {}
void UI::onItemAdded(const ystr&) {}
void UI::onItemRemoved(const ystr&) {}
void UI::onChapterLoaded(Chapter*) {}
void UI::onGamePaused()
{
    if (hasHook("ui.OnGamePaused"))
        runLua("ui.OnGamePaused()");
}

void UI::onGameUnpaused()
{
    if (hasHook("ui.OnGameUnpaused"))
        runLua("ui.OnGameUnpaused()");
}
void UI::startDialog() {}
void UI::endDialog() {}
void UI::displayDialogReplies(const yarray<ystr>&) {}
float UI::displayDialog(const ystr&, const ystr&)
{
    return 0.0f;
}
