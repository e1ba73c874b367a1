/*
 * Loads small dataset files and checks what comes out: textures, images, object trees, animators,
 * includes, warnings, errors and the state after a failed load. File names are relative, because
 * the fixture holds a working directory inside the test data while a test runs. Tests of good
 * files go through load() or a plain Dataset and then query the result by name. Tests of broken
 * files go through loadError(), which hands back the message and parks the dataset in a fixture
 * field that the test must inspect, delete and clear. Where log lines matter, a LogCapture is
 * created before the load, since the lines are written during it.
 */
#include "tarvoui/image.h"
#include "tarvoui/testing/datasettesting.h"
#include "tarvoui/testing/uitesting.h"
#include "tarvoui/texture.h"
#include "texturetesting.h"
#include "yktypes/testing/logcapture.h"
#include "yktypes/testing/tempdir.h"

#include <ykxml/ykxml.h>
#include <yktypes/path.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tarvoui;
using tarvoui::testing::Probe;

namespace {

// A dataset that records what reaches the extension hooks.
class RecordingDataset : public Dataset {
public:
    using Dataset::Dataset;
    // Replaces the base hook without calling it, and keeps a copy of the name rather than the
    // node. The order of the calls is kept, so a test can compare the whole sequence.
    void parseExternalXmlNode(ykxml::Node* node) override { external.push_back(node->getName()); }
    std::vector<std::string> external;
};

// GoogleTest builds a new fixture object for each test, so the working directory is entered before
// SetUp() runs, and the failed and dataFile fields start out empty in each test.
class DatasetFileTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Has to come before any load, because the fixture files create objects of type Probe by
        // name.
        tarvoui::testing::registerProbeTypes();
    }

    // Loads a fixture of tests/data/dataset as a dataset named "d".
    RecordingDataset* load(const std::string& file) {
        // An exception from load() passes straight through to the test, so files that are meant to
        // fail are read with loadError() instead.
        auto* dataset = new RecordingDataset(file, "d");
        dataset->load();
        return dataset;
    }

    // The message of what loading the fixture throws, or "" when it loads; the data file it names goes
    // to dataFile.
    std::string loadError(const std::string& file) {
        // The dataset has two possible ends: after a successful load it is deleted here, after a
        // failed one it stays alive in the failed field and belongs to the caller.
        auto* dataset = new RecordingDataset(file, "d");
        try {
            dataset->load();
        } catch (const yktypes::exception& e) {
            // Kept so that the test can check what the rollback left behind. The caller deletes it
            // and sets the field back to null; otherwise a later null check would pass on a stale
            // pointer.
            failed = dataset;
            dataFile = e.getDataFile();
            return e.message();
        }
        // Reached when nothing was thrown. The failed and dataFile fields are not touched on this
        // path, so they keep whatever they held before the call.
        delete dataset;
        return "";
    }

    // The cast gives null when the object found is of another class.
    Probe* probe(Dataset* dataset, const char* name) { return dynamic_cast<Probe*>(dataset->getObject(name)); }

    // The two literals are joined at compile time, so VORN_TEST_DATA must be defined as a string
    // literal and not as a variable.
    yktypes::testing::WorkingDir cwd{VORN_TEST_DATA "/dataset"};
    Dataset* failed = nullptr;
    std::string dataFile;
};

::testing::AssertionResult contains(const std::string& text, const std::string& part) {
    // The match is a substring, so callers can leave out the parts of a message they do not care
    // about.
    if (text.find(part) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << text << "' lacks '" << part << "'";
}

TEST_F(DatasetFileTest, TextureWithoutImagesGetsOneImageOfTheWholeTexture) {
    Dataset* d = load("texture_whole.dts");
    ASSERT_EQ(d->getTextures().size(), 1u);
    Texture* bg = d->getTexture("bg");
    EXPECT_EQ(std::string(bg->getRequestedFilename()), "textures/bg");
    Image* image = d->getImage("bg");
    // The key and the name differ here: the image is looked up by the texture's name, bg, but
    // reports the requested file name as its own.
    EXPECT_EQ(std::string(image->getName()), "textures/bg");
    EXPECT_EQ(image->getTexture(), bg);
    EXPECT_EQ(image->getSrcRect(), vtypes::Rectangle(0, 0, 4, 2));
    EXPECT_EQ(image->getDataset(), d);
    EXPECT_EQ(d->getImages().size(), 1u);
}

TEST_F(DatasetFileTest, TextureImagesArePrefixedTiledAndGivenTheirProperties) {
    Dataset* d = load("texture_images.dts");
    std::vector<std::string> names;
    for (const auto& entry : d->getImages())
        names.push_back(entry.first);
    // The keys show the prefix rule: images of atlas.png are stored as texture name, slash, image
    // name, while plain, which belongs to bg, is stored without a prefix.
    EXPECT_EQ(names, (std::vector<std::string>{"atlas.png/a", "atlas.png/t", "atlas.png/tw", "plain"}));

    Image* a = d->getImage("atlas.png/a");
    EXPECT_EQ(a->getSrcRect(), vtypes::Rectangle(0, 0, 8, 8));
    // Comparing with Color::hex() ties the test to the colour 255, 0, 0, 128 and not to a
    // particular spelling of it.
    EXPECT_EQ(std::string(a->getProperty("color")), std::string(tarvo::Color(255, 0, 0, 128).hex()));
    // The pair t and tw tells the two classes apart: t is no TiledImage, while tw is one and
    // repeats 2 times across and once down.
    EXPECT_EQ(dynamic_cast<TiledImage*>(d->getImage("atlas.png/t")), nullptr);
    auto* tiled = dynamic_cast<TiledImage*>(d->getImage("atlas.png/tw"));
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(tiled->getTile(), vtypes::Vector2(2, 1));
    EXPECT_EQ(tiled->getSrcRect(), vtypes::Rectangle(0, 8, 8, 8));
    EXPECT_EQ(d->getImage("plain")->getTexture(), d->getTexture("bg"));

    Texture* atlas = d->getTexture("atlas.png");
    EXPECT_TRUE(atlas->isManaged());
    EXPECT_EQ(atlas->getFilter(), tarvo::Texture::Nearest);
    EXPECT_EQ(atlas->getAddressMode(), tarvo::Texture::Wrap);
    // The load mode is read from the platform texture behind the framework texture, unlike the
    // filter and address mode above.
    EXPECT_EQ(atlas->getTexture()->getLoadMode(), tarvo::Texture::OnDemand);
    EXPECT_FALSE(d->getTexture("bg")->isManaged());
    EXPECT_EQ(d->getTexture("bg")->getAddressMode(), tarvo::Texture::Clamp);
    // A texture whose children are no Image elements has no image at all.
    EXPECT_NO_THROW(d->getTexture("other.png"));
    EXPECT_FALSE(d->hasImage("other.png"));
}

TEST_F(DatasetFileTest, DeprecatedDynamicLoadSetsManagedAndLoadModeWithAWarning) {
    yktypes::testing::LogCapture capture("tarvoui");
    Dataset* d = load("dynamic_load.dts");
    // The count is two because both textures of the file raise the warning. They end up with
    // different managed flags but the same OnDemand load mode, so the two settings are checked
    // separately.
    EXPECT_EQ(capture.count("WARNING: 'dynamic_load' is deprecated. Use 'managed' and 'load_mode' instead."), 2);
    EXPECT_TRUE(d->getTexture("bg")->isManaged());
    EXPECT_EQ(d->getTexture("bg")->getTexture()->getLoadMode(), tarvo::Texture::OnDemand);
    EXPECT_FALSE(d->getTexture("other.png")->isManaged());
    EXPECT_EQ(d->getTexture("other.png")->getTexture()->getLoadMode(), tarvo::Texture::OnDemand);
    EXPECT_TRUE(capture.hasLine("Parsing dataset file: dynamic_load.dts"));
}

TEST_F(DatasetFileTest, CompositeImageCollectsItsReferencedImages) {
    Dataset* d = load("composite.dts");
    auto* comp = dynamic_cast<CompositeImage*>(d->getImage("comp"));
    ASSERT_NE(comp, nullptr);
    // The rectangle spans both parts checked below: 4 + 6 = 10 wide, and the larger of the heights
    // 2 and 5.
    EXPECT_EQ(comp->getSrcRect(), vtypes::Rectangle(0, 0, 10, 5));
    EXPECT_EQ(comp->getTexture(), nullptr);
    ASSERT_EQ(comp->getParts().size(), 2u);
    EXPECT_EQ(comp->getParts()[0].image, d->getImage("bg"));
    EXPECT_EQ(comp->getParts()[0].rect, vtypes::Rectangle(0, 0, 4, 2));
    // The name null resolves to an image of the dataset too, so a part can refer to it like any
    // other image.
    EXPECT_EQ(comp->getParts()[1].image, d->getImage("null"));
    EXPECT_EQ(comp->getParts()[1].rect, vtypes::Rectangle(4, 0, 6, 5));
    EXPECT_EQ(d->getImage("wide")->getSrcRect(), vtypes::Rectangle(0, 0, 3, 4));
}

TEST_F(DatasetFileTest, TextureGroupLinksEveryPair) {
    Dataset* d = load("group.dts");
    Texture* atlas = d->getTexture("atlas.png");
    Texture* bg = d->getTexture("bg");
    // Links run both ways and leave out the texture itself: atlas.png lists bg, bg lists
    // atlas.png, and other.png, outside the group, lists nothing.
    EXPECT_EQ(atlas->getLinkedTextures(), yarray<Texture*>(std::vector<Texture*>{bg}));
    EXPECT_EQ(bg->getLinkedTextures(), yarray<Texture*>(std::vector<Texture*>{atlas}));
    EXPECT_TRUE(d->getTexture("other.png")->getLinkedTextures().empty());
}

TEST_F(DatasetFileTest, ObjectTreesAreBuiltInDocumentOrder) {
    RecordingDataset* d = load("objects.dts");
    Probe* root = probe(d, "root");
    EXPECT_EQ(d->getRoot(), root);
    EXPECT_EQ(root->rect, vtypes::Rectangle(0, 0, 100, 50));
    EXPECT_EQ(std::string(root->getTag()), "first");
    // Registered before it has a parent or any attribute; attributes after attaching, in document order.
    Probe* child = probe(d, "child");
    // The word loose at the end records that the object had no parent yet at registration; the
    // attachment follows as the second entry.
    EXPECT_EQ(child->heard.front(), "RegisteredInDataset by d loose");
    EXPECT_EQ(child->heard[1], "AttachedToObject");
    EXPECT_EQ(child->properties, (std::vector<std::string>{"type=Probe", "name=child", "zorder=2"}));
    EXPECT_EQ(child->rect, vtypes::Rectangle(5, 6, -1, -1));
    // A nameless object takes the type and a counter.
    ASSERT_EQ(root->childObjects.size(), 2u);
    Object* nameless = root->childObjects[0];
    // Calling rfind with position 0 is a starts-with test. The counter behind the type name is
    // left open, so the test does not depend on how many objects were named before.
    EXPECT_EQ(std::string(nameless->getName()).rfind("Probe", 0), 0u);
    EXPECT_EQ(nameless->rect, vtypes::Rectangle(1, 2, 3, -1));
    EXPECT_EQ(root->childObjects[1], child) << "sorted by z-order";
    // An animator's child elements are not read.
    Animator* spin = d->getAnimator("spin");
    EXPECT_EQ(spin->getParent(), root);
    // Numbers read back as text with six decimals, so a speed of 2 becomes 2.000000.
    EXPECT_EQ(std::string(spin->getProperty("speed")), "2.000000");
    EXPECT_EQ(d->tryGetObject("never"), nullptr);
    EXPECT_EQ(probe(d, "second")->rect, vtypes::Rectangle(7, 8, 9, 10));
    // The root element and what the format does not define, a top-level Animator too, go to the hook.
    EXPECT_EQ(d->external, (std::vector<std::string>{"Dataset", "Animator", "Extension"}));
    EXPECT_EQ(d->tryGetAnimator("topAnimator"), nullptr);
}

TEST_F(DatasetFileTest, UnknownElementsAreSkippedWithAWarningNamingTheirPlace) {
    yktypes::testing::LogCapture capture("tarvoui");
    // A plain Dataset is needed here, because RecordingDataset overrides parseExternalXmlNode
    // without calling the base, and the base handling would then not run.
    Dataset* d = new Dataset("unknown_elements.dts", "d");
    d->load();
    std::vector<std::string> warnings;
    for (const std::string& line : capture.messages())
        if (line.rfind("WARNING: ", 0) == 0)
            warnings.push_back(line);
    // One line each, in reading order; the root element and a top-level Animator are no strangers.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "WARNING: Skipping unknown element <Textur>, in file unknown_elements.dts, line 2",
                            "WARNING: Skipping unknown element <Imag>, in file unknown_elements.dts, line 4",
                            "WARNING: Skipping unknown element <ImageRf>, in file unknown_elements.dts, line 7",
                            "WARNING: Skipping unknown element <Objet>, in file unknown_elements.dts, line 10",
                            "WARNING: Skipping unknown element <Objekt>, in file unknown/part.xml, line 3",
                        }));
    // What they would have made is not there; the rest of the file is read.
    EXPECT_FALSE(d->hasImage("whole"));
    // The image is looked up both with and without the texture prefix, so it cannot hide under the
    // other key.
    EXPECT_FALSE(d->hasImage("bg/whole"));
    EXPECT_EQ(d->tryGetObject("lost"), nullptr);
    EXPECT_EQ(d->tryGetObject("stray"), nullptr);
    EXPECT_EQ(d->getObject("part")->getParent(), d->getObject("root"));
    EXPECT_TRUE(d->hasImage("comp"));
    delete d;
}

TEST_F(DatasetFileTest, TopLevelIncludesReadFromTheirOwnFolder) {
    Dataset* d = load("include_main.dts");
    EXPECT_EQ(std::string(d->getTexture("bg")->getRequestedFilename()), "textures/bg");
    EXPECT_EQ(std::string(d->getTexture("other.png")->getRequestedFilename()), "textures/other.png");
    // A file named without a folder gives a dot, and reading includes from other folders does not
    // change the folder of the dataset.
    EXPECT_EQ(std::string(d->getFolder()), ".");

    // Created after the first load, so the list below holds just the files read for
    // include_wild.dts.
    yktypes::testing::LogCapture capture("tarvoui");
    Dataset* wild = new Dataset("include_wild.dts", "wild");
    wild->load();
    std::vector<std::string> parsed;
    // The prefix tested here is 22 characters long, which is why substr(22) leaves the bare path.
    for (const std::string& line : capture.messages())
        if (line.rfind("Parsing dataset file: ", 0) == 0)
            parsed.push_back(line.substr(22));
    EXPECT_EQ(parsed, (std::vector<std::string>{"include_wild.dts", "parts/b_extra.xml", "parts/part.xml"}));
    EXPECT_EQ(wild->getTextures().size(), 2u);
}

TEST_F(DatasetFileTest, WildcardObjectIncludesReadInByteOrderWithPrefixSuffixAndOffset) {
    yktypes::testing::LogCapture capture("tarvoui");
    Dataset* d = load("objinclude.dts");
    Object* holder = d->getObject("holder");
    std::vector<std::string> names;
    for (Object* child : holder->childObjects)
        names.push_back(child->getName());
    // Names sort byte by byte and not by number, so 10 comes before 2. The prefix p_ and the
    // suffix _s are wrapped around the name in the file: i10 becomes p_i10_s.
    EXPECT_EQ(names, (std::vector<std::string>{"p_i1_s", "p_i10_s", "p_i2_s"}));
    EXPECT_EQ(d->getObject("p_i10_s")->rect, vtypes::Rectangle(105, 10, -1, -1));
    EXPECT_EQ(d->getObject("p_c10_s")->rect, vtypes::Rectangle(5, 0, -1, -1)) << "only the top level moves";
    EXPECT_EQ(d->getObject("p_c10_s")->getParent(), d->getObject("p_i10_s"));
    EXPECT_EQ(d->tryGetObject("notmatched"), nullptr);
    EXPECT_TRUE(d->getTextures().empty()) << "an object-include file reads only objects";
    EXPECT_EQ(d->getObjects().size(), 7u);
    EXPECT_TRUE(capture.hasLine("Parsing object include file: items/item_10.xml"));
}

TEST_F(DatasetFileTest, NestedObjectIncludesPutTheInnerPrefixOutermost) {
    Dataset* d = load("nest_outer.dts");
    // The name is built from the inside out: leaf first takes a_ and then b_ in front of that. Its
    // parent a_mid carries a_ alone.
    Object* leaf = d->getObject("b_a_leaf_z");
    EXPECT_EQ(leaf->getParent(), d->getObject("a_mid"));
    EXPECT_EQ(d->getObject("a_mid")->rect, vtypes::Rectangle(11, 21, -1, -1));
    EXPECT_EQ(leaf->rect, vtypes::Rectangle(2, 2, -1, -1));
}

TEST_F(DatasetFileTest, IncludeCyclesAreRefusedWithTheirPlace) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"self.dts", "Include cycle: 'self.dts' is already being read, in file self.dts, line 3"},
        {"selfwild/main.xml", "Include cycle: 'selfwild/main.xml' is already being read, in file selfwild/main.xml, line 2"},
        {"objcycle.dts", "Include cycle: 'cycle/loop.xml' is already being read, in file cycle/loop.xml, line 3"},
    };
    for (const Case& c : cases) {
        // A file that loads without error gives an empty message, which contains none of the
        // expected texts, so that case fails here as well.
        EXPECT_TRUE(contains(loadError(c.file), c.message)) << c.file;
        // An ASSERT leaves the test at once, which keeps the lines below from dereferencing a null
        // pointer.
        ASSERT_NE(failed, nullptr);
        EXPECT_FALSE(failed->isLoaded());
        EXPECT_TRUE(failed->getObjects().empty() && failed->getTextures().empty() && failed->getImages().empty());
        // The folder must match the main file even when the error arose deeper: objcycle.dts fails
        // while cycle/loop.xml is being read, yet the folder expected is that of objcycle.dts.
        EXPECT_EQ(std::string(failed->getFolder()), std::string(yktypes::Dir::baseDir(c.file)));
        delete failed;
        // Cleared so that the null check of the next case proves that this next load failed.
        failed = nullptr;
    }
}

TEST_F(DatasetFileTest, BrokenFilesFailWithTheirErrors) {
    struct Case {
        const char* file;
        // Each of these must occur in the message, in any order.
        std::vector<std::string> parts;
        // The file the error names as the one to mend: the innermost file being read.
        const char* dataFile = nullptr;
    };
    const Case cases[] = {
        {"absent.dts", {"'absent.dts' could not be opened!"}},
        {"malformed.dts", {"malformed.dts"}},
        {"missing_type.dts", {"XML property doesn't exist: type, in file missing_type.dts, line 3"}},
        {"missing_filename.dts", {"XML property doesn't exist: filename, in file missing_filename.dts, line 2"}},
        {"missing_image_size.dts", {"XML property doesn't exist: h, in file missing_image_size.dts, line 3"}},
        {"unknown_type.dts", {"Unknown class detected in XML file: Nope, in file unknown_type.dts, line 3"}},
        {"bad_load_mode.dts", {"load_mode 'later' not supported"}},
        {"bad_filter.dts", {"texture filter 'bilinear' not supported"}},
        {"dup_texture.dts", {"Object already exists: bg in textures/bg"}},
        {"dup_animator.dts", {"Object already exists: twice in dataset d"}},
        {"missing_ref.dts", {"Image doesn't exist: 'nothere' in dataset 'd'"}},
        {"missing_texture_file.dts", {"textures/absent"}},
        {"bad_rect.dts", {"1,2,3"}},
        {"broken_include.dts", {"Image doesn't exist: 'nothere' in dataset 'd'"}, "broken/part.xml"},
    };
    for (const Case& c : cases) {
        // A new capture per case keeps an error line logged for an earlier file from satisfying
        // the check below.
        yktypes::testing::LogCapture capture("tarvoui");
        const std::string message = loadError(c.file);
        for (const std::string& part : c.parts)
            EXPECT_TRUE(contains(message, part)) << c.file;
        // Without an entry of its own a case expects the file it loads. For broken_include.dts the
        // error must name broken/part.xml, the included file, instead. Comparing with a
        // std::string compares the text and not the pointers.
        EXPECT_EQ(dataFile, c.dataFile ? c.dataFile : c.file);
        ASSERT_NE(failed, nullptr) << c.file;
        // The log must carry the complete message that was thrown, not just the parts listed for
        // the case.
        EXPECT_TRUE(capture.hasLine("ERROR: " + message)) << c.file;
        EXPECT_TRUE(failed->getObjects().empty() && failed->getAnimators().empty() && failed->getTextures().empty() &&
                    failed->getImages().empty())
            << c.file;
        delete failed;
        failed = nullptr;
    }
}

TEST_F(DatasetFileTest, FailedLoadRollsBackSoThatRetryUnloadAndDeleteWork) {
    Dataset* d = new Dataset("rollback.dts", "d");
    // What was registered before the load is not the load's to take back.
    auto* kept = new Probe("kept", vtypes::Rectangle());
    d->registerObjects(kept);

    // The second round runs on the same dataset. Anything the first one left registered would
    // clash by name and change the error, so the same message twice shows a full rollback.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            d->load();
            ADD_FAILURE() << "the third object's type is unknown";
        } catch (const yktypes::exception& e) {
            EXPECT_TRUE(contains(e.message(), "Unknown class detected in XML file: Broken"));
        }
        EXPECT_FALSE(d->isLoaded());
        // The one object left is kept. The objects read before the broken one are gone again, and
        // the root is back to null.
        EXPECT_EQ(d->getObjects().size(), 1u);
        EXPECT_EQ(d->getObject("kept"), kept);
        EXPECT_TRUE(d->getAnimators().empty());
        EXPECT_TRUE(d->getTextures().empty());
        EXPECT_TRUE(d->getImages().empty());
        EXPECT_EQ(d->getRoot(), nullptr);
    }
    // A failed load counts as not loaded, and unloading a dataset in that state throws.
    EXPECT_THROW(d->unload(), _GenericException);

    // Once the broken element is gone the same dataset loads.
    registerObjectFactory("Broken", &Probe::create);
    // The file is unchanged; it loads now because the type name Broken has just been given a
    // factory that makes a Probe.
    d->load();
    // Three objects from the file plus kept, which was registered by hand.
    EXPECT_EQ(d->getObjects().size(), 4u);
    EXPECT_EQ(d->getRoot(), d->getObject("first"));
    // The test made this object, so it takes it out before deleting it; the dataset then holds no
    // pointer to it when unload() runs.
    d->unregisterObjects(kept);
    delete kept;
    d->unload();
    EXPECT_TRUE(d->getObjects().empty() && d->getImages().empty() && d->getTextures().empty());
}

}  // namespace

namespace {

TEST_F(DatasetFileTest, TexturesFollowTheLocalization) {
    yktypes::testing::TempDir dir;
    // The two pictures differ in size, 4 by 4 and 8 by 2, so the width alone tells which one was
    // read.
    dir.write("loc/pic.png", texturetesting::pngRgba(4, 4));
    dir.write("loc/de/pic.png", texturetesting::pngRgba(8, 2));
    dir.write("loc/loc.dts", "<Dataset><Texture filename=\"pic\"/></Dataset>");
    // Declared after dir and therefore destroyed before it, so this object is gone by the time the
    // temporary folder's destructor runs.
    yktypes::testing::WorkingDir inside(dir.path);
    Dataset* d = new Dataset("loc/loc.dts", "");
    // Without a picture for the current language the plain path comes back. With de set, the
    // language folder goes in before the file name: loc/pic.png becomes loc/de/pic.png.
    EXPECT_EQ(std::string(d->localizeFilename("loc/pic.png")), "loc/pic.png");
    d->load();
    Texture* pic = d->getTexture("pic");
    EXPECT_EQ(std::string(pic->getFilename()), "loc/pic.png");

    // The dataset is not loaded again; the texture already handed out has to follow the change by
    // itself.
    setLocalization("de");
    EXPECT_EQ(std::string(d->localizeFilename("loc/pic.png")), "loc/de/pic.png");
    EXPECT_EQ(std::string(pic->getFilename()), "loc/de/pic.png");
    // The name alone could change without new pixels; the width of 8 shows that the German picture
    // was really read.
    EXPECT_EQ(pic->getWidth(), 8);
    setLocalization("fr");  // no French picture: back to the plain file
    EXPECT_EQ(std::string(pic->getFilename()), "loc/pic.png");

    // A dataset loaded while a language is set takes its picture at once.
    setLocalization("de");
    // A second dataset from the same file, under another name, while the first is still loaded.
    Dataset* late = new Dataset("loc/loc.dts", "late");
    late->load();
    EXPECT_EQ(std::string(late->getTexture("pic")->getFilename()), "loc/de/pic.png");
}

}  // namespace
