// Start-up and teardown of the engine through the headless harness: the configuration it reads, the
// frameworks it starts, its fatal paths, and the pieces start-up is made of.

#include <cstdlib>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <merok/renderer.h>
#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <tarvo/messagebox.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <tarvoui/texture.h>
#include <vorn/core/Config.h>
#include <vorn/core/Profile.h>
#include <vorn/core/Session.h>
#include <vorn/core/Transitions.h>
#include <vorn/engine/Engine.h>
#include <vorn/engine/EventDelegate.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/UI.h>
#include <yktypes/exceptions.h>

using namespace vorn;

namespace {

using vorn::testing::answerBoxesOnStderr;
using vorn::testing::logOnStderr;

using vorn::testing::EngineTest;

// Expects every needle, in this order, each in a later log line than the one before.
void expectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& needles)
{
    // The position only moves forward and is shared by all needles, so a line passed over for one
    // needle is not looked at again for the next.
    size_t at = 0;
    for (const std::string& needle : needles) {
        while (at < lines.size() && lines[at].find(needle) == std::string::npos)
            ++at;
        // The whole log goes into the failure, as a missing line and a misplaced one look the same
        // here. The search ends at the first miss, and the calling test runs on.
        if (at == lines.size()) {
            ADD_FAILURE() << "not found in order: " << needle << [&] { std::string all; for (const std::string& l : lines) all += "\n<" + l + ">"; return all; }();
            return;
        }
        // Steps past the line just matched; without this, two needles could both be found in one
        // line.
        ++at;
    }
}

// Adds nothing to the harness and only gives these tests a suite name apart from the death tests.
class BootTest : public EngineTest {};

TEST_F(BootTest, StartsRunsFramesAndTearsDownInOrder)
{
    start();
    ASSERT_NE(ui(), nullptr);
    EXPECT_TRUE(ui()->isInitialized());
    frames(3);
    EXPECT_EQ(ui()->getFrameCount(), 3);
    // One update per frame, with the default step of a sixtieth of a second.
    EXPECT_EQ(trace(), (std::vector<std::string>{"setup()", "init()", "update(0.016667)", "update(0.016667)",
                                                 "update(0.016667)"}));
    EXPECT_TRUE(window->isCursorVisible()) << "the test game draws no cursor: the platform's stays";
    EXPECT_EQ(window->updateDelegate, &eventDelegate());
    EXPECT_EQ(window->mouseDelegate, &eventDelegate());
    EXPECT_EQ(window->systemDelegate, &eventDelegate());
    EXPECT_EQ(window->getTitle(), "Vorn Test Game");
    stop();
    EXPECT_EQ(ui(), nullptr);
    EXPECT_EQ(tarvo::window, nullptr);

    // The log outlives stop(), so start and teardown are checked in one pass. Teardown mirrors the
    // start with one exception: the Lua interpreter starts after TARVO and is also destroyed after
    // it, so it outlives the frameworks.
    expectInOrder(log.messages(),
                  {"Initializing VORN (v3.5.0, Lua 5.1.5)", "Initializing TARVO.", "Using: Recording, Generic",
                   "Setting tarvo window param vsync = 1", "Creating window: 'Generic' (640, 480) windowed, "
                   "'Vorn Test Game', (options: none)",
                   "Starting project 'Test Game'",
                   "\nSystem Info:\n------------\nname: Linux (OS version: 6.1)\ncpuArch: x86_64 (64 bit)\n"
                   "cpuCores: 4\nram: 2048\nmaxTextureSize: 4096\ndisplayResolution: 1920, 1080\ndisplayDpi: 96.0\n"
                   "locale: en-US\n------------",
                   "initializing Lua interpreter", "Initializing Merok.",
                   "Initializing MerokTTF", "Initializing TarvoUI.", "Initializing TarvoUIParticle.",
                   "Initializing NIMS.", "Initializing NoAudio.",
                   // teardown
                   "Destroying NIMS.", "destroying TarvoUIParticle.", "Destroying TarvoUI.", "Destroying MerokTTF",
                   "Destroying Merok.", "Destroying TARVO.", "destroying Lua interpreter", "VORN destroyed"});
}

TEST_F(BootTest, EngineTypesReplaceTheFrameworksAndAllElevenAreRegistered)
{
    start();
    // Type name and the class name its objects answer.
    const char* const types[][2] = {
        {"PausableObject", "PausableObject"}, {"LineObject", "LineObject"},
        {"LoopSound", "LoopSound"},           {"DraggableContainer", "Container"},
        {"HiddenObject", "HiddenObject"},     {"ItemReceiver", "ItemReceiver"},
        {"InventoryPane", "InventoryPane"},   {"ActionMap", "ActionMap"},
        {"DelayedCall", "DelayedCall"},       {"ObjectDestructor", "ObjectDestructor"},
        {"SceneSwitchDestructor", "SceneSwitchDestructor"}, {"VornViewport", "VornViewportObject"}};
    // The class name is compared apart from the type name because the two may differ: a
    // "DraggableContainer" answers "Container" and a "VornViewport" answers "VornViewportObject".
    // The objects never join a UI tree, so the test owns and deletes them.
    for (const auto& type : types) {
        ASSERT_TRUE(tarvoui::hasObjectFactory(type[0])) << type[0];
        std::unique_ptr<tarvoui::Object> object(tarvoui::createObject(type[0], "x", vtypes::Rectangle(0, 0, 1, 1)));
        EXPECT_EQ(object->getClassName(), type[1]);
    }
    // Comparing the factory functions shows that the framework's own type names now lead to the
    // engine's classes. The two checks after these show that types the engine does not replace
    // stay available.
    EXPECT_EQ(tarvoui::objectFactories.at("ImageBox"), &VornImageBox::create);
    EXPECT_EQ(tarvoui::objectFactories.at("VideoObject"), &VornVideoObject::create);
    EXPECT_TRUE(tarvoui::hasObjectFactory("ListBox"));
    EXPECT_TRUE(tarvoui::hasObjectFactory("Particle"));
}

TEST_F(BootTest, SettingsByMemoryTransitionsProfileAndScreenshotKey)
{
    start();
    // The test system reports 2048 for its memory, which falls in the top class of
    // SettingsByInstalledMemory below: capacity 1000 and an idle limit of 60 seconds.
    EXPECT_EQ(merok::renderer->getTextCache().capacity, 1000);
    EXPECT_EQ(merok::renderer->getLineCalculationCache().capacity, 1000);
    EXPECT_FLOAT_EQ(tarvoui::getTextureIdleLimit(), 60.0f);
    EXPECT_FALSE(tarvoui::getClampCursorToViewport());
    EXPECT_TRUE(tarvoui::getManagedTexturesByDefault());
    EXPECT_EQ(tarvoui::getTextureLoadModeByDefault(), tarvo::Texture::OnDemand);

    ASSERT_EQ(transitions().keys(), (yarray<ystr>{"", "crossfade", "fade", "none", "zoom"}));
    EXPECT_NE(dynamic_cast<Transitions::Immediate*>(transitions().at("")), nullptr);
    EXPECT_NE(dynamic_cast<Transitions::Immediate*>(transitions().at("none")), nullptr);
    // The empty name and "none" behave alike but are two objects, not one object under two keys.
    EXPECT_NE(transitions().at(""), transitions().at("none"));
    // The cast also accepts classes derived from Fade, so this only says that all three build on
    // it.
    for (const char* name : {"fade", "zoom", "crossfade"})
        EXPECT_NE(dynamic_cast<Transitions::Fade*>(transitions().at(name)), nullptr) << name;
    EXPECT_NE(transitions().at("fade"), transitions().at("zoom"));

    EXPECT_EQ(getCfgValue("screenshot"), "0");
    EXPECT_NE(dynamic_cast<DummyProfile*>(currentProfile()), nullptr);
}

TEST_F(BootTest, VolumesComeFromTheConfigurationInPercent)
{
    start();
    qoz::AudioManager& audio = *qoz::manager;
    EXPECT_FLOAT_EQ(audio.getGlobalGain(), 0.8f);
    // The gains are the configured percentages as fractions, so 0.45 stands for 45 percent. Both
    // effect categories are expected at the same gain.
    const std::pair<const char*, float> gains[] = {
        {"fx", 0.7f}, {"fx_streamed", 0.7f}, {"music", 0.6f}, {"ambient", 0.5f}, {"voice", 0.45f}};
    for (const auto& [name, gain] : gains) {
        // The category is looked up and read with the manager's mutex held. The lock lives for one
        // pass of the loop, so none is held when applyCfgVolumes() runs below.
        yktypes::Mutex::ScopeLock lock(audio.getMutex());
        EXPECT_FLOAT_EQ(audio._getCategory(name)->getGain(), gain) << name;
    }

    // A missing key and a text that is no number both end in gain 0. Neither keeps the former 0.8
    // and 0.6 nor falls back to full volume.
    cfgMap().erase("master_volume");
    cfgMap()["music_volume"] = "loud";
    applyCfgVolumes();
    EXPECT_FLOAT_EQ(audio.getGlobalGain(), 0.0f);
    yktypes::Mutex::ScopeLock lock(audio.getMutex());
    EXPECT_FLOAT_EQ(audio._getCategory("music")->getGain(), 0.0f);
}

TEST_F(BootTest, SoundOnUsesDirectSoundAndEveryOtherMuteValueToo)
{
    // Has to be set before the start opens the audio device. With the null driver OpenAL Soft
    // needs no sound hardware.
    setenv("ALSOFT_DRIVERS", "null", 1);
    // The value "yes" does not mute: the real audio system starts and the configured gain of the
    // voices applies.
    start([] { cfgMap()["audio_mute"] = "yes"; });
    EXPECT_EQ(qoz::getSystemName(), "DirectSound");
    yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
    EXPECT_FLOAT_EQ(qoz::manager->_getCategory("voice")->getGain(), 0.45f);
}

TEST_F(BootTest, WindowParametersAndOptionsFromTheConfiguration)
{
    start([] {
        cfgMap()["resizable_window"] = "1";
        cfgMap()["developer_mode"] = "1";
        cfgMap()["tarvo.a"] = "x";
    });
    EXPECT_TRUE(window->getOptions().resizable);
    EXPECT_TRUE(window->getOptions().fpsCounter);
    EXPECT_FALSE(window->getOptions().hotkeyFullscreen);
    // The "tarvo." in front of a key is cut off before the parameter is logged, so "tarvo.a"
    // arrives as "a". The parameter vsync comes from the test game's own configuration.
    expectInOrder(log.messages(), {"Setting tarvo window param a = x", "Setting tarvo window param vsync = 1"});
}

TEST_F(BootTest, TextureExtensionsWithScales)
{
    start([] { cfgMap()["texture_extensions"] = ".png:2"; });
    EXPECT_EQ(tarvo::textureExtensions, (yarray<ystr>{".png"}));
    EXPECT_FLOAT_EQ(tarvoui::textureExtensionScales.at(".png"), 2.0f);

    // A new list replaces the old one whole. The scale of ".png" goes from 2 to 0.5, and an
    // extension without a scale gets 1.
    setTextureExtensions(".png:0.5,.jpg");
    EXPECT_EQ(tarvo::textureExtensions, (yarray<ystr>{".png", ".jpg"}));
    EXPECT_FLOAT_EQ(tarvoui::textureExtensionScales.at(".png"), 0.5f);
    EXPECT_FLOAT_EQ(tarvoui::textureExtensionScales.at(".jpg"), 1.0f);

    // A scale that is no number becomes 0, not the default 1. For ".png", now listed without a
    // scale, the earlier 0.5 is forgotten.
    setTextureExtensions(".jpt:big,.png");
    EXPECT_FLOAT_EQ(tarvoui::textureExtensionScales.at(".jpt"), 0.0f);
    EXPECT_FLOAT_EQ(tarvoui::textureExtensionScales.at(".png"), 1.0f);
}

TEST_F(BootTest, LocalizationHookReceivesThePreviousCodeAsText)
{
    start();
    setLocalization("en");
    setLocalization("de");
    // Goes to the framework directly and so changes the code without calling the hook: four
    // changes, three calls. The quotes, the backslash and the line break must reach the hook
    // unchanged in the next call, which would fail if the code were pasted into a script without
    // escaping.
    tarvoui::setLocalization("it's \"x\"\\\n");
    setLocalization("fr");
    const std::vector<std::string> calls = trace();
    // Guards the indices below: `size() - 3` is unsigned and would wrap round to a huge number
    // with fewer calls.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3], "OnLocalizationChanged()");
    EXPECT_EQ(calls[calls.size() - 2], "OnLocalizationChanged(en)");
    EXPECT_EQ(calls[calls.size() - 1], "OnLocalizationChanged(it's \"x\"\\\n)");

    // A game without the hook can still change its localization. Reading the trace does not empty
    // it, so an equal size means that no call was added.
    LuaInterface::execute(luaState(), "ui.OnLocalizationChanged = nil", "", "");
    setLocalization("en");
    EXPECT_EQ(trace().size(), calls.size());
    EXPECT_EQ(tarvoui::getLocalization(), "en");
}

TEST_F(BootTest, ScriptErrorOfRunLuaIsLoggedAndTheGameGoesOn)
{
    start();
    ui()->runLua("error('boom')");
    // A message with "WARNING:" takes another path: it is logged without the "Scripting Error" in
    // front, which is why the loop below demands that those words are absent.
    ui()->runLua("error('WARNING: careful')");
    bool error = false;
    bool warning = false;
    for (const auto& line : log.lines()) {
        if (line.tag == "scripting") {
            error |= line.message.find("Scripting Error: ") == 0 && line.message.find("boom") != std::string::npos;
            warning |= line.message.find("WARNING: careful") != std::string::npos &&
                       line.message.find("Scripting Error") == std::string::npos;
        }
    }
    EXPECT_TRUE(error);
    EXPECT_TRUE(warning);
    frames(1);
    // No message box may appear: without the second argument of runLua(), which FatalRunLua below
    // sets to true, an error is only logged.
    EXPECT_TRUE(boxes.empty());
}

// A profile with a name, as the player's profiles will have.
class NamedProfile : public Profile {
public:
    explicit NamedProfile(const char* text) : Profile("named"), name(text) {}
    ystr getName() override { return name; }
    ystr name;
};

TEST_F(BootTest, DebugModeFromTheConfigurationOrTheProfileName)
{
    start([] { cfgMap()["debug_mode"] = "0"; });
    EXPECT_FALSE(ui()->isDebugMode());
    // Kept so that it can be put back at the end. The named profiles are locals, and the current
    // profile must not point at one of them once the test body is left.
    Profile* placeholder = currentProfile();
    NamedProfile codeword("DUNVEL_SPOG");
    NamedProfile plain("Player");
    NamedProfile joined("DunvelSpog");
    currentProfile() = &codeword;
    EXPECT_TRUE(ui()->isDebugMode());
    currentProfile() = &plain;
    EXPECT_FALSE(ui()->isDebugMode());
    currentProfile() = &joined;
    EXPECT_TRUE(ui()->isDebugMode());
    cfgMap()["debug_mode"] = "1";
    EXPECT_TRUE(ui()->isDebugMode());
    // This is the check that shows the configuration alone to be enough, as the profile before it
    // already turned debug mode on by its name.
    currentProfile() = &plain;
    EXPECT_TRUE(ui()->isDebugMode());
    cfgMap()["debug_mode"] = "0";
    // The answer is worked out when the current profile changes and then kept, so the "0" just set
    // has no effect while the same profile stays. Putting the placeholder back makes it be worked
    // out anew, now with "0".
    EXPECT_TRUE(ui()->isDebugMode()) << "kept until another profile is current";
    currentProfile() = placeholder;
    EXPECT_FALSE(ui()->isDebugMode());
}

TEST_F(BootTest, WindowCloseAsksTheHookWhenItMayBeCancelled)
{
    start();
    // False keeps the window open: the test game's hook refuses the close. When the close cannot
    // be cancelled the answer is true regardless.
    EXPECT_FALSE(window->systemDelegate->onQuit(true));
    EXPECT_EQ(trace().back(), "OnWindowClose()");
    EXPECT_TRUE(window->systemDelegate->onQuit(false));
}

// The placeholder profile writes nothing: neither the window's focus loss nor the autosave after two
// minutes reports a save, and the autosave tries again later as after any failed save.
TEST_F(BootTest, BeforeAnyProfileExistsNoSaveIsReported)
{
    start();
    ASSERT_NE(dynamic_cast<DummyProfile*>(currentProfile()), nullptr);
    // Lines of the start are dropped, so the search below only meets what the focus changes and
    // the frames log.
    log.clear();
    window->dispatchFocusChange(false);
    window->dispatchFocusChange(true);
    // 1300 * 0.1 = 130 seconds, just past the two minutes. A tenth is the longest step the event
    // delegate passes on uncut, so longer frames would not get there sooner.
    frames(1300, 0.1f);
    EXPECT_GE(session().autosaveSeconds, 10);
    EXPECT_FALSE(currentProfile()->saveToFile());
    for (const std::string& line : log.messages()) {
        EXPECT_EQ(line.find("autosaved"), std::string::npos) << line;
        EXPECT_EQ(line.find("saveToFile"), std::string::npos) << line;
    }
}

// ---- fatal paths ----

class ThrowingUI : public UI {
public:
    static UI* create() { return new ThrowingUI(); }
    // The message, file and line given here are what the fatal report must show again, as
    // "[UI.cpp:7] Dataset ...".
    void init() override
    {
        throw yktypes::exception("Dataset 'data/ui/ui.dts' could not be loaded", "UI.cpp", 7);
    }
};

// The fatal paths run with the sound on (OpenAL Soft's null device): the device and its mixer thread
// are open when the program ends.
class BootDeathTest : public EngineTest {
protected:
    // Turns the sound on against the test game's own configuration, under which the plain start
    // above logs "Initializing NoAudio.". The driver must be chosen before start() opens the
    // device.
    void startWithSound()
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        start([] { cfgMap()["audio_mute"] = "0"; });
    }
};

TEST_F(BootDeathTest, ThrowingUIInitShowsVornErrorAndEndsWithFailure)
{
    // In this style the child process runs the test program afresh up to the death test instead of
    // going on from a bare fork. A fork copies only the calling thread, and with sound on there is
    // a mixer thread as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            answerBoxesOnStderr();
            setUIFactory(&ThrowingUI::create);
            startWithSound();
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "box title=<VORN ERROR!> icon=1 text=<An error has ocurred!\n\nDetails:\n\\[UI.cpp:7\\] Dataset 'data/ui/ui.dts' "
        "could not be loaded\n---------------\nPlease check");
}

TEST_F(BootDeathTest, AStartWithoutAStartSceneEndsNamingTheKeyAndTheFile)
{
    // The exit with 0 at the end of the child is the failing case: it is reached only if
    // requireStartScene() returns, and it does not match the expected exit code. The log is sent
    // to stderr after the start, so that the error line can be matched together with the box.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test game names no scene, and nothing of its start switches to one.
    EXPECT_EXIT(
        {
            answerBoxesOnStderr();
            startWithSound();
            logOnStderr();
            requireStartScene();
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "\\[vorn\\] ERROR: Stopped on an error in the game folder '[^']*/fixtures/game', file 'cfg/vorn.cfg': "
        ".*box title=<VORN ERROR!> icon=1 text=<An error has ocurred!\n\nDetails:\n\\[Engine.cpp:[0-9]+\\] No "
        "start scene: the key 'scene' is missing or empty in 'cfg/vorn.cfg'");
}

TEST_F(BootTest, AStartSceneQueuedByAScriptLetsTheStartGoOn)
{
    // A game may pick its first scene in a script of its start instead of the key.
    start();
    // The switch is only queued, as no frame runs before the check. A pending switch is therefore
    // enough to pass it; without one the program would end here, as in the test before.
    LuaInterface::execute(luaState(), "scene.switch('ch2.hall')", "", "");
    requireStartScene();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BootDeathTest, WindowSizeThatDoesNotParseEndsInTheFatalReport)
{
    // The text "wide" is read as 0 while the height keeps the game's 480, hence "0 x 480" in the
    // report. Only a width and height that are both "0" ask for an automatic size, as the table in
    // WindowSizeFromTheConfiguration shows.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            answerBoxesOnStderr();
            folder.reset(new yktypes::testing::WorkingDir(vorn::testing::fixturePath("game")));
            loadCfg(true);
            cfgMap()["width"] = "wide";
            systemInit();
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "box title=<VORN ERROR!> icon=1 text=<.*Invalid window size 0 x 480");
}

TEST_F(BootDeathTest, FatalRunLuaShowsScriptingErrorAndEndsWithFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Stands outside the expectation, yet the child has a running engine too, since it executes
    // the test body from the top. The box differs from the engine's own fatal report in title and
    // icon.
    startWithSound();
    EXPECT_EXIT(
        {
            answerBoxesOnStderr();
            ui()->runLua("error('the game cannot start')", true);
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "box title=<Scripting Error!> icon=0 text=<.*the game cannot start");
}

// ---- pieces of start-up ----

TEST(StartupPieces, WindowSizeFromTheConfiguration)
{
    // An empty `fullscreen` means that the key is left out altogether.
    struct Case {
        const char* width;
        const char* height;
        const char* fullscreen;
        float x, y;
    };
    // Width and height "0" choose the size automatically: 1280 x 720 in a window, else the display
    // size handed in. Only fullscreen "0" means a window, so "false" and a missing key both give
    // 1920 x 1080. A width that is no number becomes 0 while the height is kept.
    const Case cases[] = {
        {"0", "0", "0", 1280, 720},      {"0", "0", "1", 1920, 1080}, {"0", "0", "false", 1920, 1080},
        {"0", "0", "", 1920, 1080},      {"1024.5", "768", "0", 1024.5f, 768},
        {"abc", "600", "0", 0, 600},     {"0.0", "600", "0", 0, 600},
    };
    for (const Case& c : cases) {
        // Needed for each case: the fullscreen key is only written when given, so a value of the
        // case before would otherwise remain.
        cfgMap().clear();
        cfgMap()["width"] = c.width;
        cfgMap()["height"] = c.height;
        if (*c.fullscreen)
            cfgMap()["fullscreen"] = c.fullscreen;
        const vtypes::Vector2 size = getCfgWindowSize(vtypes::Vector2(1920, 1080));
        // Both sides are cut to whole numbers, so 1024.5 is only checked as 1024.
        EXPECT_EQ(int(size.x), int(c.x)) << c.width << " " << c.fullscreen;
        EXPECT_EQ(int(size.y), int(c.y)) << c.width << " " << c.fullscreen;
    }
    // The configuration map is shared by the whole program; the next test must not find these
    // sizes.
    cfgMap().clear();
}

TEST(StartupPieces, SettingsByInstalledMemory)
{
    // The limits belong to the class above them: 511 still gives 100 and 10 seconds, 512 gives 200
    // and 60. At 1024 only the capacity rises again.
    const std::tuple<int, int, float> cases[] = {
        {256, 100, 10.0f}, {511, 100, 10.0f}, {512, 200, 60.0f}, {1023, 200, 60.0f}, {1024, 1000, 60.0f}};
    for (const auto& [ram, capacity, idle] : cases) {
        EXPECT_EQ(getTextCacheCapacity(ram), capacity) << ram;
        EXPECT_FLOAT_EQ(getTextureIdleTime(ram), idle) << ram;
    }
}

TEST(StartupPieces, OsVersionText)
{
    // The version comes as a decimal number whose second decimal stands for a third part: 6.12
    // becomes "6.1.2". A zero there is dropped, so 6.105 gives "6.1", while the first decimal
    // always stays, as in "10.0".
    const std::pair<float, const char*> cases[] = {
        {6.1f, "6.1"}, {10.0f, "10.0"}, {6.12f, "6.1.2"}, {5.15f, "5.1.5"}, {6.105f, "6.1"}, {4.19f, "4.1.9"}};
    for (const auto& [version, text] : cases)
        EXPECT_EQ(formatOsVersion(version), text) << version;
}

TEST(StartupPieces, TimeAgo)
{
    // Each pair of neighbours tests a limit, which belongs to the later text: 119 is "a minute
    // ago", 120 "a few minutes ago". Counts are rounded down, so 3599 seconds, nearly 60 minutes,
    // are 59 minutes.
    const std::pair<float, const char*> cases[] = {
        {0, "Just now"},          {59.9f, "Just now"},          {60, "a minute ago"},
        {119, "a minute ago"},    {120, "a few minutes ago"},   {299, "a few minutes ago"},
        {300, "5 minutes ago"},   {3599, "59 minutes ago"},     {3600, "an hour ago"},
        {7200, "2 hours ago"},    {86399, "23 hours ago"},      {86400, "a day ago"},
        {3 * 86400, "3 days ago"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatTimeAgo(seconds), text) << seconds;
}

} // namespace
