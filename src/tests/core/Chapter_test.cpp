/*
 * Checks what a chapter makes of its folder under data/chapters: sounds, scenes, action maps and a
 * Lua table of its own name in which its library runs, all taken down again by unload or a failed
 * load. ChapterTest starts the engine over the fixture game and deletes the chapters a test
 * obtained through it. ObjectReferenceTest adds objects in two datasets, which scripts then refer
 * to by name. Script-side state is read through lua(), which runs a snippet and hands back its
 * first result as text.
 */
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <qoz/testing/soundfiles.h>
#include <tarvoui/animator.h>
#include <tarvoui/image.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/ActionMap.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/ColorImage.h>
#include <vorn/core/Scene.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/ui/UI.h>
#include <yktypes/path.h>
#include <vorn/testing/fixturefile.h>

using namespace vorn;

namespace {

using vorn::testing::EngineTest;

void writeWav(const std::string& path)
{
    vorn::testing::writeFixtureFile(path, qoz::testing::wavFile(1, 22050, 16, qoz::testing::rampData(200)));
}

bool soundExists(const ystr& name)
{
    // The manager's mutex is held for the whole lookup. A missing sound may come back as null or
    // as an exception, and both count as absent.
    yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
    try {
        return qoz::manager->_getSound(name) != nullptr;
    } catch (const yktypes::exception&) {
        return false;
    }
}

ystr lua(const ystr& code)
{
    // Code that returns nothing gives an empty string, and further results are dropped. Errors in
    // the code leave as _LuaError, which the tests below catch.
    yarray<ystr> results;
    LuaInterface::executeWithResults(code, "", results, "");
    return results.empty() ? ystr() : results[0];
}

int lookUpChapter(lua_State* L)
{
    // The chapter found is not passed back, so a script sees only whether the lookup raises. The
    // argument has to be a string, since lua_tostring gives null for other types except numbers.
    LuaInterface::getChapter(L, lua_tostring(L, 1));
    return 0;
}

class ChapterTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const std::string chapters = vorn::testing::fixturePath("game") + "/data/chapters/";
        writeWav(chapters + "ch1/audio/fx/door.wav");
        // This one lies outside the category folders, and the load test checks that it is left
        // out.
        writeWav(chapters + "ch1/audio/loose.wav");
        // This gives the chapter with the duplicate map a sound, so its failed load can be checked
        // for one left behind.
        writeWav(chapters + "dupmaps/audio/fx/hum.wav");
        start();
    }
    void TearDown() override
    {
        // Chapters are deleted while the engine is still up; the base class shuts down last.
        for (Chapter* chapter : made)
            delete chapter;
        made.clear();
        EngineTest::TearDown();
    }
    Chapter* chapter(const ystr& name)
    {
        // getChapter returns the registered chapter when there is one, so calling this twice with
        // one name would list the pointer twice and delete it twice. Tests take each chapter once
        // and use getChapter for a second look.
        Chapter* c = getChapter(name);
        made.push_back(c);
        return c;
    }
    std::vector<Chapter*> made;
};

TEST_F(ChapterTest, LoadMakesSoundsScenesMapsNamespaceAndRunsTheLibrary)
{
    Chapter* ch1 = chapter("ch1");
    EXPECT_FALSE(ch1->isLoaded());
    EXPECT_EQ(ch1->getName(), "ch1");
    ch1->load();
    EXPECT_TRUE(ch1->isLoaded());
    // Sounds of the category folders only; the loose file is not used.
    EXPECT_TRUE(soundExists("ch1.door"));
    EXPECT_FALSE(soundExists("ch1.loose"));
    ASSERT_EQ(ch1->getScenes().size(), 4u);
    EXPECT_EQ(ch1->getScene("room1")->getFullName(), "ch1.room1");
    EXPECT_EQ(ch1->getScene("room2")->getFileName(), "room2.scene");
    EXPECT_EQ(ch1->getActionMaps().size(), 2u);
    EXPECT_EQ(ch1->getActionMap("floor")->getName(), "floor");
    // Loading the chapter registers its action maps by name but leaves the map file unread until
    // it is needed.
    EXPECT_FALSE(ch1->getActionMap("doors")->isLoaded());
    // The library ran in the namespace, which reads through to the globals.
    EXPECT_EQ(lua("return ch1.libValue"), "42");
    EXPECT_EQ(lua("return tostring(ch1.sawGlobal)"), "true");
    // rawget looks at the global table itself, past any metatable: a value the library assigns
    // must land in the chapter's table and nowhere else.
    EXPECT_EQ(lua("return tostring(rawget(_G, 'libValue'))"), "nil");
    EXPECT_EQ(lua("return tostring(ch1.string == string)"), "true");
    EXPECT_TRUE(ch1->textExists("greeting"));
    EXPECT_FALSE(ch1->textExists("nothing"));

    ch1->unload();
    EXPECT_FALSE(ch1->isLoaded());
    EXPECT_FALSE(soundExists("ch1.door"));
    EXPECT_EQ(lua("return tostring(ch1)"), "nil");
    EXPECT_TRUE(ch1->getScenes().empty());
    EXPECT_TRUE(ch1->getActionMaps().empty());
    // It stays registered and loads again cleanly.
    EXPECT_EQ(getChapter("ch1"), ch1);
    // The second load would fail or double its entries if unload had left sounds, scenes or maps
    // registered.
    ch1->load();
    EXPECT_TRUE(soundExists("ch1.door"));
    EXPECT_EQ(lua("return ch1.libValue"), "42");
}

TEST_F(ChapterTest, EmptyChapterLoadsWithEmptyTablesAndUnloadOfUnloadedDoesNothing)
{
    Chapter* empty = chapter("empty");
    log.clear();
    empty->unload();
    // The empty log shows that unload returns early for a chapter that is not loaded.
    EXPECT_TRUE(log.messages().empty());
    empty->load();
    EXPECT_TRUE(empty->getScenes().empty());
    EXPECT_TRUE(empty->getActionMaps().empty());
    EXPECT_EQ(lua("return type(empty)"), "table");
}

TEST_F(ChapterTest, FailedLoadLeavesNothingLoadedAndARetryReadsAgain)
{
    Chapter* dup = chapter("dupmaps");
    // The second round must fail for the same reason as the first. If the failed load had left its
    // sound or table behind, the retry would stumble over those instead.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            dup->load();
            FAIL() << "duplicate action map accepted";
        } catch (const yktypes::exception& e) {
            EXPECT_NE(e.getMessage().find("Failed parsing action map 'map' from path"), ystr::npos) << e.getMessage();
            EXPECT_NE(e.getMessage().find("name already registered"), ystr::npos);
        }
        EXPECT_FALSE(dup->isLoaded());
        EXPECT_FALSE(soundExists("dupmaps.hum"));
        EXPECT_TRUE(dup->getActionMaps().empty());
        EXPECT_EQ(lua("return tostring(dupmaps)"), "nil");
    }
    Chapter* broken = chapter("broken");
    // Another chapter whose load fails; here just the clean state afterwards matters, not the
    // text.
    EXPECT_THROW(broken->load(), yktypes::exception);
    EXPECT_FALSE(broken->isLoaded());
    EXPECT_EQ(lua("return tostring(broken)"), "nil");
}

TEST_F(ChapterTest, GetChapterRefusesAnythingButOneFolderName)
{
    // The last name needs its explicit length: as a plain C string it would end at the zero byte
    // and become "ch1", which exists.
    const std::vector<std::string> refused = {"", ".", "..", "a/b", "../ch1", "a\\b", std::string("ch1\0x", 5)};
    for (const std::string& name : refused) {
        try {
            // Reached with a chapter only if a bad name was accepted; the delete then keeps it
            // from leaking into the next round.
            delete getChapter(ystr(name));
            ADD_FAILURE() << "accepted " << name;
        } catch (const tarvoui::_GenericException& e) {
            EXPECT_NE(e.getMessage().find("Invalid chapter name"), ystr::npos) << e.getMessage();
        }
    }
    try {
        // A well-formed name without a folder gets another message than a malformed one.
        getChapter("nowhere");
        ADD_FAILURE();
    } catch (const tarvoui::_GenericException& e) {
        EXPECT_NE(e.getMessage().find("Chapter 'nowhere' not found!"), ystr::npos);
    }
}

TEST_F(ChapterTest, FolderOfAnotherLetterCaseWarnsWithBothSpellingsAndCountsAsMissing)
{
    log.clear();
    EXPECT_THROW(getChapter("mixed"), tarvoui::_GenericException);
    int warnings = 0;
    for (const std::string& line : log.messages())
        if (line.find("data/chapters/mixed") != std::string::npos &&
            line.find("data/chapters/Mixed") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1);
    // A "Lib" folder is not the library folder.
    Chapter* libcase = chapter("libcase");
    libcase->load();
    EXPECT_EQ(lua("return tostring(libcase.libcaseRan)"), "nil");
}

TEST_F(ChapterTest, NamespaceStatementTreatsTheNameAsText)
{
    // A chapter folder named like code makes a table under that key and runs nothing.
    const std::string name = "q']=nil os=nil--";
    const std::string folder = "data/chapters/" + name;
    yktypes::Dir::create(folder);
    std::ofstream(folder + "/" + name + ".datadef") << "<Dataset/>\n";
    {
        Chapter odd(ystr(folder + "/" + name + ".datadef"));
        odd.load();
        // The check quotes the name with stringLiteral as well, so it asks for exactly the key the
        // chapter should have made.
        EXPECT_EQ(lua("return type(_G[" + LuaInterface::stringLiteral(name) + "])"), "table");
        EXPECT_EQ(lua("return type(os)"), "table");
        odd.unload();
        EXPECT_EQ(lua("return type(_G[" + LuaInterface::stringLiteral(name) + "])"), "nil");
    }
    yktypes::Dir::remove(folder);
}

TEST_F(ChapterTest, ChapterNamedLikeAGlobalIsRefusedAtLoadAndTheGlobalStays)
{
    // The names cover Lua's own libraries and functions, the engine's tables and the global table
    // itself.
    for (const std::string name : {"string", "vorn", "object", "_G", "print"}) {
        const std::string folder = "data/chapters/" + name;
        yktypes::Dir::create(folder);
        std::ofstream(folder + "/" + name + ".datadef") << "<Dataset/>\n";
        // For a table or function tostring includes its identity, so equal text before and after
        // means the global is still the same object and not a replacement.
        const std::string before = lua("return tostring(_G[" + LuaInterface::stringLiteral(name) + "])");
        {
            Chapter clash(ystr(folder + "/" + name + ".datadef"));
            try {
                clash.load();
                ADD_FAILURE() << "loaded " << name;
            } catch (const tarvoui::_GenericException& e) {
                EXPECT_NE(e.getMessage().find("Invalid chapter name '" + name + "': a global of that name already exists"),
                          ystr::npos)
                    << e.getMessage();
            }
            EXPECT_FALSE(clash.isLoaded());
        }
        // Compared after the chapter is gone, so neither the refused load nor the destructor may
        // clear a global the chapter did not make.
        EXPECT_EQ(lua("return tostring(_G[" + LuaInterface::stringLiteral(name) + "])"), before) << name;
        yktypes::Dir::remove(folder);
    }
}

TEST_F(ChapterTest, LookupsAcrossChaptersAndTheirErrors)
{
    Chapter* ch1 = chapter("ch1");
    Chapter* ch2 = chapter("ch2");
    ch1->load();
    ch2->load();
    // A prefix names the chapter to search. Without one only the chapter's own maps are searched,
    // so plain "doors" fails in ch2 although ch1 has it.
    EXPECT_EQ(ch2->getActionMap("ch1.doors"), ch1->getActionMap("doors"));
    EXPECT_THROW(ch2->getActionMap("doors"), tarvoui::_ResourceNotExistsException);
    // EXPECT_THROW does not hand out the exception, so the call is repeated to read its text.
    try {
        ch2->getActionMap("doors");
    } catch (const yktypes::exception& e) {
        EXPECT_NE(e.getMessage().find("ActionMap doesn't exist: 'doors' in dataset 'ch2'"), ystr::npos);
    }
    try {
        ch1->getScene("attic");
        ADD_FAILURE();
    } catch (const _SceneNotFoundExeption& e) {
        EXPECT_NE(e.getMessage().find("Scene 'attic' not found in chapter 'ch1'"), ystr::npos);
    }
    // A text that begins with a brace counts as present without being defined in the chapter.
    EXPECT_TRUE(ch2->textExists("{anything"));
    EXPECT_TRUE(ch2->textExists("ch1.greeting"));
    EXPECT_FALSE(ch2->textExists("greeting"));
    EXPECT_EQ(ch1->qualifyName("door"), "ch1.door");
    // A name that already carries a chapter prefix stays as it is.
    EXPECT_EQ(ch1->qualifyName("ch2.door"), "ch2.door");

    auto* manual = new Scene(ch1, "store", "");
    ch1->registerScene(manual);
    EXPECT_THROW(ch1->registerScene(manual), yktypes::exception);
    // Unregistering hands the scene back to the caller, which then has to delete it.
    EXPECT_EQ(ch1->unregisterScene("store"), manual);
    delete manual;
    EXPECT_THROW(ch1->unregisterScene("store"), yktypes::exception);
}

TEST_F(ChapterTest, ColourImagesAreMadeOnceAndForeignUsersAreNamed)
{
    Chapter* ch1 = chapter("ch1");
    ch1->load();
    tarvoui::Image* black = ch1->getImage("0x000000");
    ASSERT_NE(black, nullptr);
    // The second request must return the same object, not a new image of the same colour.
    EXPECT_EQ(ch1->getImage("0x000000"), black);
    auto* colour = dynamic_cast<vorn::ColorImage*>(black);
    ASSERT_NE(colour, nullptr);
    // Six digits leave the colour opaque; with eight, the last two are the alpha, so 0x11223344
    // gives 0x44.
    EXPECT_EQ(colour->getFillColor().a, 255);
    EXPECT_EQ(dynamic_cast<vorn::ColorImage*>(ch1->getImage("0x11223344"))->getFillColor().a, 0x44);
    EXPECT_THROW(ch1->getImage("0xnope"), yktypes::exception);

    EXPECT_EQ(describeForeignImageUser(ch1, nullptr), "");
}

TEST_F(ChapterTest, ActionMapUnusedForAMinuteIsUnloadedAndReadAgainOnUse)
{
    Chapter* ch1 = chapter("ch1");
    ch1->load();
    ActionMap* map = ch1->getActionMap("doors");
    map->load();
    // The load leaves the map 60 idle seconds. After 59 it stays, and the next 2 take it past the
    // limit.
    ch1->update(59.0f);
    EXPECT_TRUE(map->isLoaded());
    log.clear();
    ch1->update(2.0f);
    EXPECT_FALSE(map->isLoaded());
    EXPECT_EQ(log.countContaining("Unloading ActionMap doors"), 1);
    map->load();
    EXPECT_TRUE(map->isLoaded());
    // This call does not wait for the idle time: the map was loaded a moment ago and still goes.
    ch1->unloadUnusedResources();
    EXPECT_FALSE(map->isLoaded());
}

TEST_F(ChapterTest, ScriptLookupNamesTheProblem)
{
    Chapter* ch1 = chapter("ch1");
    ch1->load();
    LuaInterface::registerFunction(lookUpChapter, "testGetChapter");
    // The first call proves the registered function works with a good name, so the error below
    // comes from the name alone.
    EXPECT_NO_THROW(lua("testGetChapter('ch1')"));
    try {
        lua("testGetChapter('nothere')");
        ADD_FAILURE();
    } catch (const _LuaError& e) {
        EXPECT_NE(e.getMessage().find("nothere"), ystr::npos);
    }
}

}  // namespace

namespace {

int animatorOnly(lua_State* L)
{
    // Index -1 is the top of the stack, which is the sole argument in the call below.
    LuaInterface::getObjectArg<tarvoui::Animator>(L, -1);
    return 0;
}

// References to the objects of two datasets: ch1 and one whose name holds a dot.
class ObjectReferenceTest : public ChapterTest {
protected:
    void SetUp() override
    {
        ChapterTest::SetUp();
        ch1 = chapter("ch1");
        ch1->load();
        // Four different numbers, so a serialized x of 1 and h of 4 cannot come from the wrong
        // field.
        door = new tarvoui::Object("door", vtypes::Rectangle(1, 2, 3, 4));
        ch1->registerObjects(door);
        // The dataset's own name holds a dot, so getObject must split 'ch1.sub.x' at its last dot
        // to find x here.
        sub.reset(new tarvoui::Dataset("", "ch1.sub"));
        inner = new tarvoui::Object("x", vtypes::Rectangle(0, 0, 1, 1));
        sub->registerObjects(inner);
    }
    void TearDown() override
    {
        // The active scene may be a room of ch1, so it is cleared before the base class deletes
        // that chapter.
        activeScene() = nullptr;
        // A test that destroys the door itself sets the pointer to null, and this skips it.
        if (door)
            ch1->destroyObjects(door);
        sub->destroyObjects(inner);
        // The dataset goes after its object has been destroyed and before the engine shuts down.
        sub.reset();
        ChapterTest::TearDown();
    }
    Chapter* ch1 = nullptr;
    tarvoui::Object* door = nullptr;
    tarvoui::Object* inner = nullptr;
    std::unique_ptr<tarvoui::Dataset> sub;
};

TEST_F(ObjectReferenceTest, ReferencesResolveByNameAndFailWithTheirTexts)
{
    struct Case {
        // Whether ch1's room1 is the active scene while the code runs. A name without a dataset,
        // such as 'door', needs one: with it the reference becomes 'ch1.door', without it the call
        // raises.
        bool sceneActive;
        const char* code;
        const char* result;  // null: an error containing `error`
        const char* error;
    };
    // Rows cover names, reference tables and wrong argument types, for getObject, exists and
    // ___serialize. Error rows give a fragment of the message, since the full text also carries
    // details around it.
    const Case cases[] = {
        {false, "local r = object.getObject('ch1.door') return r.__name", "ch1.door", nullptr},
        {false, "return tostring(getmetatable(object.getObject('ch1.door')) == __object__metatable)", "true", nullptr},
        {false, "return tostring(__object__metatable.__serialize == object.___serialize)", "true", nullptr},
        {false, "local r = object.getObject(object.getObject('ch1.door')) return r.__name", "ch1.door", nullptr},
        {false, "return object.getObject('ch1.sub.x').__name", "ch1.sub.x", nullptr},
        {false, "return tostring(object.exists('ch1.sub.x'))", "false", nullptr},
        {false, "return tostring(object.exists('ch1.door'))", "true", nullptr},
        {false, "return tostring(object.exists({__name = 'ch1.door'}))", "true", nullptr},
        {false, "return tostring(object.exists('ch1.window'))", "false", nullptr},
        {false, "object.getObject('door')", nullptr, "Unable to get scene object 'door', there's no active scene."},
        {false, "object.getObject('nods.door')", nullptr, "Unable to get scene object 'nods.door', <"},
        {false, "object.getObject('ch1.window')", nullptr, "Object 'window' not found in 'ch1' dataset."},
        {false, "object.getObject(5)", nullptr, "Error calling object.getObject"},
        {false, "object.getObject(nil)", nullptr,
         "C++ interface: Unable to convert nil to Object instance at stack index 1. Objects should be referenced"},
        {false, "object.getObject({})", nullptr,
         "C++ interface: Unable to convert table to Object instance at stack index 1. The provided object table is "
         "invalid."},
        {false, "object.getObject({__name = true})", nullptr, "The provided object table is invalid."},
        {false, "object.___serialize(5)", nullptr, "Unable to convert number to Object instance at stack index 1."},
        {false, "object.exists({})", nullptr,
         "object.exists(): can't verify object existance, argument given as table, but table is not a valid object "
         "table."},
        {false, "object.exists(true)", nullptr,
         "Wrong argument given to object.exists(), string or object table expected, got boolean"},
        {false, "object.exists('door')", nullptr,
         "Unable to verify existance of scene object 'door', chapter dataset not initialised."},
        {false, "object.exists('nods.door')", nullptr, "Unable to verify object 'door' existance: <"},
        {true, "return object.getObject('door').__name", "ch1.door", nullptr},
        {true, "return tostring(object.exists('window'))", "false", nullptr},
        {true, "object.getObject('window')", nullptr, "Scene object 'window' not found."},
        {false, "local t = object.___serialize('ch1.door') return t.name .. ',' .. t.x .. ',' .. t.h .. ',' .. type(t.w)",
         "door,1.000000,4.000000,string", nullptr},
        {false, "return tostring(object.getObject('ch1.door').getObject == object.getObject)", "true", nullptr},
        // Any other field is the object's property, typed.
        {false, "return type(object.getObject('ch1.door').x) .. object.getObject('ch1.door').x", "number1", nullptr},
    };
    for (const Case& c : cases) {
        // Set anew for every row, so the scene of one row does not reach the next.
        activeScene() = c.sceneActive ? ch1->getScene("room1") : nullptr;
        try {
            const ystr result = lua(c.code);
            if (c.result)
                EXPECT_EQ(result, c.result) << c.code;
            else
                ADD_FAILURE() << "no error: " << c.code;
        } catch (const _LuaError& e) {
            if (c.result)
                ADD_FAILURE() << c.code << ": " << e.getMessage();
            else
                EXPECT_NE(e.getMessage().find(c.error), ystr::npos) << c.code << ": " << e.getMessage();
        }
    }
}

TEST_F(ObjectReferenceTest, StaleReferenceFailsAndALaterObjectOfTheNameIsFound)
{
    // The reference is kept in a Lua global, so the later calls use the very table made here.
    lua("ref = object.getObject('ch1.door')");
    ch1->destroyObjects(door);
    // Null until the new door exists, so TearDown does not destroy the old one a second time if a
    // check throws.
    door = nullptr;
    EXPECT_EQ(lua("return tostring(object.exists(ref))"), "false");
    EXPECT_THROW(lua("object.___serialize(ref)"), _LuaError);
    door = new tarvoui::Object("door", vtypes::Rectangle(7, 0, 1, 1));
    ch1->registerObjects(door);
    // The reference holds a name, not a pointer, so the old one now reaches the new door, told
    // apart by its x of 7.
    EXPECT_EQ(lua("return object.___serialize(ref).x"), "7");
}

TEST_F(ObjectReferenceTest, TypedGetterRaisesClassMismatch)
{
    LuaInterface::registerFunction(animatorOnly, "testTyped");
    try {
        // The door exists but is a plain Object, so the lookup succeeds and it is the check for
        // Animator that raises.
        lua("testTyped('ch1.door')");
        ADD_FAILURE();
    } catch (const _LuaError& e) {
        EXPECT_NE(e.getMessage().find("Class mismatch"), ystr::npos) << e.getMessage();
    }
}

}  // namespace
