// The action-map object's clicks driven through the UI root's pointer input, by window events and
// frames: a region's handler, a release on another region, colour 0 left to the object below, a map
// stretched to its object, double clicks 0.3 s and 0.6 s apart, an item dropped on a region, and a
// handler that destroys its own map before it fails. Then its whole-number reads of points and sizes
// beyond int's range.

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <tarvo/window.h>
#include <tarvoui/tarvoui.h>
#include <vorn/objects/ActionMapObject.h>
#include <vorn/testing/actionmaptesting.h>
#include <vorn/testing/scenetesting.h>
#include <vorn/ui/UI.h>
#include <yktypes/path.h>

using namespace vorn;

namespace {

using vorn::testing::AmpFile;
using vorn::testing::filledRegion;
using vorn::testing::mouse;
using Trace = std::vector<std::string>;

// The chapter "pointer": its scene "room", and the map "two" of 100 x 100 written here, with a red
// square (0,0)-(39,39) and a green one (60,0)-(99,39); the rest of the map is colour 0.
class ActionMapPointerTest : public vorn::testing::SceneTest {
protected:
    void SetUp() override
    {
        const std::string folder = vorn::testing::fixturePath("game") + "/data/chapters/pointer/action_maps";
        yktypes::Dir::create(folder);
        AmpFile map;
        map.width = 100;
        map.height = 100;
        map.regions = {filledRegion(0xFF0000, 0, 0, 39, 39), filledRegion(0x00FF00, 60, 0, 99, 39)};
        map.write(folder + "/two.amp");
        SceneTest::SetUp();
        switchTo("pointer.room");
        // A blue object without map under the map that takes what the map leaves, then the map
        // stretched to twice its size.
        auto* below = static_cast<ActionMapObject*>(ActionMapObject::create("below", vtypes::Rectangle(0, 0, 800, 600)));
        attachToActiveScene(below);
        below->setProperty("color", "0000FF");
        below->setProperty("shape", "rect");
        run("_0000FF = {function() table.insert(trace, 'below') end} "
            "amp = scene.ActionMap('two', {w = 200, h = 200}) "
            "_FF0000 = {function() table.insert(trace, 'red') end} "
            "_00FF00 = {function() table.insert(trace, 'green') end}");
        map_ = dynamic_cast<ActionMapObject*>(LuaInterface::findObject(luaState(), lua("amp.__name")));
        ASSERT_NE(map_, nullptr);
        clearTrace();
    }
    void run(const std::string& code) { LuaInterface::execute(luaState(), code, "", ""); }

    // Unlike the fixture's release, the pointer moves there first and a frame follows.
    void release(float x, float y)
    {
        mouse(tarvo::MouseEvent::Move, x, y, 0);
        mouse(tarvo::MouseEvent::Up, x, y, 1);
        frames(1);  // the queued action runs
    }
    void click(float x, float y)
    {
        press(x, y);
        release(x, y);
    }

    ActionMapObject* map_ = nullptr;
};

TEST_F(ActionMapPointerTest, ClicksRunTheRegionsHandlerAndColourZeroFallsToTheObjectBelow)
{
    EXPECT_EQ(map_->getProperty("raw_color:150,20"), "00FF00FF");
    click(20, 20);
    // Window x 150 is map x 75 on the stretched map: the green square.
    click(150, 20);
    // Map (50, 10) lies between the squares: the object below gets the click.
    click(100, 20);
    // Below the map object altogether.
    click(300, 300);
    EXPECT_EQ(trace(), (Trace{"red", "green", "below", "below"}));
}

// A point read far beyond the map, on the stretched map, is outside every region.
TEST_F(ActionMapPointerTest, APointBeyondIntsRangeReadsNoRegion)
{
    for (const char* point : {"1e10,20", "20,1e10", "-1e10,20", "20,-3e9", "inf,20", "20,-inf"})
        EXPECT_EQ(map_->getProperty(ystr("raw_color:") + point), "00000000") << point;
}

TEST_F(ActionMapPointerTest, APressOnOneRegionReleasedOnAnotherRunsNothingAndIsTaken)
{
    press(20, 20);
    release(150, 20);
    press(20, 20);
    release(100, 20);  // on colour 0 of the map: still the map's release
    EXPECT_EQ(trace(), Trace{});
    click(20, 20);
    EXPECT_EQ(trace(), Trace{"red"});
}

TEST_F(ActionMapPointerTest, ClicksThreeTenthsOfASecondApartAreADoubleClickAndSixTenthsTwoClicks)
{
    static int doubleClicks = 0;
    doubleClicks = 0;
    map_->registerEvent("DoubleClick_FF0000", new tarvoui::CallbackEvent([](tarvoui::EventInfo*) { ++doubleClicks; }));
    click(20, 20);
    frames(36);  // 0.6 s
    click(20, 20);
    EXPECT_EQ(doubleClicks, 0);
    frames(16);  // with the click's own frames, 0.3 s
    click(20, 20);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(trace(), (Trace{"red", "red"}));
}

TEST_F(ActionMapPointerTest, AnItemDroppedOnARegionAsksItsHandlerOrFails)
{
    run("_FF0000 = {function() table.insert(trace, 'used') return true end, allow_items = 1} "
        "ui.OnUseItemFail = function(item) table.insert(trace, 'fail ' .. item) end");
    ui()->setSelectedItem("it's key");
    click(20, 20);
    EXPECT_EQ(ui()->getSelectedItem(), "it's key");
    frames(40);
    click(150, 20);  // green takes no items
    EXPECT_EQ(ui()->getSelectedItem(), "");
    EXPECT_EQ(trace(), (Trace{"used", "fail it's key"}));
}

TEST_F(ActionMapPointerTest, AColourWithoutAHandlerRunsNothingInAGameWhoseGlobalsRaiseOnUnknownNames)
{
    // The strict-globals idiom: reading a global nobody defined raises.
    run("_00FF00 = nil setmetatable(_G, {__index = function(t, k) error('undefined global ' .. tostring(k), 2) end})");
    click(150, 20);
    ui()->setSelectedItem("key");
    frames(40);
    click(150, 20);  // without ui.OnUseItemFail
    EXPECT_EQ(ui()->getSelectedItem(), "");
    frames(40);
    click(20, 20);
    EXPECT_FALSE(ui()->isErrorShown());
    EXPECT_EQ(trace(), Trace{"red"});
}

// A handler that destroys the map it was clicked on and then fails: the error names the failing call
// (and, for a map with a namespace of its own, the namespace), the map is gone, and the game goes on.
TEST_F(ActionMapPointerTest, AHandlerThatDestroysItsMapThenRaisesIsReportedAndTheGameGoesOn)
{
    for (const std::string environment : {"", "mapenv"}) {
        SCOPED_TRACE("environment '" + environment + "'");
        if (!environment.empty())
            run(environment + " = setmetatable({}, {__index = _G})");
        auto* map = static_cast<ActionMapObject*>(ActionMapObject::create("doomed", vtypes::Rectangle(400, 400, 100, 100)));
        attachToActiveScene(map);
        map->setProperty("color", "FFFF00");
        map->setProperty("shape", "rect");
        map->setProperty("environment", environment);
        const std::string fullName = map->getFullName();
        run((environment.empty() ? "" : environment + ".") +
            "_FFFF00 = {function() table.insert(trace, 'doomed') object.destroy('" + fullName +
            "') error('the map is gone') end}");
        const size_t before = log.lines().size();
        click(450, 450);
        EXPECT_EQ(trace(), Trace{"doomed"});
        EXPECT_EQ(lua("object.exists('" + fullName + "')"), "false");
        ASSERT_TRUE(ui()->isErrorShown());
        std::vector<std::string> errors;
        const auto lines = log.lines();
        for (size_t i = before; i < lines.size(); ++i)
            if (lines[i].message.rfind("Scripting Error: ", 0) == 0)
                errors.push_back(lines[i].message);
        ASSERT_EQ(errors.size(), 1u);
        if (!environment.empty())
            EXPECT_EQ(errors[0].rfind("Scripting Error: Error while executing ActionMap action in namespace 'mapenv':", 0),
                      0u)
                << errors[0];
        EXPECT_NE(errors[0].find("the map is gone"), std::string::npos) << errors[0];
        ui()->onErrorContinueClicked(nullptr);
        clearTrace();
        frames(40);
        click(20, 20);
        EXPECT_EQ(trace(), Trace{"red"}) << "the game goes on";
        clearTrace();
    }
}

// Without a map, the centre and the size read as whole numbers toward zero, and beyond int's range as
// its nearer end, as a map's regions and every Int property give them.
TEST(ActionMapObjectWithoutAMap, ReadsItsCentreAndSizeWithinIntsRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;  // the centre's x and the width; its negative is the centre's y and the height
        const char* center;
        const char* colorRect;
    } cases[] = {
        {10.7f, "10,-10", "0,0,10,-10"},
        {2147483647.0f, "2147483647,-2147483648", "0,0,2147483647,-2147483648"},
        {1e10f, "2147483647,-2147483648", "0,0,2147483647,-2147483648"},
        {-1e10f, "-2147483648,2147483647", "0,0,-2147483648,2147483647"},
        {inf, "2147483647,-2147483648", "0,0,2147483647,-2147483648"},
        {-inf, "-2147483648,2147483647", "0,0,-2147483648,2147483647"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<tarvoui::Object> object(
            ActionMapObject::create("plain", vtypes::Rectangle(0.0f, 0.0f, c.value, -c.value)));
        object->setCenter(c.value, -c.value);
        EXPECT_EQ(object->getProperty("center:FF0000"), c.center) << c.value;
        EXPECT_EQ(object->getProperty("color_rect"), c.colorRect) << c.value;
    }
}

} // namespace
