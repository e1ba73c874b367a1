// The script namespace object on the booted test game with ch1.room1 active: creation with its refusals,
// custom animators, properties and derived values, the tree, animations, events and focus. Errors are
// read through pcall of the function itself, so they carry no position in front.

#include <vorn/testing/scenetesting.h>

#include <tarvoui/animator.h>
#include <tarvoui/imagebox.h>
#include <vorn/core/Chapter.h>

#include <cstring>

using namespace vorn;

namespace {

using vorn::testing::SceneTest;

// Fixture for the tests here. One Lua state serves a whole test, so globals set by one run() are
// still there for the next run() or eval(); the tests pass objects, counters and logs along that
// way.
class ObjectApiTest : public SceneTest {
protected:
    void SetUp() override
    {
        // Has to come first: switchTo() and run() below work on the game and the Lua state that
        // the base class brings up.
        SceneTest::SetUp();
        // Makes ch1 the active chapter, which decides where bare names and missing parents lead:
        // an object created as 'o' without a parent becomes ch1.o under ch1.room1_sceneRootObject.
        switchTo("ch1.room1");
        // err(f, ...): the error text of the call, or "ok".
        run("function err(f, ...) local ok, e = pcall(f, ...) return ok and 'ok' or e end");
    }
    // Runs statements in the global environment. A name declared with local ends with the chunk,
    // so what a later call must see has to be a global.
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }
    // The value of a Lua expression as text.
    std::string eval(const std::string& expression) { return lua(expression); }
    // Counts what the ch1 dataset holds, whichever chapter is active. Taken before and after a
    // refused call, it shows an object left half made even if no name leads to it.
    std::size_t chapterObjects() { return tarvoui::getDataset("ch1")->getObjects().size(); }
    // Looks in ch1 only, also after a switch to another chapter. Gives null for a name that is not
    // there, which the tests use both as a guard and as an expected result.
    tarvoui::Object* object(const char* name) { return tarvoui::getDataset("ch1")->tryGetObject(name); }
};

// One row of the table test. The set-up and the expression run as two separate chunks, so they
// share globals and nothing else.
struct ObjectCase {
    const char* name;
    // Whatever the expression needs must be left in globals. A call that is expected to fail goes
    // through err() and keeps its text, as in r = err(...).
    const char* setup;       // Lua run first
    // A single expression, not statements. Lua refuses to join booleans and nil with the ..
    // operator, so the rows that build one text from several values wrap those in tostring().
    const char* expression;  // its value as text
    // Compared character by character, so numbers must be written as Lua prints them: 1e15 held as
    // text reads 1e+15.
    const char* expected;
};

// Gives the table rows the same fixture, set up anew for each row. The rows count on that: many
// create an 'o' or a 'p', and creating a name that is already taken is refused.
class ObjectApiCases : public ObjectApiTest, public ::testing::WithParamInterface<ObjectCase> {};

// Runs one row: the set-up first, then the expression, whose text must equal the expected one.
TEST_P(ObjectApiCases, GiveTheirValue)
{
    const ObjectCase& c = GetParam();
    run(c.setup);
    // The set-up is added to the failure message, since the expression alone seldom tells which
    // objects it was read from.
    EXPECT_EQ(eval(c.expression), c.expected) << c.setup;
}

// Numbers worth knowing: the custom function's 5 is added to the parent's x of 3 while create is
// still running, hence 8 with no frame run. Alpha 128 under alpha 128 gives 128 * 128 / 255, cut
// to 64. A child at 5, 6 under a parent at 10, 20 lands at 15, 26 once both centres are 0. The
// text '0x10' gives alpha 0, as reading stops at the x. In 211ch1.m the digits are two children,
// one object and one animator, and the animator comes second in the list.
const ObjectCase kCases[] = {
    // ---- creation ----
    {"DefaultNameParentAndRectangle", "o = object.create('ImageBox', '', '', {})",
     "o.__name:match('^ch1%.ImageBox%d+$') ~= nil and o.parent.__name .. ' ' .. o.x .. ' ' .. o.y", 
     "ch1.room1_sceneRootObject 0 0"},
    {"AnimatorWithoutParentIsRefused", "", "err(object.create, 'MoverX', 'm', '', {})",
     "Unable to create an animator of type 'MoverX', parent must be set"},
    {"AnimatorUnderAParent", "p = object.create('ImageBox', 'p', nil, {}) m = object.create('MoverX', 'm', p, {})",
     "m.type .. ' ' .. m.parent.__name", "MoverX ch1.p"},
    {"UnknownTypeWithParent", "p = object.create('ImageBox', 'p', nil, {})", "err(object.create, 'Nothing', 'n', p, {})",
     "object.create(): unable to create object of type 'Nothing', type not found."},
    {"UnknownTypeWithoutParent", "", "err(object.create, 'Nothing', 'n', nil, {})",
     "Unable to create an animator of type 'Nothing', parent must be set"},
    {"AnAnimatorAsParentMeansTheScene",
     "p = object.create('ImageBox', 'p', nil, {}) m = object.create('MoverX', 'm', p, {}) "
     "c = object.create('ImageBox', 'c', 'ch1.m', {})",
     "c.parent.__name", "ch1.room1_sceneRootObject"},
    {"NumbersNumericKeysAndAlpha",
     "o = object.create('ImageBox', 'o', nil, {x = 10, y = '20', [1] = 5, ['3'] = 4, alpha = 128})",
     "o.x .. ' ' .. o.y .. ' ' .. o.alpha", "10 20 128"},
    {"FirstUnknownPropertyInByteOrderFails", "r = err(object.create, 'ImageBox', 'bad', nil, {zeta = 1, beta = 2})",
     "r .. ' ' .. tostring(object.exists('bad'))", "Invalid object property: beta( 2 ) false"},
    {"BooleansArriveAsTrueOrFalse", "o = object.create('ImageBox', 'o', nil, {visible = false})",
     "o.visible", "false"},
    {"ADuplicateNameLeavesTheFirst",
     "a = object.create('ImageBox', 'dup', nil, {x = 7}) r = err(object.create, 'ImageBox', 'dup', nil, {x = 9})",
     "r .. ' ' .. a.x", "Unable to create object 'dup', object with the same name already exists! 7"},
    {"ANilPropertiesTableIsRefused", "", "err(object.create, 'ImageBox', 'o', nil, nil)",
     "object.create(): the properties argument must be a table, got nil"},
    {"ANilTypeFailsTheConversion", "", "err(object.create, nil, 'o', nil, {})",
     "C++ interface: Unable to convert nil to string at stack index 1"},
    // A name is read whole: cut at its NUL byte it would name another object.
    {"NamesHoldingNulAreRefused", "a = object.create('ImageBox', 'a', nil, {})",
     "err(object.getObject, 'ch1.a\\0x') .. '|' .. err(object.getObject, {__name = 'a\\0'}) .. '|' .. "
     "err(object.exists, 'a\\0x') .. '|' .. err(object.create, 'ImageBox', 'a\\0b', nil, {}) .. '|' .. "
     "err(object.create, 'ImageBox', 'c', 'ch1.a\\0', {}) .. '|' .. tostring(object.exists('c'))",
     "C++ interface: Unable to use 'ch1.a\\000x' as a name, it holds a NUL byte|"
     "C++ interface: Unable to use 'a\\000' as a name, it holds a NUL byte|"
     "C++ interface: Unable to use 'a\\000x' as a name, it holds a NUL byte|"
     "C++ interface: Unable to use 'a\\000b' as a name, it holds a NUL byte|"
     "C++ interface: Unable to use 'ch1.a\\000' as a name, it holds a NUL byte|false"},
    // ---- custom animators ----
    {"CustomFunctionValueIsUsed",
     "ch1.room1.wave = function(name, t) seen = name return 5 end "
     "p = object.create('ImageBox', 'p', nil, {x = 3}) m = object.create('MoverX', 'cm', p, {custom_func = 'wave'})",
     "seen .. ' ' .. p.x", "ch1.cm 8"},
    {"CustomFunctionWithTwoResultsFailsCreation",
     "ch1.room1.two = function() return 1, 2 end p = object.create('ImageBox', 'p', nil, {}) "
     "r = err(object.create, 'MoverX', 'cm', p, {custom_func = 'two'})",
     "r .. ' ' .. tostring(object.exists('cm'))",
     "[LuaObject:113] Custom animator function must return exactly one value!, animator: cm false"},
    {"ACustomFunctionDestroyingItsAnimatorFailsCreation",
     "ch1.room1.gone = function(name) object.destroy(name) return 1 end p = object.create('ImageBox', 'p', nil, {}) "
     "r = err(object.create, 'MoverX', 'cm', p, {custom_func = 'gone'})",
     "r .. ' ' .. tostring(object.exists('cm')) .. ' ' .. tostring(object.exists('p'))",
     "object.create(): animator 'cm' was destroyed during its first update. false true"},
    {"ACustomFunctionDestroyingTheParentFailsCreation",
     "ch1.room1.gone = function() object.destroy('p') return 1 end p = object.create('ImageBox', 'p', nil, {}) "
     "r = err(object.create, 'MoverX', 'cm', p, {custom_func = 'gone'})",
     "r .. ' ' .. tostring(object.exists('cm')) .. ' ' .. tostring(object.exists('p'))",
     "object.create(): animator 'cm' was destroyed during its first update. false false"},
    {"CustomFuncHoldingCodeRunsNothing",
     "ran = false p = object.create('ImageBox', 'p', nil, {}) "
     "r = err(object.create, 'MoverX', 'cm', p, {custom_func = 'ran = true'})",
     "tostring(ran) .. ' ' .. tostring(object.exists('cm'))", "false false"},
    // ---- destruction of what the engine keeps ----
    {"TheSceneRootIsNotDestroyed", "", "err(object.destroy, chapter.scene.root_object)",
     "object.destroy(): 'ch1.room1_sceneRootObject' is kept by the engine and cannot be destroyed."},
    {"TheViewportIsNotDestroyed", "", "err(object.destroy, vorn.viewport)",
     "object.destroy(): 'ui.vorn' is kept by the engine and cannot be destroyed."},
    {"TheInterfaceRootIsNotDestroyed", "", "err(object.destroy, ui.root_object)",
     "object.destroy(): 'ui.root' is kept by the engine and cannot be destroyed."},
    {"TheInterfaceRootKeepsItsChildren", "", "err(object.destroyChildren, 'ui.root')",
     "object.destroyChildren(): 'ui.root' holds 'ui.vorn', which the engine keeps; its children cannot be "
     "destroyed."},
    {"TheViewportKeepsItsChildren", "", "err(object.destroyChildren, vorn.viewport)",
     "object.destroyChildren(): 'ui.vorn' holds 'ch1.room1_sceneRootObject', which the engine keeps; its children "
     "cannot be destroyed."},
    {"TheSceneRootsChildrenGo", "a = object.create('ImageBox', 'a', nil, {}) object.destroyChildren(chapter.scene.root_object)",
     "tostring(object.exists('a')) .. ' ' .. tostring(object.exists(chapter.scene.root_object))", "false true"},
    // ---- properties ----
    {"PropertiesAreTyped", "o = object.create('ImageBox', 'o', nil, {x = 1.5})",
     "type(o.x) .. type(o.visible) .. type(o.name) .. ' ' .. o.x", "numberbooleanstring 1.5"},
    {"ParentAtARootIsNil", "", "ui.root_object and tostring(object.getProperty('ui.root', 'parent'))", "nil"},
    {"TypeIsTheClassName", "", "object.getProperty('ui.root', 'type')", "Container"},
    {"UnknownNames", "o = object.create('ImageBox', 'o', nil, {})",
     "tostring(o.nothing) .. ' ' .. o.derived_nothing", "nil 0"},
    {"DerivedAlphaMultiplies",
     "a = object.create('ImageBox', 'a', nil, {alpha = 128}) b = object.create('ImageBox', 'b', a, {alpha = 128})",
     "b.derived_alpha", "64"},
    {"DerivedPositionAndSize",
     "a = object.create('ImageBox', 'a', nil, {x = 10, y = 20, w = 100, h = 50}) a.center_x = 0 a.center_y = 0 "
     "b = object.create('ImageBox', 'b', a, {x = 5, y = 6, w = 10, h = 10}) b.center_x = 0 b.center_y = 0",
     "b.derived_x .. ' ' .. b.derived_y .. ' ' .. b.derived_w .. ' ' .. b.derived_h", "15 26 10 10"},
    {"SetBooleanSendsOneOrZero", "o = object.create('ImageBox', 'o', nil, {}) o.visible = false",
     "tostring(o.visible) .. tostring(object.getProperty(o, 'enabled'))", "falsetrue"},
    {"SetNaNIsRefused", "o = object.create('ImageBox', 'o', nil, {})", "err(object.setProperty, o, 'x', 0/0)",
     "setObjectProperty failed setting property 'x' for object 'ch1.o', NaN/INF value passed."},
    {"SetTableFailsTheConversion", "o = object.create('ImageBox', 'o', nil, {})",
     "err(object.setProperty, o, 'x', {})", "C++ interface: Unable to convert table to string at stack index 3"},
    {"SetUnknownIsRefused", "o = object.create('ImageBox', 'o', nil, {})", "err(object.setProperty, o, 'nope', 1)",
     "setObjectProperty failed, property 'nope' doesn't exist in object ch1.o"},
    {"ASetNumericStringIsReadAsText", "o = object.create('ImageBox', 'o', nil, {}) o.x = ' 12.5e1' o.alpha = '0x10'",
     "o.x .. ' ' .. o.alpha", "125 0"},
    {"SetBooleanToANumberProperty", "o = object.create('ImageBox', 'o', nil, {}) o.x = true o.alpha = false",
     "o.x .. ' ' .. o.alpha", "1 0"},
    {"AFailingNumericSetNamesItsText",
     "o = object.create('ImageBox', 'o', nil, {}) l = object.create('LoopSound', 'l', nil, {})",
     "err(object.setProperty, 'ch1.o', 'image', 5)",
     "Error while setting object property 'image: 5' to object 'o'.\n[datasetresources.cpp:21] Image doesn't exist: "
     "'5' in dataset 'ch1'"},
    // ---- references after their object changed ----
    {"AReferenceToADestroyedObjectFails",
     "o = object.create('ImageBox', 'o', nil, {}) o.x = 1 object.destroy(o)",
     "err(object.setProperty, o, 'x', 2) .. '|' .. err(function() return o.x end)",
     "Object 'o' not found in 'ch1' dataset.|[string \"\"]:1: Object 'o' not found in 'ch1' dataset."},
    {"AReferenceFindsTheObjectNowOfItsName",
     "o = object.create('ImageBox', 'o', nil, {}) o.x = 1 object.destroy(o) "
     "n = object.create('ImageBox', 'o', nil, {x = 5}) o.x = o.x + 1",
     "n.x .. ' ' .. o.x", "6 6"},
    {"AReferenceWhoseNameChangedFindsTheOther",
     "a = object.create('ImageBox', 'a', nil, {}) b = object.create('ImageBox', 'b', nil, {}) r = object.getObject(a) "
     "r.x = 1 r.__name = 'ch1.b' r.x = 2",
     "a.x .. ' ' .. b.x", "1 2"},
    {"AnAnimatorAndAnObjectOfOneName",
     "p = object.create('ImageBox', 'p', nil, {}) m = object.create('MoverX', 'm', p, {}) m.speed = 2 "
     "object.destroy(m) o = object.create('ImageBox', 'm', nil, {}) m.x = 3",
     "m.type .. ' ' .. o.x", "ImageBox 3"},
    {"GetPropertiesHasNoHoles", "o = object.create('ImageBox', 'o', nil, {}) t = object.getProperties(o)",
     "#t > 5 and t[1] .. ' ' .. tostring(t[#t + 1])", "name nil"},
    // ---- the tree ----
    {"Ancestors",
     "a = object.create('ImageBox', 'a', nil, {}) b = object.create('ImageBox', 'b', a, {})",
     "tostring(object.isAncestor(b, chapter.scene.root_object)) .. tostring(object.isAncestor(a, b)) .. "
     "tostring(object.isAncestor(a, a))",
     "truefalsefalse"},
    {"ChildrenObjectsThenAnimators",
     "a = object.create('ImageBox', 'a', nil, {}) b = object.create('ImageBox', 'b', a, {}) "
     "m = object.create('MoverX', 'm', a, {})",
     "#object.children(a) .. #object.childrenObjects(a) .. #object.childrenAnimators(a) .. "
     "object.children(a)[2].__name",
     "211ch1.m"},
    {"ChildUnderPointAtTheCentre",
     "a = object.create('ImageBox', 'a', nil, {w = 100, h = 100}) b = object.create('ImageBox', 'b', a, {w = 100, "
     "h = 100}) a.center_x = 0 a.center_y = 0 b.center_x = 0 b.center_y = 0",
     "object.getChildUnderPoint(a, 50, 50).__name", "ch1.b"},
    // ---- animations ----
    {"AnAnimatorCannotBeAnimated", "p = object.create('ImageBox', 'p', nil, {}) m = object.create('MoverX', 'm', p, {})",
     "err(object.moveX, m, 10, 1)", "Trying to animate object type 'MoverX', animator types cannot be animated."},
    {"ArgumentChecksNameTheirFunction", "", "err(object.childrenObjects)",
     "Error calling object.childrenObejcts(object) with 0 arguments, function expects 1 arguments)"},
    {"IsAncestorIsCheckedUnderItsOldName", "", "err(object.isAncestor, 'ui.root')",
     "Error calling isAncestor(object, object) with 1 arguments, function expects 2 arguments)"},
    // ---- events ----
    {"AssignEventNeedsTwoArguments", "", "err(object.assignEvent, 'ui.root')",
     "object.assignEvent() expecting at least 2 arguments, got 1"},
    // Integers a float cannot hold come back as they were set.
    {"AnIntPropertyReadsBackExactly",
     "o = object.create('ImageBox', 'zo', nil, {}) t = {} "
     "for _, v in ipairs({0, -1, 16777217, 2147483647, -2147483648}) do "
     "o.zorder = v t[#t + 1] = string.format('%d/%d', o.zorder, object.getProperty(o, 'zorder')) end",
     "table.concat(t, ' ')", "0/0 -1/-1 16777217/16777217 2147483647/2147483647 -2147483648/-2147483648"},
    // Beyond int's range, as a number or as digits, it stops at the nearer end instead of wrapping round.
    {"AnIntPropertyBeyondIntStopsAtItsEnd",
     "o = object.create('ImageBox', 'zo', nil, {}) t = {} "
     "for _, v in ipairs({2^31, 2^32, 1e10, 2147483647.5, -2^31 - 1, '99999999999999999999', '-2147483649', "
     "1e15, -1e20, 1e300}) do "
     "o.zorder = v t[#t + 1] = string.format('%d/%d', o.zorder, object.getProperty(o, 'zorder')) end "
     "e = object.create('EditBox', 'ze', nil, {}) e.max_length = 1e15 t[#t + 1] = e.max_length "
     "e.max_length = -2^40 t[#t + 1] = e.max_length "
     "c = object.create('ImageBox', 'zc', nil, {zorder = 1e15, tag = 1e15}) t[#t + 1] = c.zorder .. ' ' .. c.tag",
     "table.concat(t, ' ')",
     "2147483647/2147483647 2147483647/2147483647 2147483647/2147483647 2147483647/2147483647 "
     "-2147483648/-2147483648 2147483647/2147483647 -2147483648/-2147483648 2147483647/2147483647 "
     "-2147483648/-2147483648 2147483647/2147483647 2147483647 -2147483648 2147483647 1e+15"},
    {"AssignEventRefusesATable", "", "err(object.assignEvent, 'ui.root', {})",
     "object.assignEvent() expects either code as a string or a function with arguments, got table"},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Object, ObjectApiCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ObjectCase>& info) { return std::string(info.param.name); });

// A number set through a reference leaves what its text, set through object.setProperty, leaves; a
// whole-number property takes a number beyond int's range as the range's end, whose digits say it.
TEST_F(ObjectApiTest, ANumberSetLeavesWhatItsTextLeaves)
{
    // Two objects of one type with the same starting values: a is set by number through its
    // reference, b by text through object.setProperty. Neither is reset between rounds, so they
    // have to stay equal over the whole run of settings.
    run("a = object.create('ImageBox', 'a', nil, {}) b = object.create('ImageBox', 'b', nil, {})");
    // A mix of fractional, whole-number and on/off properties, since a number is turned into the
    // stored value differently for each kind.
    const char* const names[] = {"x",     "y",   "w",     "h",      "angle",   "scale_x",     "center_y",
                                 "alpha", "red", "zorder", "visible", "enabled", "focus_index", "clip"};
    // Lua expressions, pasted into the code as they stand. Two are picked for rounding:
    // 16777217.000000004 made a float directly gives 16777218, but its 14-digit text is 16777217,
    // a tie that goes to 16777216. Likewise 255.99999999999997 is written as 256. 1e39 is finite
    // as a double but beyond a float's range, while 3.4e38 still fits.
    const char* const numbers[] = {"0",    "-0.0",      "7",     "-3",    "2.5",          "-2.75",  "1/3",
                                   "300",  "-1",        "1e-5",  "2.5e-7", "16777217.000000004", "2^31",
                                   "-2^31 - 1", "1e20", "-1e20", "3.4e38", "1e39", "255.99999999999997"};
    // Both pointers are kept for the whole loop, which holds because the code run inside it only
    // sets properties and never destroys a or b.
    tarvoui::Object* a = object("a");
    tarvoui::Object* b = object("b");
    for (const char* name : names) {
        for (const char* number : numbers) {
            // These properties stop at int's ends, so their text has to be limited first. strcmp
            // is needed because comparing the char pointers would compare addresses.
            const bool whole = !std::strcmp(name, "zorder") || !std::strcmp(name, "focus_index") ||
                               !std::strcmp(name, "alpha") || !std::strcmp(name, "red");
            // The limit is worked out in Lua with and/or, which is sound here because a string is
            // never false. For 1e20 it gives '2147483647' and for 2.5 the plain text '2.5'.
            // Without the limit b would be handed '1e+20', which is not the digits of the range's
            // end.
            const std::string text = whole ? "v >= 2^31 - 1 and '2147483647' or v <= -2^31 and '-2147483648' or "
                                             "string.format('%.14g', v)"
                                           : "string.format('%.14g', v)";
            // Both settings stand in one chunk and start from the same local v, so a and b cannot
            // be given different numbers.
            const std::string set = std::string("local v = ") + number + " a['" + name + "'] = v " +
                                    "object.setProperty(b, '" + name + "', " + text + ")";
            run(set);
            // Goes through the whole property list rather than the one just set, so a setting that
            // also disturbs another property is noticed. The two names are left out because they
            // differ by design.
            for (const auto& description : a->getPropertyDescriptions())
                if (description.name != "name" && description.name != "full_name")
                    EXPECT_EQ(a->getProperty(description.name), b->getProperty(description.name))
                        << set << ": " << description.name;
            // The loop above compares what C++ reads; this compares what a script reads through a
            // reference, which turns the stored value into a Lua value by its own way.
            EXPECT_EQ(eval(std::string("a.") + name), eval(std::string("b.") + name)) << set;
        }
    }
}

// The three roads a script sets a property by: object.create's table, object.setProperty and a
// reference's field. Each is a statement that sets property p of an EditBox 'ch1.n' to the value v; the
// set-up before it leaves no 'n' for object.create and a fresh one for the others.
struct Road {
    // Printed in failure messages to tell the roads apart.
    const char* name;
    // Runs before the statement, and must work whether or not an earlier round left an 'n' behind.
    const char* setUp;
    // Reads the globals p and v, so these have to be assigned before it runs.
    const char* statement;
};
// The three statements leave the object in the global n when they succeed, so the checks after
// them can be the same for any road. In create's table [p] takes the key from the variable; a
// plain p would set a property called p.
const Road kRoads[] = {
    {"create", "if object.exists('n') then object.destroy('n') end",
     "n = object.create('EditBox', 'n', nil, {[p] = v})"},
    {"setProperty", "if object.exists('n') then object.destroy('n') end n = object.create('EditBox', 'n', nil, {})",
     "object.setProperty(n, p, v)"},
    {"field", "if object.exists('n') then object.destroy('n') end n = object.create('EditBox', 'n', nil, {})",
     "n[p] = v"},
};

// A number beyond int's range: an Int property takes its nearer end, a UChar one that end's low byte,
// and a Char one, which keeps one character, the first character of the number's text.
TEST_F(ObjectApiTest, AWholeNumberPropertyBeyondIntTakesItsEndAndACharPropertyTheText)
{
    // The alpha rows come from the limited int: 2147483647 is 0x7FFFFFFF with low byte 255, and
    // -2147483648 is 0x80000000 with low byte 0. The password_char rows are not limited first:
    // 2^40 is written 1099511627776, so its first character is 1, and -1e15 gives the minus sign.
    const struct {
        const char* property;
        // A Lua expression, so 2^40 is worked out by Lua and arrives as a number, not as a string.
        const char* value;
        // What getProperty gives in C++ after the setting.
        const char* text;
    } cases[] = {
        {"max_length", "1e15", "2147483647"}, {"max_length", "-1e15", "-2147483648"},
        {"alpha", "1e15", "255"},             {"alpha", "-1e15", "0"},
        {"password_char", "1e15", "1"},       {"password_char", "-1e15", "-"},
        {"password_char", "2^40", "1"},
    };
    // The set-up at the head of each round removes the 'n' of the round before, so no value
    // carries over from one property or road to the next.
    for (const Road& road : kRoads)
        for (const auto& c : cases) {
            // The order within the chunk matters: set-up, then p and v, then the statement that
            // reads them.
            const std::string code = std::string(road.setUp) + " p = '" + c.property + "' v = " + c.value + " " +
                                     road.statement;
            run(code);
            // An assertion rather than an expectation, because the next line would follow a null
            // pointer if the object had not been made.
            ASSERT_NE(object("n"), nullptr) << code;
            EXPECT_EQ(object("n")->getProperty(c.property), c.text) << code;
        }
}

// No road takes a value that is not finite, a number or a string that reads as one: each refuses it
// with one text, and object.create leaves nothing made. Finite values, numbers or numeric strings, are set.
TEST_F(ObjectApiTest, EveryRoadRefusesANaNOrInfiniteValue)
{
    // Takes in whole-number, single-byte, character and text properties beside the fractional
    // ones: the refusal does not depend on whether the property could have stored the value in
    // some form.
    const char* const properties[] = {"x", "w", "max_length", "alpha", "password_char", "tag"};
    // The first three are numbers, as dividing by zero is no error in Lua but gives infinity or
    // NaN. The others are strings; '1e999' looks like an ordinary number and becomes infinite only
    // when it is read.
    const char* const values[] = {"1/0", "-1/0", "0/0", "'inf'", "'-INF'", "'nan'", "'1e999'"};
    for (const Road& road : kRoads)
        for (const char* property : properties)
            for (const char* value : values) {
                // Kept apart from the statement so that the count below is taken after it. For the
                // create road there is then no 'n', for the other two a fresh one that is already
                // counted.
                run(road.setUp);
                // Taken anew in each round, since the roads start with a different number of
                // objects.
                const std::size_t before = chapterObjects();
                // The text without the position a field's error has in front.
                const std::string code = std::string("p = '") + property + "' v = " + value +
                                         " r = err(function() " + road.statement +
                                         " end):gsub('^%[string \"\"%]:1: ', '')";
                // The statement is wrapped in a function because an assignment to a field cannot
                // be handed to pcall by itself. gsub also returns the number of replacements,
                // which the single assignment to r drops; a text without a position passes through
                // unchanged.
                run(code);
                // The text is the same for the three roads and names ch1.n even for create, where
                // the object does not outlive the call.
                EXPECT_EQ(eval("r"), std::string("setObjectProperty failed setting property '") + property +
                                         "' for object 'ch1.n', NaN/INF value passed.")
                    << road.name << ": " << code;
                // For create this shows that the object begun for the call is gone again, for the
                // others that the refusal neither added nor removed one.
                EXPECT_EQ(chapterObjects(), before) << road.name << ": " << code;
            }
    // In create's table the first such property in byte order is named, an x or a y among the rest.
    run("object.destroy('n')");
    // alpha sorts before x and y, so it is the one named although x is written first in the table
    // and Lua itself promises no order for its keys.
    EXPECT_EQ(eval("err(object.create, 'EditBox', 'n', nil, {x = 1/0, alpha = 'nan', y = 0/0})"),
              "setObjectProperty failed setting property 'alpha' for object 'ch1.n', NaN/INF value passed.");
    // With alpha out of the way x comes before y. The finite zorder sorts last and does not change
    // which one is reported.
    EXPECT_EQ(eval("err(object.create, 'EditBox', 'n', nil, {x = 1/0, y = 0/0, zorder = 2})"),
              "setObjectProperty failed setting property 'x' for object 'ch1.n', NaN/INF value passed.");
    // Read after both refused creations, so neither of them may have left an 'n' under that name.
    EXPECT_EQ(eval("tostring(object.exists('n'))"), "false");

    // The other side of the refusal: large or oddly written values that are still finite.
    // 2147483647 is the last value an int property takes unchanged, and '-3e2' is a string that
    // reads as -300.
    const struct {
        const char* property;
        const char* value;
        // The value as Lua writes it after reading it back through the reference.
        const char* read;
    } finite[] = {
        {"x", "12.5", "12.5"},   {"y", "'-3e2'", "-300"},        {"max_length", "2147483647", "2147483647"},
        {"alpha", "'200'", "200"}, {"tag", "1e300", "1e+300"},
    };
    // The create road works here too, since its statement assigns the new object to n, the same
    // global that the read below uses.
    for (const Road& road : kRoads)
        for (const auto& c : finite) {
            const std::string code = std::string(road.setUp) + " p = '" + c.property + "' v = " + c.value + " " +
                                     road.statement;
            run(code);
            // Joining the value to '=' makes Lua write it as text whether the property reads as a
            // number or as a string, so one comparison serves both.
            EXPECT_EQ(eval(std::string("'=' .. n.") + c.property), std::string("=") + c.read) << code;
        }
}

// A reference holds a name, not an object. A name without a chapter is looked up in the chapter
// that is active at the time of use, so the same table can mean different objects before and after
// a switch.
TEST_F(ObjectApiTest, AReferenceFollowsTheActiveChapter)
{
    // bare is a plain table given the metatable of a real reference. Its __name lacks the 'ch1.'
    // in front, which is what lets it follow the chapter.
    run("o = object.create('ImageBox', 'o', nil, {x = 1}) bare = {__name = 'o'} setmetatable(bare, getmetatable(o)) "
        "bare.x = bare.x + 1");
    // Read through o, not bare, to show that both reached the same object: 1 + 1 = 2.
    EXPECT_EQ(eval("o.x"), "2");
    switchTo("ch2.hall");
    // ch2 has no 'o' yet, and the look-up does not fall back to the object in ch1. The read needs
    // a function around it for pcall, so the text has a position in front.
    EXPECT_EQ(eval("err(function() return bare.x end)"), "[string \"\"]:1: Scene object 'o' not found.");
    // Creation also goes to the active chapter, so this makes ch2.o, and the old bare table now
    // reaches it without having been touched: 10 + 1 = 11.
    run("p = object.create('ImageBox', 'o', nil, {x = 10}) bare.x = bare.x + 1");
    EXPECT_EQ(eval("p.__name .. ' ' .. p.x"), "ch2.o 11");
}

// What a name found is remembered: hundreds of names, full and bare, each find their own object, read
// in an order that is not the order they were found in, and again once every object was made anew under
// the same name, and under another active chapter.
TEST_F(ObjectApiTest, EveryRememberedNameFindsItsOwnObject)
{
    // make() replaces n1 to n300 with objects whose x is their number plus an offset, so a wrong
    // find shows as a wrong number. wrong() counts such finds, by name and through refs. Its index
    // (i * 7 + round) % 300 + 1 gives 9, 16, 23 and so on in round 1; as 7 and 300 share no
    // factor, a round still visits each name once. refer() has to run before wrong(), which reads
    // refs.
    run("function make(offset) for i = 1, 300 do local name = 'n' .. i "
        "  if object.exists(name) then object.destroy(name) end "
        "  object.create('ImageBox', name, nil, {x = i + offset}) end end "
        "function wrong(prefix, offset) local count = 0 "
        "  for round = 1, 3 do for i = 1, 300 do local j = (i * 7 + round) % 300 + 1 "
        "    if object.getProperty(prefix .. 'n' .. j, 'x') ~= j + offset then count = count + 1 end "
        "    if refs[j].x ~= j + offset then count = count + 1 end end end "
        "  return count end "
        "function refer(prefix) refs = {} for i = 1, 300 do refs[i] = {__name = prefix .. 'n' .. i} "
        "  setmetatable(refs[i], __object__metatable) end end");
    run("make(0) refer('')");
    // Reads by bare and by full name in turn, so both spellings are remembered while the same
    // objects are alive.
    EXPECT_EQ(eval("wrong('', 0) + wrong('ch1.', 0)"), "0");
    // Destroys and remakes the objects while refs stays as it was. A remembered find that outlived
    // its object would now give an old x or a freed object; n5 must read 1005, not 5.
    run("make(1000)");
    // The two prefixes come in the other order than before, so the full names are the first to
    // meet the new objects.
    EXPECT_EQ(eval("wrong('ch1.', 1000) + wrong('', 1000)"), "0");
    // From here on the bare names mean ch2's objects. What was remembered for them under ch1 must
    // not be used: n5 has to read 2005.
    switchTo("ch2.hall");
    run("make(2000) refer('')");
    EXPECT_EQ(eval("wrong('', 2000) + wrong('ch2.', 2000)"), "0");
}

// Goes through refusals that happen for different reasons and checks that none of them leaves an
// object behind. The exact error texts are checked in the table of cases.
TEST_F(ObjectApiTest, EveryRefusedCreationLeavesTheChapterAsItWas)
{
    run("p = object.create('ImageBox', 'p', nil, {}) a = object.create('ImageBox', 'dup', nil, {})");
    // Counted after p and dup exist, since the refused calls need both: one as a parent, the other
    // as the name already taken.
    const std::size_t before = chapterObjects();
    // An unknown property, a taken name, an unknown type under a parent, and an animator without a
    // parent. Each only has to fail here, so any text but ok will do.
    for (const char* call : {"object.create, 'ImageBox', 'bad', nil, {zeta = 1}",
                             "object.create, 'ImageBox', 'dup', nil, {}", "object.create, 'Nothing', 'n', p, {}",
                             "object.create, 'MoverX', 'm', nil, {}"})
        EXPECT_NE(eval("err(" + std::string(call) + ")"), "ok") << call;
    // Counted once after the whole loop, so a difference tells that something was left behind but
    // not by which call.
    EXPECT_EQ(chapterObjects(), before);
}

TEST_F(ObjectApiTest, AFailingCustomAnimatorShowsTheErrorAndFramesGoOn)
{
    // The function gives one value on its first two calls and two values from the third on. The
    // first call happens inside object.create and must succeed, or there would be no animator to
    // fail later.
    run("calls = 0 ch1.room1.later = function() calls = calls + 1 if calls > 2 then return 1, 2 end return 1 end "
        "p = object.create('ImageBox', 'p', nil, {}) m = object.create('MoverX', 'cm', p, {custom_func = 'later', "
        "periods = -1})");
    // Makes sure that the error seen below comes from the frames and not from the creation.
    EXPECT_FALSE(ui()->isErrorShown());
    frames(5);
    EXPECT_TRUE(ui()->isErrorShown());
    // Call 3 is the first to fail, so a count above 3 shows that frames kept running and kept
    // calling the animator after the error was shown.
    EXPECT_GT(std::stoi(eval("calls")), 3);
}

TEST_F(ObjectApiTest, ImmediateAnimationsReplaceQueuedOnesAddUp)
{
    // The second move is immediate as well and takes the place of the first, so one animator is
    // left rather than two.
    run("o = object.create('ImageBox', 'o', nil, {}) object.moveX(o, 100, 1) object.moveX(o, 50, 1)");
    tarvoui::Object* o = object("o");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getDynamicAnimators().size(), 1u);
    // The move with a fourth argument is queued beside the one already there, and scale brings one
    // animator for each axis: 1 + 1 + 2 = 4.
    run("object.moveX(o, 50, 1, 2) object.scale(o, 2, 3, 1)");
    EXPECT_EQ(o->getDynamicAnimators().size(), 4u);
    // An immediate scale replaces the two scale animators and leaves both moves alone, so the
    // count stays at 4.
    run("object.scale(o, 2, 1)");
    EXPECT_EQ(o->getDynamicAnimators().size(), 4u);
}

TEST_F(ObjectApiTest, FadeUsesTheLowByteOfTheTruncatedAlpha)
{
    // 300 is 256 + 44, so its low byte is 44. -1.5 is truncated to -1, not rounded down to -2, and
    // the low byte of -1 is 255. b starts at alpha 0 so that reaching 255 can only come from the
    // fade.
    run("a = object.create('ImageBox', 'a', nil, {}) b = object.create('ImageBox', 'b', nil, {alpha = 0}) "
        "object.fade(a, 300, 10) object.fade(b, -1.5, 10)");
    // Has to be long enough for both fades to finish, because the values read below are their
    // targets and not points on the way.
    frames(30);
    EXPECT_EQ(eval("a.alpha"), "44");
    EXPECT_EQ(eval("b.alpha"), "255");
}

TEST_F(ObjectApiTest, AssignEventFormsAndReplacement)
{
    // Without an event name the code goes to Click. The function form keeps its arguments for
    // later, the table by reference: t.n becomes 3 after the assignment and the handler still sees
    // it, giving 1, 2 and 3 as 123. Assigning Twice again replaces the first handler instead of
    // adding one. Unbound has no handler, and triggering it does nothing.
    run("log = {} o = object.create('ImageBox', 'o', nil, {}) "
        "object.assignEvent(o, 'table.insert(log, \"click\")') "
        "object.assignEvent(o, 'MouseDown', 'table.insert(log, \"down\")') "
        "local t = {n = 1} object.assignEvent(o, 'Custom', function(a, b, c) table.insert(log, a .. b .. c.n) end, "
        "1, 2, t) t.n = 3 "
        "object.assignEvent(o, 'Twice', 'table.insert(log, \"first\")') "
        "object.assignEvent(o, 'Twice', 'table.insert(log, \"second\")') "
        "for _, name in ipairs({'Click', 'MouseDown', 'Custom', 'Twice', 'Unbound'}) do object.triggerEvent(o, name) "
        "end");
    // triggerEvent only queues. A handler that ran at once would already have written to the log
    // here.
    EXPECT_EQ(eval("#log"), "0") << "events run at the event step";
    frames(1);
    // The order is that of the triggering, and only the later of the two handlers for Twice has
    // run.
    EXPECT_EQ(eval("table.concat(log, ',')"), "click,down,123,second");
}

// A handler that raises its own event would never let the step end if raised events ran without
// limit. The step stops at a limit and leaves the rest for the next frame.
TEST_F(ObjectApiTest, AHandlerRaisingItsOwnEventLetsEachFrameEnd)
{
    // The last trigger starts the chain; from then on each run of the handler queues exactly one
    // more.
    run("pings = 0 o = object.create('ImageBox', 'o', nil, {}) "
        "object.assignEvent(o, 'Ping', function() pings = pings + 1 object.triggerEvent(o, 'Ping') end) "
        "object.triggerEvent(o, 'Ping')");
    frames(2);
    // One event already waiting when the step begins, plus the raised ones that the limit allows.
    // With a limit of 100 that would be 101 handler runs in a frame.
    const int perFrame = int(tarvoui::Dataset::maxRaisedCallsPerStep) + 1;
    // The second frame starts from the one event left over by the first and again runs the full
    // number, so two frames give exactly twice as many.
    EXPECT_EQ(eval("pings"), std::to_string(2 * perFrame));
    // The message counts only the raised events, hence one less than the runs in a frame. It is
    // expected once for each of the two steps, not once for each event.
    EXPECT_EQ(log.countContaining("Dataset 'ch1': " + std::to_string(perFrame - 1) + " events raised by event "
                                  "handlers ran in one step; the remaining 1 wait for the next one"),
              2);
}

// Each dataset keeps its own focused object, yet scripts see a single focus. Setting it in one
// dataset therefore has to clear it in the other and tell the object that lost it.
TEST_F(ObjectApiTest, FocusMovesBetweenDatasetsWithFocusLost)
{
    // u is placed under ui.root and so belongs to the ui dataset, while s goes to ch1. Two objects
    // of one dataset would not show the focus crossing over.
    run("log = {} u = object.create('ImageBox', 'focus_ui', 'ui.root', {}) "
        "object.assignEvent(u, 'FocusLost', 'table.insert(log, \"ui lost\")') "
        "s = object.create('ImageBox', 's', nil, {})");
    run("object.setFocus(u)");
    EXPECT_EQ(eval("object.getFocusedObject().__name"), "ui.focus_ui");
    run("object.setFocus(s)");
    EXPECT_EQ(eval("object.getFocusedObject().__name"), "ch1.s");
    // Asks the ui dataset itself, because the script's answer above could be right while the ui
    // dataset still held its old focused object.
    EXPECT_EQ(ui()->getDataset()->getFocusedObject(), nullptr);
    // FocusLost is queued like other events, so its handler needs a frame before it shows in the
    // log.
    frames(1);
    EXPECT_EQ(eval("table.concat(log, ',')"), "ui lost");
}

TEST_F(ObjectApiTest, DestroyTakesAnimatorsAndDestroyChildrenKeepsTheObject)
{
    // object.destroy is given an animator here and takes it as it takes an object. The parent a
    // stays, and is used for the next step.
    run("a = object.create('ImageBox', 'a', nil, {}) b = object.create('ImageBox', 'b', a, {}) "
        "m = object.create('MoverX', 'm', a, {}) object.destroy(m)");
    EXPECT_EQ(eval("object.exists('m')"), "false");
    // Only what is under a goes; a itself must still exist, unlike after object.destroy(a).
    run("object.destroyChildren(a)");
    EXPECT_EQ(eval("tostring(object.exists('a')) .. tostring(object.exists('b'))"), "truefalse");
}

// A finalizer of the game's (newproxy with __gc) runs wherever the collector steps, inside an engine
// function too: the collector is set to finish a whole cycle at each allocation, so the finalizer armed
// just before a call runs at the call's first allocation. A call that found its object before that
// allocation uses nothing of it after (it pushes what it read); one that allocates to read another
// argument (a reference's name, a number's text) reads it before the look-up, and so finds the object
// gone: a plain error, never a freed object used.
TEST_F(ObjectApiTest, AFinalizerThatDestroysObjectsCannotFreeWhatACallIsPushing)
{
    struct Case {
        // Lua code placed in the body of the __gc function.
        const char* finalizer; // destroys objects
        // The body of probe(). It needs a return, since the value given back is what gets
        // compared.
        const char* call;      // pushes references to them, or reads another argument
        // The first returned value through tostring, or the error text with 'error: ' in front.
        const char* result;    // what it gave
    };
    // Reads only __name from the references in the list. That still works when their objects are
    // gone, because the name is stored in the reference itself, while reading a property such as x
    // would fail.
    const char* children = "local list = object.children('ch1.p') local n = {} for i, c in ipairs(list) do n[i] = c.__name end "
                           "return table.concat(n, ' ')";
    // What a call gives when the finalizer ran before its look-up: the usual text for a missing
    // object.
    const char* gone = "error: [string \"\"]:1: Object 'c1' not found in 'ch1' dataset.";
    const Case cases[] = {
        {"object.destroyChildren(p)", children, "ch1.c1 ch1.c2 ch1.c3"},
        {"object.destroy(p)", children, "ch1.c1 ch1.c2 ch1.c3"},
        {"object.destroy('ch1.c1')", "return object.getObject('ch1.c1').__name", "ch1.c1"},
        // A call of two objects, or of an object and an event name given as a number: reading the other
        // argument allocates (a reference's name, the number's text).
        {"object.destroy('ch1.c1')", "return object.isAncestor('ch1.c1', P)", gone},
        {"object.destroy('ch1.c1')", "return object.getBoundingRect('ch1.c1', P).w", gone},
        {"object.destroy('ch1.c1')", "return object.getDerivedScale('ch1.c1', P).x", gone},
        {"object.destroy('ch1.c1')", "return object.getDerivedAlpha('ch1.c1', P)", gone},
        {"object.destroy('ch1.c1')", "return object.assignEvent('ch1.c1', 5, 'x = 1')", gone},
        // The label's text, given as a number, is written without allocating: the call does its work.
        {"object.destroy('ch1.c1')", "return object.setProperty('ch1.c1', 'text', 12345)", "nil"},
        {"object.destroy('ch1.c1')", "return util.transformPoint(3, 4, 'ch1.c1', P)", "3"},
        {"object.destroy('ch1.c1')", "return object.___serialize('ch1.c1').name", "c1"},
        {"object.destroy('ch1.c1')", "return #object.getProperties('ch1.c1') > 0", "true"},
    };
    for (const Case& c : cases) {
        // Adds the finalizer and the call to a failure message, since the checks below have the
        // same line for every case.
        SCOPED_TRACE(std::string(c.finalizer) + ": " + c.call);
        // Destroying p takes its children with it, which frees the names c1 to c3 for the new
        // round. c1 is a Label because one of the calls sets its text. P is a plain table with a
        // name, so using it as an argument makes the call read that name.
        run("if object.exists('ch1.p') then object.destroy('ch1.p') end p = object.create('ImageBox', 'p', nil, {}) "
            "for i = 1, 3 do object.create(i == 1 and 'Label' or 'ImageBox', 'c' .. i, p, {}) end "
            "P = {__name = 'ch1.p'}");
        // Looked up once first, the name is found remembered the second time, without an allocation.
        run(std::string("function probe() ") + c.call + " end pcall(probe)");
        // newproxy(true) gives a userdata with a metatable of its own; in this Lua a table's __gc
        // would not be run. u is local, so nothing refers to it once arm() returns and the next
        // finished cycle runs its finalizer.
        run(std::string("function arm() local u = newproxy(true) getmetatable(u).__gc = function() ") + c.finalizer +
            " end end");
        // The collector finishes a whole cycle, finalizers included, at every allocation (from the end of
        // the full cycle on, which takes the pause).
        run("collectgarbage('setpause', 0) collectgarbage('setstepmul', 0) collectgarbage() "
            "arm() local ok, r = pcall(probe) "
            "collectgarbage('setpause', 200) collectgarbage('setstepmul', 200) result = ok and tostring(r) or 'error: ' .. r");
        // The collector is back at its usual settings by the end of the chunk above, so reading
        // the result is not disturbed by further forced cycles.
        EXPECT_EQ(eval("result"), c.result);
        // Proves that the finalizer really ran. Without this, the cases that expect a normal
        // result would pass just as well if nothing had been destroyed.
        EXPECT_EQ(object("c1"), nullptr);
    }
}

// Guards the set of names scripts rely on: a function that is no longer registered shows up here
// by name.
TEST_F(ObjectApiTest, TheNamespaceHoldsAllItsFunctions)
{
    // Names only; what the functions do is checked elsewhere. The two with three underscores are
    // part of the list as well.
    const char* const names[] = {
        "create", "assignEvent", "destroy", "destroyChildren", "isAnimated", "setProperty", "getProperty",
        "getProperties", "getBoundingRect", "getDerivedScale", "getDerivedAlpha", "moveX", "moveY", "move", "fade",
        "getFocusedObject", "setFocus", "triggerEvent", "rotate", "resizeX", "resizeY", "resize", "scaleX",
        "scaleY", "scale", "exists", "getObject", "children", "childrenObjects", "childrenAnimators", "isAncestor",
        "getChildUnderPoint", "___index", "___serialize"};
    for (const char* name : names)
        EXPECT_EQ(eval(std::string("type(object.") + name + ")"), "function") << name;
    // Writing a field of a reference calls object.setProperty itself, not a copy with its own
    // rules, so a change to that function also changes what o.x = 1 does.
    EXPECT_EQ(eval("getmetatable(object.getObject('ui.root')).__newindex == object.setProperty"), "true");
}

} // namespace
