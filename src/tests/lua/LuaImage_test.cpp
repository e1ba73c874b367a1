// The script namespace image on a booted engine: looking images up, their properties and composite
// parts, making textures and images, destroying them only once nothing uses them, and preloading.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imagefixtures.h>
#include <recordingrendersystem.h>
#include <tarvo/rendersystem.h>
#include <tarvoui/dataset.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/texture.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Scene.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/enginetesting.h>
#include <yktypes/path.h>
#include <vorn/testing/fixturefile.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {

using vorn::testing::EngineTest;
using vorn::testing::ScriptCase;
using vorn::testing::scriptOutcome;
using vorn::testing::scriptResult;

// A small RGB PNG.
void writePng(const std::string& path, int width, int height)
{
    // The 3 is the number of channels and must be the same in both calls, as the gradient supplies
    // exactly the pixels that the encoder reads.
    const imagefixtures::Bytes png = imagefixtures::encodePng8(width, height, 3, imagefixtures::gradient(width, height, 3));
    vorn::testing::writeFixtureFile(path, std::string(png.begin(), png.end()));
}

// Serves in two roles: as the file's path below the game folder, and as the name under which ch1
// registers the texture. createTexture('ch1', 'images/red.png') turns its relative path into this
// full one, so getTexture and the texture map need this form.
const char* const kRed = "data/chapters/ch1/images/red.png";

// The engine on the test game with the chapters ch1 and ch2, a texture and a plain image "red" in ch1
// and an empty composite "frame" (100 x 50) in ch1. No scene is active.
class ImageTest : public EngineTest {
protected:
    // The pictures have to be on disk before the script at the end runs, because
    // image.createTexture refuses a path that doesn't exist. Both chapters must be loaded by then
    // too, as the script puts its images into ch1. Blue and green only exist as files here; tests
    // that want their textures create them.
    void SetUp() override
    {
        EngineTest::SetUp();
        const std::string game = vorn::testing::fixturePath("game") + "/";
        // The three pictures have different sizes, 4, 8 and 2 pixels square. The plain image "red"
        // later covers its whole 4 x 4 texture, which is where the width of 4 in many cases comes
        // from.
        writePng(game + kRed, 4, 4);
        writePng(game + "data/chapters/ch1/images/blue.png", 8, 8);
        writePng(game + "data/chapters/ch1/images/green.png", 2, 2);
        start();
        ch1 = load("ch1");
        ch2 = load("ch2");
        // The framework's messages begin with their source position: framework(f, ...) gives the
        // error of f(...) without it.
        scriptResult("function framework(f, ...) local ok, e = pcall(f, ...) "
                     "return (tostring(e):gsub('^.-%] ', '')) end "
                     "redTexture = image.createTexture('ch1', 'images/red.png') "
                     "image.create('ch1', redTexture, 'red', 0, 0, 4, 4) "
                     "image.create{dataset = 'ch1', name = 'frame', type = 'CompositeImage', w = 100, h = 50}");
    }
    // Takes things down in the reverse order of their dependence. The active scene pointer is
    // cleared before the scene it points to is destroyed, the scene goes before the chapter it was
    // built on, and the chapters go while the engine is still up. The base fixture comes last.
    void TearDown() override
    {
        activeScene() = nullptr;
        scene.reset();
        // The fixture owns the chapters it loaded, so they are deleted here. ch1 and ch2 are plain
        // copies of these pointers and must not be used afterwards.
        for (Chapter* chapter : made)
            delete chapter;
        made.clear();
        EngineTest::TearDown();
    }
    // Fetches a chapter, notes it for TearDown and loads it. Call it once for each name: a pointer
    // that entered the list twice would also be deleted twice.
    Chapter* load(const ystr& name)
    {
        Chapter* chapter = getChapter(name);
        // Noted before loading, so that TearDown deletes the chapter even if load() should throw.
        made.push_back(chapter);
        chapter->load();
        return chapter;
    }
    // A scene of the chapter becomes the active one.
    void activate(Chapter* chapter)
    {
        // The fixture's unique_ptr owns the scene, while the engine's active scene is only a plain
        // pointer to it. That is why TearDown has to clear the pointer itself. From here on, image
        // names without a dataset prefix resolve in this chapter.
        scene.reset(new Scene(chapter, "room", "room.scene"));
        activeScene() = scene.get();
    }

    Chapter* ch1 = nullptr;
    Chapter* ch2 = nullptr;
    // The owning list, in loading order. ch1 and ch2 only give tests direct access to its entries.
    std::vector<Chapter*> made;
    std::unique_ptr<Scene> scene;
};

// Runs each ScriptCase on a new fixture, so a script may change or destroy "red" and "frame"
// without affecting the next. No scene is active in any of them, which is why a name without a
// prefix has to fail in these cases.
class ImageScript : public ImageTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ImageScript, GivesTheValueOrTheError)
{
    // Must come before the script call, so that its lifetime covers everything the call does to
    // the Lua stack, including the cases that end in an error.
    vorn::testing::StackBalance balance(luaState());
    // Expected strings hold either the returned value as text or the full error message. Cases
    // that go through framework() compare the message without its source position, which would
    // change with the script.
    EXPECT_EQ(scriptOutcome(GetParam().code), GetParam().expected) << GetParam().code;
}

// Failures differ in what they leave behind. Setting references works part by part: if the second
// part lacks x, the call fails but the first part stays, so the count is 1. image.create with a
// bad property leaves no image at all. Texture names are stored normalized:
// '../ch1/./images/blue.png' registers as data/chapters/ch1/images/blue.png, after which
// textureExists finds 'images/blue.png' but not the original spelling. Missing fields are looked
// up in tables held by __index, but a function there is not called, so its error('asked') must not
// appear.
INSTANTIATE_TEST_SUITE_P(
    Image, ImageScript,
    ::testing::Values(
        // look-up
        ScriptCase{"return image.getProperty('red', 'w')",
                   "Failed fetching image 'red', dataset prefix wasn't given and the active scene is not set yet"},
        ScriptCase{"return image.getProperty('nosuch.red', 'w')",
                   "Failed fetching image 'nosuch.red', dataset 'nosuch' not found!"},
        ScriptCase{"return framework(image.getProperty, 'ch1.nosuch', 'w')",
                   "Image doesn't exist: 'nosuch' in dataset 'ch1'"},
        ScriptCase{"return image.getProperty('ch1.null', 'w')", "0"},
        ScriptCase{"return image.getProperty(nil, 'w')", "C++ interface: Unable to convert nil to string at stack "
                                                        "index 1"},
        ScriptCase{"return image.getProperty('ch1.red')", "Error calling image.getProperty(string, string) with 1 "
                                                         "arguments, function expects 2 arguments)"},
        ScriptCase{"return image.getProperty('ch1.red', {})", "Error calling image.getProperty(string, string), "
                                                             "passed argument 2 as a table, expected string"},
        // properties: typed by their descriptions; unknown names are read as errors, written as nothing
        ScriptCase{"return image.getProperty('ch1.red', 'w')", "4"},
        ScriptCase{"return type(image.getProperty('ch1.red', 'w'))", "number"},
        ScriptCase{"return image.getProperty('ch1.red', 'rotated')", "false"},
        ScriptCase{"image.setProperty('ch1.red', 'w', 2) image.setProperty('ch1.red', 'rotated', true) "
                   "return image.getProperty('ch1.red', 'w') .. ' ' .. tostring(image.getProperty('ch1.red', "
                   "'rotated'))",
                   "2 true"},
        ScriptCase{"return image.getProperty('ch1.red', 'nosuch')", "Image 'ch1.red' has no property named: nosuch"},
        ScriptCase{"image.setProperty('ch1.red', 'nosuch', 1) return 'ignored'", "ignored"},
        ScriptCase{"image.setProperty(nil, 'w', 1)", "bad argument #1 to 'setProperty' (string expected, got nil)"},
        ScriptCase{"image.setProperty('ch1.red', 'w')", "Error calling image.setProperty(string, string, ?) with 2 "
                                                       "arguments, function expects 3 arguments)"},
        // composite parts
        ScriptCase{"return image.getProperty('ch1.red', 'references')",
                   "Unable to get 'references' property on image 'ch1.red', image not a CompositeImage"},
        ScriptCase{"image.setProperty('ch1.red', 'references', {})",
                   "Unable to set 'references' property on image 'ch1.red', image not a CompositeImage"},
        ScriptCase{"return image.getProperty('ch1.frame', 'references')", "{  }"},
        ScriptCase{"image.setProperty('ch1.frame', 'references', {{image = 'ch1.red', x = 1, y = 2, w = 3, h = 4}}) "
                   "local r = image.getProperty('ch1.frame', 'references')[1] "
                   "return r.name .. ' ' .. r.x .. ' ' .. r.y .. ' ' .. r.w .. ' ' .. r.h",
                   "red 1 2 3 4"},
        ScriptCase{"image.setProperty('ch1.frame', 'references', {{image = 'ch1.red', x = 0, y = 0, w = 1, h = 1}}) "
                   "image.setProperty('ch1.frame', 'references', {}) "
                   "return #image.getProperty('ch1.frame', 'references')",
                   "0"},
        ScriptCase{"image.setProperty('ch1.frame', 'references', {{image = 'ch1.red', x = 1, y = 2, w = 3, h = 4}, "
                   "{image = 'ch1.red', y = 0, w = 1, h = 1}})",
                   "No key in Lua table: 'x'"},
        ScriptCase{"pcall(image.setProperty, 'ch1.frame', 'references', {{image = 'ch1.red', x = 1, y = 2, w = 3, "
                   "h = 4}, {image = 'ch1.red', y = 0, w = 1, h = 1}}) "
                   "return #image.getProperty('ch1.frame', 'references')",
                   "1"},
        ScriptCase{"image.setProperty('ch1.frame', 'references', {{x = 0, y = 0, w = 1, h = 1}})",
                   "No key in Lua table: image"},
        ScriptCase{"image.setProperty('ch1.frame', 'references', {{image = 'red', x = 0, y = 0, w = 1, h = 1}})",
                   "Failed fetching image 'red', dataset prefix wasn't given and the active scene is not set yet"},
        ScriptCase{"image.setProperty('ch1.frame', 'references', {'ch1.red'})",
                   "Unable to set 'references' property on image 'ch1.frame', a part is a string, expected table"},
        ScriptCase{"image.setProperty('ch1.frame', 'references', 'ch1.red')",
                   "Unable to set 'references' property on image 'ch1.frame', a table of parts expected, got string"},
        // a composite drawn inside itself, directly or through another, would never end
        ScriptCase{"image.setProperty('ch1.frame', 'references', {{image = 'ch1.frame', x = 0, y = 0, w = 1, h = 1}})",
                   "Unable to set 'references' property on image 'ch1.frame', part 'ch1.frame' would draw the image "
                   "inside itself"},
        ScriptCase{"image.create{dataset = 'ch2', name = 'outer', type = 'CompositeImage', w = 1, h = 1, "
                   "references = {{image = 'ch1.frame', x = 0, y = 0, w = 1, h = 1}}} "
                   "image.setProperty('ch1.frame', 'references', {{image = 'ch2.outer', x = 0, y = 0, w = 1, h = 1}})",
                   "Unable to set 'references' property on image 'ch1.frame', part 'ch2.outer' would draw the image "
                   "inside itself"},
        // image.create
        ScriptCase{"return image.create()", "image.create expects at least 1 argument"},
        ScriptCase{"local n = image.create{dataset = 'ch1', name = 'box', type = 'CompositeImage', w = 100, h = 50} "
                   "return n .. ' ' .. image.getProperty('ch1.box', 'w') .. 'x' .. image.getProperty('ch1.box', 'h') "
                   ".. ' ' .. #image.getProperty('ch1.box', 'references')",
                   "box 100x50 0"},
        ScriptCase{"image.create{dataset = 'ch1', name = 'c', type = 'CompositeImage', w = 10, h = 10, rotated = "
                   "true, references = {{image = 'ch1.red', x = 0, y = 0, w = 5, h = 5}}, [1] = 'ignored'} "
                   "return #image.getProperty('ch1.c', 'references') .. ' ' .. tostring(image.getProperty('ch1.c', "
                   "'rotated'))",
                   "1 true"},
        ScriptCase{"image.create{dataset = 'ch1', name = 'plain', texture = redTexture, x = 1, y = 1, w = 2, h = 3} "
                   "return image.getProperty('ch1.plain', 'texture') .. ' ' .. image.getProperty('ch1.plain', 'h')",
                   "red.png 3"},
        ScriptCase{"image.create{dataset = 'ch1', name = 'tiles', type = 'TiledImage', texture = redTexture, w = 4, "
                   "h = 4, tile_w = 2} return image.getProperty('ch1.tiles', 'tile_w')",
                   "2"},
        // a table's fields through the tables __index holds (a game's defaults), never from a function
        ScriptCase{"local defaults = {dataset = 'ch1', type = 'CompositeImage', w = 100, h = 50} "
                   "image.create(setmetatable({name = 'box'}, {__index = defaults})) "
                   "return image.getProperty('ch1.box', 'w') .. 'x' .. image.getProperty('ch1.box', 'h')",
                   "100x50"},
        ScriptCase{"local part = setmetatable({x = 1, y = 2}, {__index = {w = 3, h = 4}}) "
                   "image.setProperty('ch1.frame', 'references', "
                   "{setmetatable({image = 'ch1.red'}, {__index = part})}) "
                   "local r = image.getProperty('ch1.frame', 'references')[1] "
                   "return r.name .. ' ' .. r.x .. ' ' .. r.y .. ' ' .. r.w .. ' ' .. r.h",
                   "red 1 2 3 4"},
        ScriptCase{"image.create(setmetatable({dataset = 'ch1', name = 'box', type = 'CompositeImage'}, "
                   "{__index = function() error('asked') end})) "
                   "return image.getProperty('ch1.box', 'w') .. ' by ' .. image.getProperty('ch1.box', 'h')",
                   "0 by 0"},
        ScriptCase{"image.setProperty('ch1.frame', 'references', {setmetatable({image = 'ch1.red', y = 0, w = 1, "
                   "h = 1}, {__index = function() error('asked') end})})",
                   "No key in Lua table: 'x'"},
        ScriptCase{"image.create{dataset = 'ch1', name = 'x', type = 'Sprite'}",
                   "image.create: unknown image type 'Sprite', expected 'Image', 'CompositeImage' or 'TiledImage'"},
        ScriptCase{"image.create{dataset = 'ch1', name = 'x', references = {}}",
                   "Unable to set 'references' property on image 'x', image not a CompositeImage"},
        ScriptCase{"image.create{dataset = 'ch1', name = 'x', color = {}}",
                   "C++ interface: Unable to convert table to string at stack index 3"},
        ScriptCase{"pcall(image.create, {dataset = 'ch1', name = 'x', color = {}}) return image.exists('ch1', 'x')",
                   "false"},
        ScriptCase{"image.create{name = 'x'}", "No key in Lua table: dataset"},
        ScriptCase{"return framework(image.create, {dataset = 'nosuch', name = 'x'})", "Dataset 'nosuch' doesn't exist!"},
        ScriptCase{"return framework(image.create, {dataset = 'ch1', name = 'x', texture = 'nosuch.png'})",
                   "Texture doesn't exist: 'nosuch.png' in dataset 'ch1'"},
        ScriptCase{"return framework(image.create, 'ch1', 'nosuch.png', 'x', 0, 0, 1, 1)",
                   "Texture doesn't exist: 'nosuch.png' in dataset 'ch1'"},
        ScriptCase{"return framework(image.create, 'ch1', redTexture, 'red', 0, 0, 1, 1)",
                   "Image already exists: red in dataset ch1"},
        ScriptCase{"return framework(image.create, {dataset = 'ch1', name = 'frame'})",
                   "Image already exists: frame in dataset ch1"},
        ScriptCase{"return image.create('ch1', redTexture, 'x', 0, 0, 1)",
                   "Error calling image.create(string, string, string, number, number, number, number) with 6 "
                   "arguments, function expects 7 arguments)"},
        ScriptCase{"return image.create('ch1', redTexture, 'x', 0, 0, 1, '1')",
                   "Error calling image.create(string, string, string, number, number, number, number), passed "
                   "argument 7 as a string, expected number"},
        ScriptCase{"return image.create('ch1', redTexture, 'half', 0, 0, 2, 2) .. ' ' .. tostring(image.exists("
                   "'ch1', 'half'))",
                   "half true"},
        // image.exists and image.textureExists
        ScriptCase{"return image.exists('ch1', 'red')", "true"},
        ScriptCase{"return image.exists('ch1', 'ch1.red')", "false"},
        ScriptCase{"return image.exists('ch2', 'red')", "false"},
        ScriptCase{"return image.exists(nil, 'red')", "bad argument #1 to 'exists' (string expected, got nil)"},
        ScriptCase{"return framework(image.exists, 'nosuch', 'red')", "Dataset 'nosuch' doesn't exist!"},
        ScriptCase{"return image.textureExists('ch1', 'images/red.png')", "true"},
        ScriptCase{"return image.textureExists('ch1', './images/red.png')", "false"},
        ScriptCase{"return image.textureExists('ch2', 'images/red.png')", "false"},
        ScriptCase{"return image.textureExists('ch1', '/images/red.png')", "false"},
        // image.createTexture
        ScriptCase{"return image.createTexture('ch1', 'images/nosuch.png')",
                   "Unable to create texture, 'data/chapters/ch1/images/nosuch.png' not found"},
        ScriptCase{"return image.createTexture('ch1', '/nonexistent/vorn/x.png')",
                   "Unable to create texture, '/nonexistent/vorn/x.png' not found"},
        ScriptCase{"local n = image.createTexture('ch1', '../ch1/./images/blue.png') "
                   "return n .. ' ' .. tostring(image.textureExists('ch1', '../ch1/./images/blue.png')) .. ' ' .. "
                   "tostring(image.textureExists('ch1', 'images/blue.png'))",
                   "data/chapters/ch1/images/blue.png false true"},
        ScriptCase{"return image.createTexture('ch2', '../ch1/images/blue')", "data/chapters/ch1/images/blue.png"},
        ScriptCase{"return framework(image.createTexture, 'ch1', 'images/red.png')",
                   "Texture already exists: data/chapters/ch1/images/red.png in dataset ch1"},
        ScriptCase{"return image.createTexture('ch1')", "Error calling image.createTexture(string, string) with 1 "
                                                       "arguments, function expects 2 arguments)"},
        // destroying
        ScriptCase{"image.destroy('ch1', 'frame') return image.exists('ch1', 'frame')", "false"},
        ScriptCase{"return framework(image.destroy, 'ch1', 'nosuch')", "Image doesn't exist: 'nosuch' in dataset 'ch1'"},
        ScriptCase{"return framework(image.destroy, 'ch1', 'null')", "Image doesn't exist: 'null' in dataset 'ch1'"},
        ScriptCase{"return framework(image.destroy, 'ch2', 'ch1.red')", "Image doesn't exist: 'red' in dataset 'ch2'"},
        ScriptCase{"image.setProperty('ch1.frame', 'references', {{image = 'ch1.red', x = 0, y = 0, w = 1, h = 1}}) "
                   "image.destroy('ch1', 'red')",
                   "Error destroying image 'ch1.red', composite image 'ch1.frame' uses it as a part"},
        ScriptCase{"image.setProperty('ch1.frame', 'references', {{image = 'ch1.red', x = 0, y = 0, w = 1, h = 1}}) "
                   "image.setProperty('ch1.frame', 'references', {}) image.destroy('ch1', 'red') "
                   "return image.exists('ch1', 'red')",
                   "false"},
        ScriptCase{"image.destroyTexture('ch1', redTexture)",
                   "Error destroying texture 'data/chapters/ch1/images/red.png', image 'ch1.red' is using it"},
        ScriptCase{"image.destroy('ch1', 'red') image.destroyTexture('ch1', redTexture) "
                   "return image.textureExists('ch1', 'images/red.png')",
                   "false"},
        ScriptCase{"return framework(image.destroyTexture, 'ch1', 'images/red.png')",
                   "Texture doesn't exist: 'images/red.png' in dataset 'ch1'"},
        // image.preload: nothing to load for a composite or the null image
        ScriptCase{"image.preload('ch1', 'frame') image.preload('ch1', 'null') return 'done'", "done"},
        ScriptCase{"return framework(image.preload, 'ch1', 'nosuch')", "Image doesn't exist: 'nosuch' in dataset 'ch1'"},
        ScriptCase{"return image.preload('ch1', 'red', 1)", "Error calling image.preload(string, string) with 3 "
                                                           "arguments, function expects 2 arguments)"}));

TEST_F(ImageTest, BareNamesAreTheActiveScenesChapterEvenInsideAnotherChaptersComposite)
{
    // Makes ch1 the place where bare names are looked up. Without an active scene, the next line
    // would give the "dataset prefix wasn't given" error.
    activate(ch1);
    EXPECT_EQ(scriptOutcome("return image.getProperty('red', 'w')"), "4");
    // The composite goes into ch2 while its part is named just 'red'. If bare names were resolved
    // in the composite's own dataset, this would fail, because ch2 has no such image. The script
    // returns nothing, hence "nil".
    EXPECT_EQ(scriptOutcome("image.create{dataset = 'ch2', name = 'outer', type = 'CompositeImage', w = 1, h = 1, "
                            "references = {{image = 'red', x = 0, y = 0, w = 1, h = 1}}}"),
              "nil");
    // The parts are only reachable through the composite type. The cast gives null if another kind
    // of image was made, and the assertion then stops the test before the pointer is used.
    auto* outer = dynamic_cast<tarvoui::CompositeImage*>(ch2->getImage("outer"));
    ASSERT_NE(outer, nullptr);
    // Has to be an assertion, since the next line reads the first element.
    ASSERT_EQ(outer->getParts().size(), 1u);
    // Compares addresses, not names: the part must be ch1's own image object and not a copy or a
    // namesake.
    EXPECT_EQ(outer->getParts()[0].image.get(), ch1->getImage("red"));
}

TEST_F(ImageTest, AnImageShownByAnObjectOfAnotherChapterIsKeptUntilTheObjectGoes)
{
    // The box is not deleted by this test directly. It is handed to ch2 and goes when
    // ch2->destroyObjects(box) is called below, after which the pointer is dead.
    auto* box = new tarvoui::ImageBox("box", vtypes::Rectangle(0, 0, 4, 4));
    ch2->registerObjects(box);
    // The full name is needed to reach an image of another chapter, as the box itself belongs to
    // ch2.
    box->setImageByName("ch1.red");
    tarvoui::Image* red = ch1->getImage("red");
    // Confirms that the box really holds the image, since the refusals below depend on that use.
    ASSERT_EQ(box->getUsedImages().size(), 1u);

    // The search for users has to go beyond the image's own chapter: the message names ch2.box
    // although the image lives in ch1.
    EXPECT_EQ(scriptOutcome("image.destroy('ch1', 'red')"),
              "Error destroying image 'ch1.red', another object is using it: ch2.box");
    // The box keeps the image and the image keeps the texture, so this refusal names the image and
    // not the box. redTexture is a global of the script state, set in SetUp to the name
    // createTexture returned.
    EXPECT_EQ(scriptOutcome("image.destroyTexture('ch1', redTexture)"),
              "Error destroying texture 'data/chapters/ch1/images/red.png', image 'ch1.red' is using it");
    // Both refusals leave the image drawable.
    renderSystem->bound = nullptr;
    // The recorded binding was reset just before, so a match afterwards can only come from this
    // draw. The pointer to "red" is still valid because the destroy above was refused.
    red->draw(vtypes::Rectangle(0, 0, 4, 4), tarvo::Color(255, 255, 255, 255));
    // The draw must have bound the platform texture that belongs to ch1's red.png, which shows
    // that the image still has its texture.
    EXPECT_EQ(renderSystem->bound, ch1->getTexture(kRed)->getTexture());

    // Ends the only use of the image. From here the chain can be undone from the outside in: box,
    // then image, then texture.
    ch2->destroyObjects(box);
    // The image has to go before its texture. In the other order, destroyTexture would be refused
    // with "image 'ch1.red' is using it", as above.
    EXPECT_EQ(scriptOutcome("image.destroy('ch1', 'red') image.destroyTexture('ch1', redTexture) "
                            "return image.exists('ch1', 'red')"),
              "false");
    // Looks directly into the chapter's texture map under the full path, since the script's answer
    // covers only the image.
    EXPECT_FALSE(ch1->getTextures().count(kRed));
}

// The keys of image.create's table are turned into text before the image takes its texture: a key's
// __tostring is game code, and one that destroys the texture (nothing refuses it, no registered image
// uses it yet) leaves nothing made on the freed texture.
TEST_F(ImageTest, AKeysTextIsTakenBeforeTheImageHoldsItsTexture)
{
    // newproxy(true) makes a userdata with a metatable of its own, so its __tostring can be set.
    // Turning this key into text destroys blue's texture, and the later look-up of the texture by
    // name must then fail with the ordinary error. If the texture were fetched first, the image
    // would be built on an object that has just been freed.
    EXPECT_EQ(scriptOutcome("blue = image.createTexture('ch1', 'images/blue.png') "
                            "local key = newproxy(true) "
                            "getmetatable(key).__tostring = function() "
                            "image.destroyTexture('ch1', blue) return 'k' end "
                            "return framework(image.create, {dataset = 'ch1', name = 'made', texture = blue, w = 8, "
                            "h = 8, [key] = 1})"),
              "Texture doesn't exist: 'data/chapters/ch1/images/blue.png' in dataset 'ch1'");
    // Stops the test at once if the image exists, so nothing goes on to work with it.
    ASSERT_FALSE(ch1->hasImage("made")) << "made on a freed texture";
    // A key's text still names a property.
    EXPECT_EQ(scriptOutcome("local key = newproxy(true) "
                            "getmetatable(key).__tostring = function() return 'rotated' end "
                            "image.create{dataset = 'ch1', name = 'turned', texture = redTexture, w = 4, h = 4, "
                            "[key] = true} return image.getProperty('ch1.turned', 'rotated')"),
              "true");
}

TEST_F(ImageTest, ARelativeTextureIsUnmanagedAndLoadsOnFirstUse)
{
    // The returned name is the path inside the game's data, not the one the script passed in. The
    // look-up on the next line needs that longer form.
    EXPECT_EQ(scriptOutcome("return image.createTexture('ch1', 'images/blue.png')"), "data/chapters/ch1/images/blue.png");
    tarvoui::Texture* texture = ch1->getTexture("data/chapters/ch1/images/blue.png");
    EXPECT_FALSE(texture->isManaged());
    // Creating the texture only checks that the file is there. With OnDemand the pixels are read
    // at the first use, and since nothing draws here, the last check must still find it unloaded.
    EXPECT_EQ(texture->getTexture()->getLoadMode(), tarvo::Texture::OnDemand);
    EXPECT_TRUE(texture->getTexture()->isFromResource());
    EXPECT_FALSE(texture->getTexture()->isLoaded());
}

TEST_F(ImageTest, AnAbsoluteTextureIsAManagedFileLoadedInTheBackground)
{
    // Lives until the end of the test, so the folder is still there while the picture is read in
    // the background.
    yktypes::testing::TempDir folder;
    writePng(folder.path + "/pics/photo.png", 4, 2);
    // The detour through ".." leads to the same file. Comparing the result with the plain path
    // shows that absolute paths are normalized too, not only relative ones.
    const std::string path = folder.path + "/pics/../pics/photo.png";
    const std::string normalized = folder.path + "/pics/photo.png";
    // stringLiteral turns the path into a quoted Lua string, so characters in the temporary
    // folder's name can't break the script.
    EXPECT_EQ(scriptOutcome("return image.createTexture('ch1', " + LuaInterface::stringLiteral(path) + ")"),
              normalized);
    // The texture is registered under the normalized path, and an absolute path is looked up as it
    // stands, without the chapter's folder in front.
    EXPECT_EQ(scriptOutcome("return image.textureExists('ch1', " + LuaInterface::stringLiteral(normalized) + ")"),
              "true");
    tarvoui::Texture* texture = ch1->getTexture(normalized);
    EXPECT_TRUE(texture->isManaged());
    EXPECT_FALSE(texture->getTexture()->isFromResource());
    EXPECT_EQ(texture->getTexture()->getLoadMode(), tarvo::Texture::Async);
    // Loading runs in the background, so the result can only be checked after waiting. The limit
    // keeps a load that never finishes from hanging the test.
    renderSystem->waitForAsyncTextures(10.0f);
    EXPECT_TRUE(texture->getTexture()->isLoaded());
    // The file is 4 x 2 pixels and the script gave no size, so this width has to come from the
    // picture itself.
    EXPECT_EQ(texture->getWidth(), 4);
}

TEST_F(ImageTest, PreloadQueuesTheTextureGroupButNotWhatIsLoaded)
{
    // Only blue gets an image. Green has none, so preloading can reach it solely through the link
    // added below.
    scriptResult("blue = image.createTexture('ch1', 'images/blue.png') "
                 "green = image.createTexture('ch1', 'images/green.png') "
                 "image.create('ch1', blue, 'blue', 0, 0, 8, 8)");
    tarvoui::Texture* blue = ch1->getTexture("data/chapters/ch1/images/blue.png");
    tarvoui::Texture* green = ch1->getTexture("data/chapters/ch1/images/green.png");
    tarvoui::Texture* red = ch1->getTexture(kRed);
    // Links make blue, green and red one group. Preloading the image "blue" starts at its own
    // texture and has to take in the linked ones as well.
    blue->addLink(green);
    blue->addLink(red);
    // Red is loaded by hand to be the group member that needs no more work. It is an assertion
    // because the later check on red means nothing if this load failed.
    ASSERT_TRUE(red->getTexture()->load());
    EXPECT_EQ(scriptOutcome("image.preload('ch1', 'blue')"), "nil");
    // The loader works in the background, so by now a texture may be waiting, decoded or already
    // loaded. All three states show that it was queued; testing for the queue alone would depend
    // on timing.
    for (tarvoui::Texture* queued : {blue, green}) {
        const tarvo::Texture* platform = queued->getTexture();
        EXPECT_TRUE(platform->isAsyncLoadQueued() || platform->isAsyncDataReady() || platform->isLoaded())
            << queued->getFilename();
    }
    // Red belongs to the group but was loaded before the preload, so it must not have been queued
    // again.
    EXPECT_FALSE(red->getTexture()->isAsyncLoadQueued());
    // Textures of the game's data wait, decoded, for their first use.
    renderSystem->waitForAsyncTextures(10.0f);
    // After the wait, merely being queued no longer counts: both textures must have got at least
    // as far as decoded data.
    for (tarvoui::Texture* decoded : {blue, green})
        EXPECT_TRUE(decoded->getTexture()->isAsyncDataReady() || decoded->getTexture()->isLoaded())
            << decoded->getFilename();
}

TEST_F(ImageTest, ABrokenImageFileNeverBringsTheEngineDown)
{
    const std::string game = vorn::testing::fixturePath("game") + "/";
    const std::string broken = game + "data/chapters/ch1/images/broken.png";
    // The content begins with the PNG signature and goes on as plain text. It therefore looks like
    // a PNG at its start and fails only when the rest is decoded.
    vorn::testing::writeFixtureFile(broken, "\x89PNG\r\n\x1a\nthis is no picture");
    // Runs the whole path a game would take: texture, image, preload. The returned texture name is
    // kept because the last check uses it to find the texture.
    const std::string outcome = scriptOutcome("local t = image.createTexture('ch1', 'images/broken.png') "
                                              "image.create('ch1', t, 'broken', 0, 0, 4, 4) "
                                              "image.preload('ch1', 'broken') return t");
    // The file exists, so the texture is made; reading it fails later, logged, and draws nothing.
    ASSERT_EQ(outcome, "data/chapters/ch1/images/broken.png");
    // Gives the background load queued by the preload time to fail before the image is drawn.
    renderSystem->waitForAsyncTextures(10.0f);
    // Drawing uses the texture once more after the failed preload. It has to return normally,
    // although there are no pixels to show.
    ch1->getImage("broken")->draw(vtypes::Rectangle(0, 0, 4, 4), tarvo::Color(255, 255, 255, 255));
    // The texture object stays registered after the failure and simply reports that it isn't
    // loaded. getTexture is called with the name the script returned.
    EXPECT_FALSE(ch1->getTexture(outcome)->getTexture()->isLoaded());
}

TEST_F(ImageTest, ADatasetThatIsNoChapterIsRefused)
{
    // Constructing the dataset is enough for scripts to find it by name, as the expected message
    // shows. It is a local object and so is gone before TearDown runs.
    tarvoui::Dataset plain("", "plain");
    // The look-up succeeds, but the object is a plain Dataset, so the cast to Chapter gives null.
    // The message must differ from the "doesn't exist" one that an unknown name gets.
    EXPECT_EQ(scriptOutcome("return image.exists('plain', 'x')"),
              "Dataset 'plain' found, but it's not a Chapter class, dynamic cast failed.");
}

} // namespace
