// Start-up and teardown. The file keeps its name: the error texts of the failures it reports show the
// throwing source file ("[Engine.cpp:<line>]").

#include <vorn/engine/Engine.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include <merok/renderer.h>
#include <merokttf/merokttf.h>
#include <nims/nims.h>
#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <tarvo/rendersystem.h>
#include <tarvo/systeminfo.h>
#include <tarvo/tarvo.h>
#include <tarvo/window.h>
#include <tarvoparticle/tarvoparticle.h>
#include <tarvoui/dataset.h>
#include <tarvoui/tarvoui.h>
#include <tarvouiparticle/tarvouiparticle.h>
#include <tarvovideo/tarvovideo.h>
#include <uiplugins/uiplugins.h>
#include <videoplayer/TheoraVideoManager.h>
#include <vorn/core/Config.h>
#include <vorn/core/DialogManager.h>
#include <vorn/core/FatalReport.h>
#include <vorn/core/Profile.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/core/Transitions.h>
#include <vorn/core/Vars.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/engine/EngineState.h>
#include <vorn/engine/EventDelegate.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/objects/LoopSound.h>
#include <vorn/ui/UI.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
namespace vorn {
namespace {

const char* const kLogTag = "vorn";
const char* const kGameCfg = "cfg/vorn.cfg";

// The error of a key that start-up needs and the game's configuration leaves out (or empty), naming the
// file to mend: what is missing, the key, and how to give it.
yktypes::exception missingCfgKey(const ystr& what, const ystr& key, const ystr& advice, int line)
{
    // The caller passes its own line number, so the error points at the check that failed and not
    // at this helper. The source file needs no parameter because the callers are all in this one.
    yktypes::exception error(what + ": the key '" + key + "' is missing or empty in '" + kGameCfg + "'; " + advice,
                             __FILE__, line);
    error.setDataFile(kGameCfg);
    return error;
}

// The five text caches of the renderer.
void setTextCacheCapacity(int capacity)
{
    // The renderer is dereferenced without a test, so merok::init() has to run before this.
    merok::Renderer& renderer = *merok::renderer;
    // The lambda is generic so that it fits each cache's type, and it takes the cache by reference
    // so that the capacity lands in the renderer's own cache and not in a copy. The capacity is
    // set before update() so that update() sees the new value.
    const auto apply = [capacity](auto& cache) {
        cache.capacity = capacity;
        cache.update();
    };
    apply(renderer.getTextCache());
    apply(renderer.getUnformattedTextCache());
    apply(renderer.getLinesCache());
    apply(renderer.getUnformattedLinesCache());
    apply(renderer.getLineCalculationCache());
}

void logSystemInfo()
{
    // Needs the render system as well as the system info, since the texture limit comes from its
    // capabilities; systemInit therefore calls this after openWindow.
    const tarvo::SystemInfo info = tarvo::getSystemInfo();
    ystr locale = info.locale;
    // A locale "en" with the variant "US" is logged as "en-US"; without a variant no dash is
    // added.
    if (!info.localeVariant.empty())
        locale += "-" + info.localeVariant;
    yktypes::Log::write(
        kLogTag,
        ystr::format("\nSystem Info:\n------------\nname: %s (OS version: %s)\ncpuArch: %s (%d bit)\ncpuCores: "
                     "%d\nram: %d\nmaxTextureSize: %d\ndisplayResolution: %d, %d\ndisplayDpi: %.1f\nlocale: "
                     "%s\n------------",
                     info.name.c_str(), formatOsVersion(info.osVersion).c_str(), info.cpuArch.c_str(), info.cpuBits,
                     info.cpuCores, info.ram, tarvo::renderSystem->getCaps().maxTextureSize,
                     int(info.displayResolution.x), int(info.displayResolution.y), info.displayDpi, locale.c_str()),
        4);
}

void openWindow()
{
    // An empty width is an error while "0" is a valid choice, so the text is tested before
    // anything turns it into a number. The checks come before the first tarvo object is made, so a
    // bad configuration fails with nothing to undo.
    if (getCfgValue("width").empty())
        throw missingCfgKey("No window size", "width",
                            "give it the window's width in pixels, as in 'width: 800' ('width: 0' takes the "
                            "display's size)",
                            __LINE__);
    // The height matters only when the width is given: "width: 800" alone throws, "width: 0" alone
    // passes and takes the display's size.
    if (getCfgValue("width") != "0" && getCfgValue("height").empty())
        throw missingCfgKey("No window size", "height", "give it the window's height in pixels, as in 'height: 600'",
                            __LINE__);
    const tarvo::SystemInfo info = tarvo::getSystemInfo();
    const vtypes::Vector2 size = getCfgWindowSize(info.displayResolution);
    const bool fullscreen = cfgMap()["fullscreen"].toBool();

    tarvo::init();
    tarvo::createRenderSystem();
    tarvo::createWindow();
    tarvo::logUsedSystems();
    tarvo::RenderSystem::Options renderOptions;
    renderOptions.depthBuffer = false;
    tarvo::renderSystem->create(renderOptions);

    tarvo::Window::Options options;
    options.resizable = getCfgValue("resizable_window") == "1";
    options.fpsCounter = getCfgValue("developer_mode") == "1";
    options.hotkeyFullscreen = false;

    tarvo::Window& window = *tarvo::window;
    // Keys with the prefix "tarvo." go to the window without it, so "tarvo.abc" sets the parameter
    // "abc". This happens before create(), so the parameters are in place when the window is made.
    for (const auto& [key, value] : cfgMap()) {
        if (key.compare(0, 6, "tarvo.") != 0)
            continue;
        const ystr param(key.substr(6));
        yktypes::Log::writef(kLogTag, "Setting tarvo window param %s = %s", param.c_str(), value.c_str());
        window.setParam(param, value);
    }
    // The cast drops fractions, so a size of 0.5 becomes 0 and is refused by the check below.
    const int width = int(size.x);
    const int height = int(size.y);
    if (width < 1 || height < 1)
        throw yktypes::exception(ystr::format("Invalid window size %d x %d: 'width' and 'height' must be positive "
                                              "numbers (or 'width' 0 for the display's size)",
                                              width, height),
                                 __FILE__, __LINE__);
    if (!window.create(width, height, fullscreen, cfgMap()["display_title"], options))
        throw yktypes::exception(ystr::format("Could not create the %d x %d window!", width, height), __FILE__,
                                 __LINE__);
    // Attached only after create() has succeeded; the render system itself was created earlier,
    // before there was a window to draw to.
    tarvo::renderSystem->attachWindow(&window);
    window.setCursorVisible(false);

    // One delegate object serves all five roles. From here on the window can call it although ui()
    // stays null until the end of systemInit, which is why its callbacks test ui() first.
    window.updateDelegate = &eventDelegate();
    window.keyboardDelegate = &eventDelegate();
    window.mouseDelegate = &eventDelegate();
    window.touchDelegate = &eventDelegate();
    window.systemDelegate = &eventDelegate();
}

void startLibraries()
{
    const tarvo::SystemInfo info = tarvo::getSystemInfo();
    merok::init();
    // Must follow merok::init(), which provides the renderer whose caches are sized here.
    setTextCacheCapacity(getTextCacheCapacity(info.ram));

    merokttf::init();
    tarvoui::init();
    tarvoui::setClampCursorToViewport(false);
    tarvoui::setTextureIdleLimit(getTextureIdleTime(info.ram));
    tarvoui::setManagedTexturesByDefault(true);
    tarvoui::setTextureLoadModeByDefault(tarvo::Texture::OnDemand);

    // At least two, whatever the machine has: 1 core gives 2, 8 cores give 8.
    tarvovideo::init(info.cpuCores > 2 ? info.cpuCores : 2);

    // The name is freed before it is registered again, so that objects made by the names
    // "VideoObject" and "ImageBox" come from the engine's own classes.
    tarvoui::unregisterObjectFactory("VideoObject");
    tarvoui::registerObjectFactory("VideoObject", &VornVideoObject::create);
    tarvoui::unregisterObjectFactory("ImageBox");
    tarvoui::registerObjectFactory("ImageBox", &VornImageBox::create);

    // Without the key the texture extensions stay as they were; an empty value does not clear
    // them.
    const ystr extensions = cfgMap()["texture_extensions"];
    if (!extensions.empty())
        setTextureExtensions(extensions);

    // The table drives the registration: a type added to engineObjectTypes needs no further line
    // here.
    for (const EngineObjectType& type : engineObjectTypes)
        tarvoui::registerObjectFactory(type.name, type.factory);

    uiplugins::init();
    tarvoparticle::init();
    tarvouiparticle::init();
    nims::init();
}

void startAudio()
{
    // Muting selects the disabled output but still starts qoz, so the manager and its categories
    // exist in both cases and code that plays sounds needs no special path.
    const bool mute = cfgMap()["audio_mute"] == "1";
    qoz::init(mute ? qoz::Disabled : qoz::DirectSound, tarvo::window->getNativeHandle(), 0.01f);
    qoz::manager->createCategory("fx", qoz::UnloadWhenIdle, qoz::Disk);
    // Long sounds are streamed from disk, unlike "fx" above, whose sounds are loaded and dropped
    // again when idle.
    for (const char* name : {"fx_streamed", "music", "ambient", "voice"})
        qoz::manager->createCategory(name, qoz::Streamed, qoz::Disk);
    // Comes last, when all five categories exist.
    applyCfgVolumes();
}

} // namespace

void setUIFactory(UIFactory factory)
{
    // The factory lives in the engine's state, so destroyEngineState() forgets it: a program that
    // starts the engine a second time has to set it again.
    engineState().uiFactory = factory;
}

void systemInit()
{
    // The order of the steps matters: the window brings the render system that logSystemInfo reads
    // and the native handle that startAudio passes on, and the UI root is built last, on top of
    // everything else. Only engine exceptions are caught here; others pass through to the caller.
    try {
        // Each layer's state, bottom first.
        engineState();
        // Seeded from a millisecond clock, so the sequence of std::rand differs between runs.
        std::srand(unsigned(std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1)));
        tarvoui::registerObjectFactory("VornViewport", &VornViewportObject::create);
        getUserFolder();
        yktypes::Log::write(kLogTag,
                            ystr::format("Initializing VORN (v%s, %s)", getEngineVersion().c_str(),
                                         getLuaVersion().c_str()),
                            4);
        openWindow();
        yktypes::Log::write(kLogTag, "Starting project '" + getCfgValue("title") + "'", 4);
        logSystemInfo();
        initLua();
        createSystemVariables();
        startLibraries();
        startAudio();

        // Each name gets an object of its own because systemDestroy deletes every entry; one
        // object shared by two names would be deleted twice.
        for (const char* name : {"", "none"})
            transitions()[name] = new Transitions::Immediate();
        // These three names all run the same class.
        for (const char* name : {"fade", "zoom", "crossfade"})
            transitions()[name] = new Transitions::Fade();

        // Overrides whatever the loaded configuration said.
        cfgMap()["screenshot"] = "0";

        currentProfile() = new DummyProfile();
        currentProfile()->loadFromFile();

        setDeveloperOverlayFactory(&DebugUI::create);
        // The results of both branches are dropped because the new object registers itself as the
        // UI root; the ui() call below relies on that.
        if (const UIFactory factory = engineState().uiFactory)
            factory();
        else
            new UI();
        ui()->init();
    } catch (const yktypes::exception& e) {
        reportFatalException(e);
    }
}

void requireStartScene()
{
    // One of the four is enough. The "scene" key counts by its presence alone: whether a scene of
    // that name exists is not checked here.
    if (activeScene() || session().pendingTransition || !session().queuedLuaStatements.empty() ||
        !getCfgValue("scene").empty())
        return;
    reportFatalException(missingCfgKey("No start scene", "scene",
                                       "give it the full name of the first scene, as in 'scene: <chapter>.<scene>'",
                                       __LINE__));
}

void systemDestroy()
{
    // The scene is left first, while the UI, the interpreter and the libraries are all still
    // alive. An engine error on the way is logged and not reported as fatal, so that one failing
    // scene cannot stop the rest of the teardown.
    if (activeScene()) {
        try {
            activeScene()->deactivate(false);
        } catch (const yktypes::exception& e) {
            yktypes::Log::error(kLogTag, "Leaving scene " + activeScene()->getFullName() + " failed: " + e.getMessage());
        }
        activeScene() = nullptr;
    }
    // Only the reference is dropped; nothing is deleted here.
    previousScene() = nullptr;
    // A conversation does not outlive the engine that ran it.
    DialogManager::clearSequence();
    DialogManager::state().replies.clear();
    DialogManager::state().active = false;
    // The names stay in the map with null pointers until the engine's state goes, so a late lookup
    // finds null and not a deleted object.
    for (auto& entry : transitions()) {
        delete entry.second;
        entry.second = nullptr;
    }

    // Looping sounds end here, well before qoz::destroy() takes the sound system away. The starter
    // stops first so that it cannot add a sound while they are being destroyed.
    PlayingLoopSound::stopStarter();
    PlayingLoopSound::destroyAll();

    // The UI root goes before tarvoui, on which its objects are built. With the pointer null, the
    // window's callbacks do nothing with an event that still arrives before tarvo::destroy().
    delete ui();
    ui() = nullptr;
    delete tarvovideo::videoManager;
    tarvovideo::videoManager = nullptr;

    // From here to tarvo::destroy() the libraries go in the reverse of the order they were started
    // in, each before the ones below it.
    nims::destroy();

    tarvouiparticle::destroy();
    tarvoparticle::destroy();
    tarvoui::destroy();
    // The fonts go before the TrueType back end, which their faces belong to.
    if (merok::renderer)
        merok::renderer->destroyAllFonts();
    merokttf::destroy();
    merok::destroy();
    tarvo::destroy();

    qoz::destroy();
    // The interpreter outlives the scene and the UI, which are gone by now.
    destroyLua();

    // The profile was saved when the window closed; what it synced since is not written at exit.
    discardCurrentProfile();
    // Whatever the engine kept goes with it; a later start begins afresh.
    destroyEngineState();

    yktypes::Log::write(kLogTag, "VORN destroyed", 4);
    // Last of all, so that messages from every step above still reach the log.
    yktypes::Log::finalize();
}

} // namespace vorn
