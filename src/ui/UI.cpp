#include <vorn/ui/UI.h>

#include <cstdlib>

#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <tarvo/delegates.h>
#include <tarvo/messagebox.h>
#include <tarvo/rendersystem.h>
#include <tarvo/tarvo.h>
#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/event.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/texture.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Config.h>
#include <vorn/core/Engine.h>
#include <vorn/core/ErrorLine.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Profile.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/ui/DeveloperOverlay.h>
#include <vorn/ui/SceneZoomControl.h>
#include <vorn/ui/UiState.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

namespace vorn {

namespace {

const char* const kLogTag = "vorn";

// The hook exists as a Lua function (and an interpreter is running).
// The idiom the configuration's "target" names; anything but "pc" and "tablet" is mobile.
int configuredIdiom()
{
    const ystr target = getCfgValue("target");
    if (target == "pc")
        return UIIdiomPc;
    if (target == "tablet")
        return UIIdiomTablet;
    return UIIdiomMobile;
}

vtypes::Rectangle windowRect()
{
    return vtypes::Rectangle(0.0f, 0.0f, float(tarvo::window->getWidth()), float(tarvo::window->getHeight()));
}

} // namespace

void setDeveloperOverlayFactory(DeveloperOverlayFactory factory)
{
    uiState().overlayFactory = factory;
}

DeveloperOverlayFactory getDeveloperOverlayFactory()
{
    return uiState().overlayFactory;
}

UI::UI()
{
    const DeveloperOverlayFactory overlayFactory = uiState().overlayFactory;
    overlay = overlayFactory ? overlayFactory() : nullptr;
    zoomControl = new SceneZoomControl();
    ui() = this;
    scriptHost() = this;
}

UI::~UI()
{
    releaseMessageBoxes();
    releaseSystemCursors();
    // Before the chapter that holds the overlay's objects.
    delete overlay;
    overlay = nullptr;
    if (dataset) {
        if (!dataset->isLoaded()) {
            // A dataset that never loaded does not own the objects made for it here.
            if (engineViewport() && !engineViewport()->getParent() && engineViewport()->getDataset() == dataset)
                dataset->destroyObjects(engineViewport());
            if (root)
                dataset->destroyObjects(root);
        }
        delete dataset;
        dataset = nullptr;
        root = nullptr;
        engineViewport() = nullptr;
    }
    delete zoomControl;
    zoomControl = nullptr;
    if (ui() == this)
        ui() = nullptr;
    if (scriptHost() == this)
        scriptHost() = nullptr;
}

bool UI::isDraggingScene() const
{
    return zoomControl && zoomControl->state == SceneZoomControl::Dragging;
}

float UI::getTimeFactor() const
{
    return overlay ? overlay->getTimeFactor() : 1.0f;
}

void UI::runLua(const ystr& code, bool fatal, const LuaInterface::KeptStatement* kept)
{
    try {
        LuaInterface::execute(luaState(), code, "", "", kept);
    } catch (const yktypes::exception& e) {
        const ystr message = e.getMessage();
        if (!fatal) {
            showError(message);
            return;
        }
        yktypes::Log::write(kLogTag, "ERROR: " + message, 4);
        // The game could not start: whoever launched it sees a failure, however the box ends.
        tarvo::setExitStatus(EXIT_FAILURE);
        tarvo::messageBox("Scripting Error!", message, tarvo::MessageBoxButton::OK, tarvo::MessageBoxStyle::TERMINATE,
                          nullptr, ymap<int, ystr>());
        tarvo::exitAfterFatalError(EXIT_FAILURE);
    }
}

void UI::runLuaWithResults(const ystr& code, yarray<ystr>& results, const LuaInterface::KeptStatement* kept)
{
    try {
        LuaInterface::executeWithResults(code, "", results, "", kept);
    } catch (const yktypes::exception& e) {
        showError(e.getMessage());
    }
}

void UI::log(const ystr& message)
{
    yktypes::Log::write("ui", message, 4);
}

// ---- start-up and frame ----

void UI::loadDataset()
{
    dataset = new Chapter("data/ui/ui.dts");

    const vtypes::Rectangle rect = windowRect();
    tarvoui::setViewport(rect);
    tarvo::renderSystem->setOrthoProjection(rect);

    root = new tarvoui::Container("root", rect);
    dataset->registerObjects(root);
    root->setCenter(0.0f, 0.0f);

    runLua("ui.root_object = object.getObject('ui.root')");
    callHook("ui.setup");
    onBeginLoading("ui");

    auto* viewport = dynamic_cast<VornViewportObject*>(VornViewportObject::create("vorn", rect));
    engineViewport() = viewport;
    dataset->registerObjects(viewport);
    viewport->setCenter(0.0f, 0.0f);
    // Not caught here: without its viewport the game cannot run, and start-up ends.
    LuaInterface::execute(luaState(),
                          "vorn.viewport = object.getObject(" + LuaInterface::stringLiteral(viewport->getFullName()) +
                              ")",
                          "", "");
    root->attachChild(viewport);
}

void UI::init()
{
    frameCount = 0;
    initMessageBoxes();
    if (!dataset)
        loadDataset();

    dataset->load();
    dataset->persistent = true;
    dataset->setRootObject(root);

    VariableDictionary::commitDefaults();
    globalVariables().locked = true;

    callHook("ui.init");
    if (overlay)
        overlay->loadLocalVarsDiff();
    createSystemCursors();

    const bool touch = tarvo::window && tarvo::window->getInputMode() == tarvo::TOUCH;
    tarvoui::setShowHoverStates(!touch && getUIIdiom() == UIIdiomPc);

    yarray<tarvoui::Texture*> textures;
    collectUsedTextures(root, textures);
    for (tarvoui::Texture* texture : textures)
        texture->loadAsync(false);
    tarvo::renderSystem->waitForAsyncTextures(0.0f);

    onFinishLoading("ui");

    const ystr scene = getCfgValue("scene");
    if (!scene.empty())
        switchScene(scene, "", 0.0f, "");

    initialized = true;
    if (pendingEvents.contains("size")) {
        pendingEvents.removeAll("size");
        onWindowSizeChanged(float(tarvo::window->getWidth()), float(tarvo::window->getHeight()));
    }
}

bool UI::isDebugMode()
{
    // Recomputed only when another profile became current.
    if (debugModeKnown && debugModeProfile == currentProfile())
        return debugMode;
    debugModeProfile = currentProfile();
    debugModeKnown = true;
    const ystr name = currentProfile() ? currentProfile()->getName().toLower() : ystr();
    debugMode = name == "dunvel_spog" || name == "dunvelspog" || getCfgValue("debug_mode") == "1";
    // Debug-level log lines are for the developers who run in debug mode.
    yktypes::Log::setDebugEnabled(debugMode);
    return debugMode;
}

bool UI::isDeveloperMode()
{
    return getCfgValue("developer_mode") == "1";
}

void UI::draw()
{
    ++frameCount;
    tarvo::renderSystem->clear(true, false);
    if (root)
        root->draw();
    if (overlay)
        overlay->draw();
}

void UI::update(float dt)
{
    if (!dataset)
        throw yktypes::exception("Error updating UI, dataset is NULL!", __FILE__, gameErrorLine(570));
    if (!dataset->isLoaded())
        return;
    // First: the overlay's time warp changes dt for the whole frame.
    if (overlay)
        overlay->update(dt);
    if (!loading) {
        panZoomedSceneAtEdges(dt);
        // The game's boxes wait while the error screen is up: building one runs the game's code.
        if (!isErrorShown()) {
            try {
                updateMessageBoxes();
            } catch (const yktypes::exception& e) {
                showError(e.getMessage());
            }
        }
        tarvoui::processEvents();
    }
    tarvoui::update(dt);
    if (isErrorShown()) {
        // The cursor keeps working over the error screen.
        updateCursor();
        dataset->processEvents();
        return;
    }
    try {
        updateSession(dt);
        if (LuaInterface::hookExists("ui.update")) {
            const LuaInterface::HookCall call = LuaInterface::hookCall("ui.update", {dt});
            runLua(call.statement, false, call.keptStatement());
        }
        if (session().sceneLocked && !selectedItem.empty())
            setSelectedItem("");
        updateCursor();
    } catch (const yktypes::exception& e) {
        showError(e.getMessage());
    }
    updateLoading(dt);
}

int UI::getUIIdiom()
{
    // One answer per drawn frame.
    if (idiomFrame == frameCount)
        return cachedIdiom;
    const bool computedBefore = idiomFrame >= 0;
    idiomFrame = frameCount;
    if (hasHook("ui.getUIIdiomOverride")) {
        ystr failure;
        try {
            yarray<ystr> results;
            const LuaInterface::HookCall call = LuaInterface::hookCall("getUIIdiomOverride", {}, "return ");
            LuaInterface::executeWithResults(call.statement, "ui", results, "", call.keptStatement());
            if (results.empty()) {
                failure = "ui.getUIIdiomOverride() must return 1 string value.";
            } else if (results[0] == "pc") {
                return cachedIdiom = UIIdiomPc;
            } else if (results[0] == "tablet") {
                return cachedIdiom = UIIdiomTablet;
            } else if (results[0] == "mobile") {
                return cachedIdiom = UIIdiomMobile;
            } else {
                failure = "ui.getUIIdiomOverride() returned invalid value '" + results[0] +
                          "', valid values are 'pc', 'tablet' or 'mobile'.";
            }
        } catch (const yktypes::exception& e) {
            failure = e.getMessage();
        }
        runLua("ui.getUIIdiomOverride = nil");
        showError(failure);
        // This frame keeps the idiom it had; a first evaluation has none and takes the configuration's.
        if (!computedBefore)
            cachedIdiom = configuredIdiom();
        return getUIIdiom();
    }
    return cachedIdiom = configuredIdiom();
}

// ---- input and system events ----

void UI::onLowMemoryWarning()
{
    yktypes::Log::write(kLogTag, "Low memory warning received", 4);
    if (loading && activeScene()) {
        // Textures being loaded for the scene must not be released as idle.
        yarray<tarvoui::Texture*> textures;
        collectUsedTextures(activeScene()->getRootObject(), textures);
        for (tarvoui::Texture* texture : textures)
            texture->resetUnusedTime();
    }
    cleanMemory();
}

void UI::onWindowSizeChanged(float width, float height)
{
    if (!initialized) {
        if (!root)
            return;
        // Delivered to the game once init has finished, with the window's size then.
        if (!pendingEvents.contains("size"))
            pendingEvents.push_back("size");
        root->propagateWidthChange(width - root->rect.w);
        root->propagateHeightChange(height - root->rect.h);
        root->rect.w = width;
        root->rect.h = height;
        root->notifyEvent(tarvoui::Event::Resized, nullptr);
        return;
    }
    if (callHook("ui.OnWindowSizeChanged", width, height))
        return;
    if (!windowSizeHookMissingLogged) {
        windowSizeHookMissingLogged = true;
        yktypes::Log::write(kLogTag, "Ignoring ui.onWindowSizeChanged call, function not defined", 4);
    }
    // The root keeps its size and is scaled to fill the window.
    if (root)
        root->setScale(width / root->getWidth(), height / root->getHeight());
}

bool UI::onWindowClose(bool canCancel)
{
    // A close the game may refuse is the hook's to decide: it takes it by ending the program.
    if (canCancel && callHook("ui.OnWindowClose") && !(tarvo::window && !tarvo::window->isRunning()))
        return false;
    // A close that goes ahead keeps what the player did since the last save: the exit writes nothing.
    if (currentProfile())
        currentProfile()->saveToFile();
    return true;
}

void UI::onFocusChanged(bool focused)
{
    if (focused) {
        if (audioSuspendedByUI && qoz::manager)
            qoz::manager->resumeAudio();
        audioSuspendedByUI = false;
    } else {
        if (qoz::manager) {
            // Audio someone else suspended stays suspended when the focus comes back.
            audioSuspendedByUI = !qoz::manager->isSuspended();
            if (audioSuspendedByUI)
                qoz::manager->suspendAudio();
        }
        // Input under way ends here, the window may not report its end: every held press ends without a
        // click, as when a box or the error screen comes. The game's hook hears the press end.
        const bool pressed = leftPointerPressed;
        if (pressed && !isErrorShown())
            callHook("ui.OnPointerReleased");
        cancelHeldPresses();
        if (pressed || touchCount > 0)
            onTouch(yarray<vtypes::Vector2>());
        if (currentProfile())
            currentProfile()->saveToFile();
    }
    if (activeScene())
        callHook("ui.OnFocusChanged", focused);
}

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
void UI::onChapterLoaded(Chapter*) {}
void UI::onGamePaused()
{
    callHook("ui.OnGamePaused");
}

void UI::onGameUnpaused()
{
    callHook("ui.OnGameUnpaused");
}

UI*& ui()
{
    return uiState().ui;
}

} // namespace vorn
