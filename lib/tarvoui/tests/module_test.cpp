/*
 * Tests the state the framework keeps for the whole program: factory maps, dataset registry,
 * settings reset by destroy() and init(), the mapping of window points to the viewport, texture
 * scales by extension and the change of language. A dataset enters the registry in its
 * constructor, so some are created without keeping the pointer and are found again by name.
 * Language changes reach only datasets that were loaded, which is why the localization test calls
 * load() on two of its three datasets before it switches.
 */
#include "tarvoui/dataset.h"
#include "tarvoui/object.h"
#include "tarvoui/testing/uitesting.h"
#include "yktypes/testing/logcapture.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvoui;

namespace {

class ModuleTest : public tarvoui::testing::UiTest {};

// The added "!" shows that createObject() really went through this function and passed the name
// on: "p" comes back as "p!".
Object* makeObject(const ystr& name, vtypes::Rectangle rect) { return new Object(name + "!", rect); }

TEST_F(ModuleTest, ObjectFactoriesRegisterOnceAndUnregisterOnce) {
    // An unregistered type name gives null rather than an exception, so callers have to check the
    // result.
    EXPECT_EQ(createObject("Probe", "p", vtypes::Rectangle()), nullptr);
    registerObjectFactory("Probe", makeObject);
    EXPECT_TRUE(hasObjectFactory("Probe"));
    Object* object = createObject("Probe", "p", vtypes::Rectangle(1, 2, 3, 4));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(std::string(object->getName()), "p!");
    EXPECT_EQ(object->rect, vtypes::Rectangle(1, 2, 3, 4));
    delete object;

    try {
        registerObjectFactory("Probe", makeObject);
        // Reached only if the second registration did not throw.
        ADD_FAILURE();
    } catch (const _ObjectFactoryExistsException& e) {
        EXPECT_NE(std::string(e.message()).find("Object factory named 'Probe' already exists"), std::string::npos);
    }
    unregisterObjectFactory("Probe");
    EXPECT_FALSE(hasObjectFactory("Probe"));
    EXPECT_THROW(unregisterObjectFactory("Probe"), _ObjectFactoryNotExistsException);

    EXPECT_EQ(createAnimator("NoSuchAnimator", "a"), nullptr);
    registerAnimatorFactory("Counting", [](const ystr&) -> Animator* { return nullptr; });
    // The name alone decides here: "Counting" is taken, so the call throws the exists exception
    // although the function it brings is null.
    EXPECT_THROW(registerAnimatorFactory("Counting", nullptr), _AnimatorFactoryExistsException);
}

TEST_F(ModuleTest, InitAndDestroyResetTheModule) {
    yktypes::testing::LogCapture capture("tarvoui");
    // Each setting is moved off the value expected after init(). With a value left at its default,
    // the checks below would pass even if nothing were reset.
    setDrawDebugOutlines(true);
    EXPECT_TRUE(debugDrawEnabled);
    setClampCursorToViewport(false);
    setShowHoverStates(false);
    setTextureIdleLimit(10.0f);
    setManagedTexturesByDefault(true);
    setTextureLoadModeByDefault(tarvo::Texture::OnDemand);
    registerObjectFactory("Extra", makeObject);
    // The empty path makes these datasets without a file, known only by the given name. They are
    // registered by construction, and destroy() has to empty the registry again.
    new Dataset("", "one");
    new Dataset("", "two");
    EXPECT_EQ(getDatasets().size(), 2u);

    destroy();
    EXPECT_TRUE(isShuttingDown());
    EXPECT_TRUE(getDatasets().empty());
    EXPECT_THROW(getDataset("one"), _GenericException);
    // The window size has to be set before init(), which takes the viewport from it.
    window.width = 1024;
    window.height = 768;
    init();
    EXPECT_FALSE(isShuttingDown());
    EXPECT_FALSE(hasObjectFactory("Extra"));
    EXPECT_FALSE(debugDrawEnabled);
    EXPECT_TRUE(getClampCursorToViewport());
    EXPECT_TRUE(getShowHoverStates());
    EXPECT_EQ(getTextureIdleLimit(), 0.0f);
    EXPECT_FALSE(getManagedTexturesByDefault());
    EXPECT_EQ(getTextureLoadModeByDefault(), tarvo::Texture::Immediate);
    EXPECT_EQ(getViewport().w, 1024.0f);
    EXPECT_EQ(getViewport().h, 768.0f);
    EXPECT_EQ(std::string(getDefaultTextsPath()), "texts");
    EXPECT_TRUE(capture.hasLine("Destroying TarvoUI."));
    EXPECT_TRUE(capture.hasLine("Initializing TarvoUI."));
}

TEST_F(ModuleTest, DatasetRegistryRefusesDuplicatesAndUnknownNames) {
    // With an empty name the dataset is named after its file without folder and extension:
    // "data/ui/ui.dts" becomes "ui".
    Dataset* ui = new Dataset("data/ui/ui.dts", "");
    EXPECT_EQ(std::string(ui->getName()), "ui");
    EXPECT_EQ(std::string(ui->getFolder()), "data/ui");
    EXPECT_EQ(getDataset("ui"), ui);
    try {
        // Folder and extension differ, but the derived name is "ui" again, and names are unique
        // across the registry.
        new Dataset("other/ui.xml", "");
        ADD_FAILURE();
    } catch (const _GenericException& e) {
        EXPECT_NE(std::string(e.message()).find("Unable to register dataset 'ui', another dataset with the same name exists!"),
                  std::string::npos);
    }
    // The refused dataset must not have displaced the registered one.
    EXPECT_EQ(getDataset("ui"), ui);
    try {
        getDataset("missing");
        ADD_FAILURE();
    } catch (const _GenericException& e) {
        EXPECT_NE(std::string(e.message()).find("Dataset 'missing' doesn't exist!"), std::string::npos);
    }
    // Deleting a dataset takes its name out of the registry.
    delete ui;
    EXPECT_THROW(getDataset("ui"), _GenericException);
}

TEST_F(ModuleTest, TransformWindowPointScalesToTheViewportAndClamps) {
    window.width = 2048;
    window.height = 1536;
    setViewport(vtypes::Rectangle(0, 0, 1024, 768));
    struct Case {
        vtypes::Vector2 in;
        bool clamp;
        vtypes::Vector2 out;
    };
    // The viewport is half the window in both directions, and fractions are cut towards zero: 301
    // gives 150.5 and then 150, -5 gives -2.5 and then -2. Clamping keeps the point on the last
    // pixel, so 2000 becomes 1000 and then 767, and 4095 becomes 1023.
    const Case cases[] = {
        {{1000, 301}, true, {500, 150}},
        {{-5, 2000}, true, {0, 767}},
        {{-5, 2000}, false, {-2, 1000}},
        {{4095, 1}, true, {1023, 0}},
    };
    for (const Case& c : cases) {
        setClampCursorToViewport(c.clamp);
        EXPECT_EQ(transformWindowPoint(c.in), c.out) << c.in.x << "," << c.in.y;
        // The window's "no pointer" is no place: it passes through as it is.
        EXPECT_EQ(transformWindowPoint(tarvo::Window::noPointer()), tarvo::Window::noPointer());
    }
    // The viewport's origin is subtracted after scaling: 1000 / 2 - 100 = 400, and 301 / 2 - 50 =
    // 100.5, cut to 100.
    setViewport(vtypes::Rectangle(100, 50, 1024, 768));
    setClampCursorToViewport(false);
    EXPECT_EQ(transformWindowPoint(vtypes::Vector2(1000, 301)), vtypes::Vector2(400, 100));
}

TEST_F(ModuleTest, TextureExtensionScalesPadMissingScalesWithOne) {
    yarray<ystr> extensions;
    extensions << ".png" << ".jpg";
    yarray<float> scales;
    // One scale for two extensions: ".jpg" has none of its own and falls back to 1, as do an
    // unknown extension and a path without one.
    scales << 2.0f;
    setTextureExtensionScales(extensions, scales);
    EXPECT_EQ(tarvo::textureExtensions, extensions);
    EXPECT_EQ(getTextureExtensionScale("a/b.png"), 2.0f);
    EXPECT_EQ(getTextureExtensionScale("a/b.jpg"), 1.0f);
    EXPECT_EQ(getTextureExtensionScale("a/b.jpt"), 1.0f);
    EXPECT_EQ(getTextureExtensionScale("a/b"), 1.0f);

    scales << 0.5f << 4.0f;  // surplus scales are ignored
    setTextureExtensionScales(extensions, scales);
    EXPECT_EQ(getTextureExtensionScale("x.jpg"), 0.5f);
    // The third scale is dropped, not stored: the table has one entry for each extension.
    EXPECT_EQ(textureExtensionScales.size(), 2u);
}

// An object that, when the language changes, reads a text of its own dataset and one of another.
class LanguageProbe : public Object {
public:
    LanguageProbe(const ystr& name, std::vector<std::string>& log) : Object(name, vtypes::Rectangle()), log(log) {}
    void notifyEvent(const ystr& type, EventInfo*) override {
        if (type != Event::LocalizationChanged)
            return;
        // The qualified call reaches the registry's function; unqualified, the object's own
        // getDataset() would hide it. Reading "b" from a probe in "a" shows whether "b" was
        // already reloaded when "a" was notified.
        log.push_back(std::string(getFullName()) + ":" + std::string(getDataset()->getText("greet")) + "/" +
                      std::string(tarvoui::getDataset("b")->getText("greet")));
    }
    // A reference, so that probes in different datasets write to one list and the order between
    // datasets can be checked.
    std::vector<std::string>& log;
};

TEST_F(ModuleTest, NewLocalizationReloadsEveryDatasetBeforeAnyIsNotified) {
    yktypes::testing::TempDir dir;
    for (const char* name : {"a", "b"}) {
        const std::string n = name;
        dir.write(n + "/" + n + ".dts", "<Dataset/>");
        dir.write(n + "/texts/en/t.txt", "greet\n{\nhello " + n + "\n}\n");
        dir.write(n + "/texts/de/t.txt", "greet\n{\nhallo " + n + "\n}\n");
    }
    // The dataset paths below are relative, so the working directory has to be set before the
    // datasets are created.
    yktypes::testing::WorkingDir cwd(dir.path);
    setLocalization("en");
    Dataset* a = new Dataset("a/a.dts", "");
    Dataset* b = new Dataset("b/b.dts", "");
    Dataset* idle = new Dataset("a/a.dts", "idle");  // never loaded: neither reloaded nor notified
    a->load();
    b->load();
    std::vector<std::string> log;
    a->registerObjects(new LanguageProbe("pa", log));
    b->registerObjects(new LanguageProbe("pb", log));
    idle->registerObjects(new LanguageProbe("pi", log));
    EXPECT_EQ(std::string(a->getText("greet")), "hello a");

    yktypes::testing::LogCapture capture("tarvoui");
    setLocalization("de");
    // The first entry is the telling one: "a" is notified before "b", yet already reads the German
    // text of "b".
    EXPECT_EQ(log, (std::vector<std::string>{"a.pa:hallo a/hallo b", "b.pb:hallo b/hallo b"}));
    EXPECT_TRUE(capture.hasLine("Setting localization to: de"));
    EXPECT_TRUE(idle->getTexts().empty());

    // The same name again: the log line, nothing reloaded.
    dir.write("a/texts/de/t.txt", "greet\n{\nchanged\n}\n");
    log.clear();
    capture.clear();
    setLocalization("de");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(capture.hasLine("Setting localization to: de"));
    // The file now says "changed", so the old text proves that it was not read again.
    EXPECT_EQ(std::string(a->getText("greet")), "hallo a");
    Object* loose = idle->getObject("pi");
    // The probe is taken out of its dataset before it is deleted, so the dataset keeps no pointer
    // to it.
    idle->unregisterObjects(loose);
    delete loose;
}


// Every widget and animator type the framework creates by name is there right after init.
TEST_F(ModuleTest, InitRegistersEveryBuiltinType) {
    std::vector<std::string> objects, animators;
    for (const auto& entry : objectFactories)
        objects.push_back(entry.first);
    for (const auto& entry : animatorFactories)
        animators.push_back(entry.first);
    // The comparison is exact and in alphabetical order, so a new builtin type has to be entered
    // here at its sorted place.
    EXPECT_EQ(objects,
              (std::vector<std::string>{"CallbackObject", "ColoredQuad", "Container", "EditBox", "ImageBox",
                                        "ImageButton", "Label", "ProgressBar", "ProgressCircle", "ScrollArea",
                                        "ScrollBarButtonBackground", "ScrollBarButtonBackward",
                                        "ScrollBarButtonForward", "ScrollBarButtonSlider", "ScrollBarH",
                                        "ScrollBarV", "TextImageButton", "ToggleButton"}));
    EXPECT_EQ(animators,
              (std::vector<std::string>{"AlphaChanger", "BlueChanger", "FrameAnimation", "GreenChanger", "MoverX",
                                        "MoverY", "RedChanger", "ResizerX", "ResizerY", "Rotator", "ScalerX",
                                        "ScalerY", "TiledScrollerX", "TiledScrollerY"}));
}

}  // namespace
