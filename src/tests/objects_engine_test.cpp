// The engine's simple object classes: pausing, dragging, the delayed call and the destructors, their
// properties and the type table start-up registers.

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tarvoui/tarvoui.h>
#include <vorn/Chapter.h>
#include <vorn/EngineObjects.h>
#include <vorn/Vars.h>
#include <vorn/testing/objecttesting.h>

namespace {

using tarvoui::testing::recordTo;

// A plain dataset (not a chapter) with an interface root of 800 x 600.
class ObjectsTest : public vorn::testing::ObjectsTestBase {
protected:
    ObjectsTest() : ObjectsTestBase("objects") {}
    void SetUp() override
    {
        ObjectsTestBase::SetUp();
        root = new tarvoui::Container("root", vtypes::Rectangle(0, 0, 800, 600));
        dataset->registerObjects(root);
        theUI.root = root;
    }

    // Attaches before registering, so the object already has its place in the tree when the
    // dataset takes it. A null parent leaves it registered but parentless, which the
    // lone-container case relies on. The concrete type comes back, so callers need no cast.
    template <class T>
    T* add(T* object, tarvoui::Object* parent)
    {
        if (parent)
            parent->attachChild(object);
        dataset->registerObjects(object);
        return object;
    }
    tarvoui::Object* plain(const char* name, float x, float y, float w, float h, tarvoui::Object* parent)
    {
        // The position is relative to the parent: a child at (0, 0) of a container at (100, 100)
        // is hit at (110, 110), not at (10, 10).
        return add(new tarvoui::Object(name, vtypes::Rectangle(x, y, w, h)), parent);
    }
    // A frame of the pointer: where it is, whether button 1 is held, then the container's update.
    void pointer(DraggableContainer* drag, float x, float y, bool held)
    {
        // Cursor and button are set before the update, because the container reads the pointer
        // state there. Only this container is updated, with a step of zero, so no time passes for
        // anything else. A drag takes several calls: a press, held moves, then a release.
        tarvoui::setCursorPosition(vtypes::Vector2(x, y));
        theUI.leftPointerPressed = held;
        drag->update(0.0f);
    }
    // Looks the name up in the dataset, so the answer turns false once the object is destroyed
    // there, not when its destruction is merely queued.
    bool exists(const char* name) { return dataset->tryGetObject(name) != nullptr; }

    tarvoui::Container* root = nullptr;
    // Filled by event handlers in the order they run. Queued events reach it only through
    // processEvents(), so a case that expects entries calls that first.
    std::vector<std::string> log;
};

// ---- the edge cases, one table ----

struct EdgeCase {
    const char* name;
    // Takes the base fixture, because ObjectEdgeCases needs this struct as its parameter type and
    // so can only be defined after it. The rows get the derived type back through fixture().
    std::function<void(ObjectsTest&)> run;
};

// Runs one table row per test. The rows' lambdas are not members and could not reach the protected
// helpers of ObjectsTest. GoogleTest builds a new fixture for each row, so log starts empty every
// time.
class ObjectEdgeCases : public ObjectsTest, public ::testing::WithParamInterface<EdgeCase> {
public:
    // Made public for the table's cases.
    using ObjectsTest::add;
    using ObjectsTest::dataset;
    using ObjectsTest::exists;
    using ObjectsTest::log;
    using ObjectsTest::plain;
    using ObjectsTest::pointer;
    using ObjectsTest::root;
    using ObjectsTest::theUI;
};

// The unchecked cast holds because the rows are run only from the TEST_P body, which passes an
// ObjectEdgeCases. Calling a row with a plain ObjectsTest would be undefined behaviour.
ObjectEdgeCases* fixture(ObjectsTest& test)
{
    return static_cast<ObjectEdgeCases*>(&test);
}

// A draggable container at (100, 100) of 200 x 200 under the root, with one 50 x 50 handle at its top left.
DraggableContainer* dragWithHandle(ObjectEdgeCases& t, tarvoui::Object** handle = nullptr)
{
    // On screen the container spans 100 to 300 on both axes and the handle 100 to 150. A press at
    // (110, 110) therefore meets the handle, while one at (250, 250) meets only the container's
    // empty area.
    auto* drag = t.add(new DraggableContainer("drag", vtypes::Rectangle(100, 100, 200, 200)), t.root);
    tarvoui::Object* h = t.plain("handle", 0, 0, 50, 50, drag);
    if (handle)
        *handle = h;
    // Having an UpdatePosition handler changes the behaviour: the container then only proposes
    // positions. Cases that want it to move by itself unregister that handler first.
    for (const char* event : {"BeginDrag", "UpdatePosition", "EndDrag"})
        drag->registerEvent(event, recordTo(t.log, event));
    return drag;
}

// Each row's name becomes part of a GoogleTest name, so it must be unique and made of letters,
// digits and underscores only.
const EdgeCase kEdgeCases[] = {
    {"PausedObjectHoldsItsAnimationAndResumesWhereItStopped",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         auto* pausable = t.add(new PausableObject("pausable", vtypes::Rectangle(0, 0, 10, 10)), t.root);
         tarvoui::Object* child = t.plain("child", 0, 0, 10, 10, pausable);
         // Moving from 0 to 100 in one second gives 50 after half a second. The paused half second
         // adds nothing, and a further quarter gives 75. Had the paused time counted, 1.25 seconds
         // would have passed and the child would stand at 100.
         child->moveX(100.0f, 1.0f);
         pausable->update(0.5f);
         EXPECT_NEAR(child->getX(), 50.0f, 0.01f);
         session.paused = true;
         pausable->update(0.5f);
         EXPECT_NEAR(child->getX(), 50.0f, 0.01f);
         session.paused = false;
         pausable->update(0.25f);
         EXPECT_NEAR(child->getX(), 75.0f, 0.01f);
     }},
    {"DragNeedsAVisibleOpaqueHitTestableChildUnderThePointer",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         tarvoui::Object* handle = nullptr;
         DraggableContainer* drag = dragWithHandle(t, &handle);
         for (auto hide : std::vector<std::function<void(bool)>>{
                  [&](bool on) { handle->setVisible(!on); }, [&](bool on) { handle->setAlpha(on ? 0 : 255); },
                  [&](bool on) { handle->hitTest = on ? tarvoui::Object::HIT_TEST_DISABLED : 0; }}) {
             hide(true);
             t.pointer(drag, 110, 110, true);
             // The release puts the button back up, so the next way of hiding the handle is tried
             // with a new press and not with a button still held.
             t.pointer(drag, 110, 110, false);
             hide(false);
         }
         // The container's empty area is no grip either.
         t.pointer(drag, 250, 250, true);
         t.pointer(drag, 260, 260, true);
         t.pointer(drag, 260, 260, false);
         EXPECT_TRUE(t.log.empty());
         EXPECT_EQ(drag->getPosition(), vtypes::Vector2(100, 100));
     }},
    {"APressOnAnObjectAboveTheContainerStartsNoDrag",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         DraggableContainer* drag = dragWithHandle(t);
         // The cover spans 100 to 130 on screen, so the press at (110, 110) lies on both the cover
         // and the handle, and only the stacking order decides which one gets it.
         tarvoui::Object* cover = t.plain("cover", 100, 100, 30, 30, t.root);
         cover->setZOrder(1);
         // The new z order is applied to the root's child list before the press, so that the cover
         // really lies on top when the pointer is tested.
         t.root->sortChildren();
         t.pointer(drag, 110, 110, true);
         EXPECT_FALSE(drag->isDragging());
     }},
    {"AContainerWithoutParentDoesNotDrag",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         auto* drag = t.add(new DraggableContainer("lone", vtypes::Rectangle(0, 0, 100, 100)), nullptr);
         // The grip fills the whole container, so the press does land on a usable child and the
         // missing parent is the only thing left to prevent the drag.
         t.plain("grip", 0, 0, 100, 100, drag);
         drag->registerEvent("BeginDrag", recordTo(t.log, "BeginDrag"));
         t.pointer(drag, 10, 10, true);
         t.pointer(drag, 40, 40, true);
         EXPECT_FALSE(drag->isDragging());
         EXPECT_EQ(drag->getPosition(), vtypes::Vector2(0, 0));
         // Runs whatever is queued before the log is read; otherwise a wrongly sent BeginDrag
         // would still be waiting and go unnoticed.
         t.dataset->processEvents();
         EXPECT_TRUE(t.log.empty());
     }},
    {"WithoutHandlerTheContainerFollowsThePointer",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         DraggableContainer* drag = dragWithHandle(t);
         drag->unregisterEvent("UpdatePosition");
         // The press is 10 right of and 20 below the container's corner, and the drag keeps that
         // offset. The pointer at (150, 130) gives (140, 110), and at (700, 500) it gives (690,
         // 480).
         t.pointer(drag, 110, 120, true);
         t.pointer(drag, 150, 130, true);
         EXPECT_EQ(drag->getPosition(), vtypes::Vector2(140, 110));
         // Outside the container the drag goes on.
         t.pointer(drag, 700, 500, true);
         EXPECT_EQ(drag->getPosition(), vtypes::Vector2(690, 480));
         t.pointer(drag, 700, 500, false);
         t.dataset->processEvents();
         EXPECT_EQ(t.log, (std::vector<std::string>{"BeginDrag", "EndDrag"}));
     }},
    {"WithAnUpdatePositionHandlerTheContainerOnlyProposes",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         DraggableContainer* drag = dragWithHandle(t);
         t.pointer(drag, 110, 120, true);
         // The half pixel shows that the proposal is not rounded: 150.5 - 10 = 140.5, which reads
         // back as text with six decimals. The container itself stays at (100, 100), since the
         // handler decides what to do with new_x and new_y.
         t.pointer(drag, 150.5f, 130, true);
         EXPECT_EQ(drag->getPosition(), vtypes::Vector2(100, 100));
         EXPECT_EQ(drag->getProperty("new_x"), "140.500000");
         EXPECT_EQ(drag->getProperty("new_y"), "110.000000");
         t.dataset->processEvents();
         EXPECT_EQ(t.log, (std::vector<std::string>{"BeginDrag", "UpdatePosition"}));
     }},
    {"APointerThatDoesNotMoveProposesNothing",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         DraggableContainer* drag = dragWithHandle(t);
         t.pointer(drag, 110, 120, true);
         t.pointer(drag, 110, 120, true);
         t.pointer(drag, 110, 120, true);
         t.dataset->processEvents();
         EXPECT_EQ(t.log, (std::vector<std::string>{"BeginDrag"}));
         // Still the initial value: had the resting pointer been proposed, new_x would read 100.
         EXPECT_EQ(drag->getProperty("new_x"), "0.000000");
     }},
    {"LockPauseOrDraggableOffEndTheDrag",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         DraggableContainer* drag = dragWithHandle(t);
         // Each entry switches one reason to stop on and off again. The lock and the pause are
         // global session state, so they must be cleared before the next round.
         for (auto stop : std::vector<std::function<void(bool)>>{
                  [](bool on) { session.sceneLocked = on; }, [](bool on) { session.paused = on; },
                  [drag](bool on) { drag->setProperty("draggable", on ? "0" : "1"); }}) {
             t.pointer(drag, 110, 110, true);
             EXPECT_TRUE(drag->isDragging());
             stop(true);
             // The button is still held and the pointer has not moved, so only the stop condition
             // can end the drag in this update.
             t.pointer(drag, 110, 110, true);
             EXPECT_FALSE(drag->isDragging());
             stop(false);
             // The stop is lifted and then the button released, so the next round starts with a
             // new press. The drag is already over, so this release adds no second EndDrag.
             t.pointer(drag, 110, 110, false);
         }
         t.dataset->processEvents();
         EXPECT_EQ(t.log, (std::vector<std::string>{"BeginDrag", "EndDrag", "BeginDrag", "EndDrag", "BeginDrag",
                                                    "EndDrag"}));
     }},
    {"PropertiesReadAsTextAndTheContainerKeepsItsClassName",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         DraggableContainer* drag = dragWithHandle(t);
         // The container reports the class name "Container" although it is created under the type
         // name "DraggableContainer"; the type table test expects the same pair.
         EXPECT_EQ(drag->getClassName(), "Container");
         EXPECT_EQ(drag->getProperty("draggable"), "1");
         // Boolean text is read without regard to case and comes back as "0" or "1", not as it was
         // written.
         EXPECT_TRUE(drag->setProperty("draggable", "FALSE"));
         EXPECT_EQ(drag->getProperty("draggable"), "0");
         auto* call = t.add(new DelayedCall("call", vtypes::Rectangle(0, 0, 0, 0)), t.root);
         EXPECT_TRUE(call->setProperty("delay", "0.5"));
         EXPECT_EQ(call->getProperty("delay"), "0.500000");
         // Text that is no number is accepted and sets the delay to zero; it neither fails nor
         // keeps the earlier 0.5. Only an unknown property name makes setProperty return false.
         EXPECT_TRUE(call->setProperty("delay", "soon"));
         EXPECT_EQ(call->getProperty("delay"), "0.000000");
         EXPECT_EQ(call->getProperty("unknown"), "");
         EXPECT_FALSE(call->setProperty("unknown", "1"));
         auto* sceneSwitch = t.add(new SceneSwitchDestructor("switch", vtypes::Rectangle(0, 0, 0, 0)), t.root);
         EXPECT_TRUE(sceneSwitch->setProperty("chapter", "ch1"));
         EXPECT_EQ(sceneSwitch->getProperty("chapter"), "ch1");
     }},
    {"DelayedCallFiresInTheThirdQuarterSecondAndThenGoes",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         auto* call = t.add(new DelayedCall("call", vtypes::Rectangle(0, 0, 0, 0)), t.root);
         // The handler looks the call up while it runs, so the log tells whether the callback came
         // before the call's own destruction.
         call->registerEvent("callback", new tarvoui::testing::FunctionEvent([&t](tarvoui::EventInfo*) {
             t.log.push_back(t.exists("call") ? "callback, call alive" : "callback, call gone");
         }));
         call->setDelay(0.5f);
         // The delay goes 0.5, 0.25, 0 over the first two frames. Reaching zero queues nothing
         // yet; the third step fires. Both numbers are exact in binary, so no rounding error
         // shifts the frame.
         for (int frame = 1; frame <= 3; ++frame) {
             call->update(0.25f);
             if (frame == 2) {
                 EXPECT_EQ(call->getProperty("delay"), "0.000000");
             }
             if (frame < 3) {
                 EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 0u);
             }
         }
         // One entry is the callback and the other the call's own destruction, queued in that
         // order so that the handler still finds the call.
         EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 2u);
         t.dataset->processEvents();
         EXPECT_EQ(t.log, (std::vector<std::string>{"callback, call alive"}));
         EXPECT_FALSE(t.exists("call"));
     }},
    {"ObjectDestructorNeverFiresOnZeroSteps",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         auto* pausable = t.add(new PausableObject("pausable", vtypes::Rectangle(0, 0, 10, 10)), t.root);
         t.add(new ObjectDestructor("destructor", vtypes::Rectangle(0, 0, 0, 0)), pausable);
         // The destructor's delay starts at zero, so any step with time in it would fire. The
         // paused parent lets no time through to its children, and ten frames must therefore leave
         // both objects in place.
         session.paused = true;
         for (int frame = 0; frame < 10; ++frame)
             t.root->update(0.1f);
         t.dataset->processEvents();
         EXPECT_TRUE(t.exists("pausable"));
         // The first positive step destroys the parent, and the destructor with it.
         session.paused = false;
         t.root->update(0.1f);
         // The update only queues the destruction; the objects go when processEvents() runs, not
         // in the middle of the tree's update.
         EXPECT_TRUE(t.exists("pausable"));
         t.dataset->processEvents();
         EXPECT_FALSE(t.exists("pausable"));
         EXPECT_FALSE(t.exists("destructor"));
     }},
    {"DestroyingAFiredDelayedCallDropsBothQueuedEntries",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         auto* call = t.add(new DelayedCall("call", vtypes::Rectangle(0, 0, 0, 0)), t.root);
         call->registerEvent("callback", recordTo(t.log, "callback"));
         // No delay was set, so the first step with time in it fires at once and queues the
         // callback and the call's destruction.
         call->update(0.1f);
         EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 2u);
         // Destroying the call must take its queued entries along, or processEvents() would run
         // them for an object that no longer exists.
         t.dataset->destroyObjects(call);
         EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 0u);
         t.dataset->processEvents();
         EXPECT_TRUE(t.log.empty());
     }},
    {"SceneSwitchDestructorRemovesItsParentAtTheNextEventStep",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         tarvoui::Object* holder = t.plain("holder", 0, 0, 10, 10, t.root);
         t.add(new SceneSwitchDestructor("switch", vtypes::Rectangle(0, 0, 0, 0)), holder);
         // A different scene event must leave the parent alone; only SceneChanging triggers the
         // removal.
         tarvoui::notifyEvent("SceneLoaded");
         t.dataset->processEvents();
         EXPECT_TRUE(t.exists("holder"));
         // Twice before the step: the second replaces the first, the parent goes once.
         tarvoui::notifyEvent("SceneChanging");
         tarvoui::notifyEvent("SceneChanging");
         EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 1u);
         t.dataset->processEvents();
         EXPECT_FALSE(t.exists("holder"));
         EXPECT_FALSE(t.exists("switch"));
     }},
    {"ADestructorDestroyedDuringAnUpdatePassTakesItsEntryAlong",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         tarvoui::Object* holder = t.plain("holder", 0, 0, 10, 10, t.root);
         auto* destructor = t.add(new ObjectDestructor("destructor", vtypes::Rectangle(0, 0, 0, 0)), holder);
         destructor->update(0.1f);
         EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 1u);
         {
             // Deleted only when the pass ends, by then without a dataset.
             tarvoui::BaseObject::Pass pass;
             t.dataset->destroyObjects(destructor);
         }
         EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 0u);
         t.dataset->processEvents();
         // The holder survives because the entry that would have destroyed it went away with the
         // destructor.
         EXPECT_TRUE(t.exists("holder"));
     }},
};

TEST_P(ObjectEdgeCases, Holds)
{
    GetParam().run(*this);
}

// Names each test after its row instead of its index, so a failure or a filter points straight to
// the case.
INSTANTIATE_TEST_SUITE_P(SimpleObjects, ObjectEdgeCases, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// ---- the type table and the chapter of an object ----

TEST_F(ObjectsTest, TheTypeTableMakesEachClassInStartUpOrder)
{
    // Pairs of the type name in the table and the class name the made object reports. They differ
    // only for DraggableContainer. The comparison goes index by index, so the order counts as
    // well.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"PausableObject", "PausableObject"},   {"LineObject", "LineObject"},
        {"LoopSound", "LoopSound"},             {"DraggableContainer", "Container"},
        {"HiddenObject", "HiddenObject"},       {"ItemReceiver", "ItemReceiver"},
        {"InventoryPane", "InventoryPane"},     {"ActionMap", "ActionMap"},
        {"DelayedCall", "DelayedCall"},         {"ObjectDestructor", "ObjectDestructor"},
        {"SceneSwitchDestructor", "SceneSwitchDestructor"},
    };
    // An assertion that ends the test, because the loop below indexes the table by the size of the
    // expected list and would run past the end of a shorter one.
    ASSERT_EQ(std::size(engineObjectTypes), expected.size());
    // The inventory pane follows the state variable "items".
    globalVariables = VariableDictionary();
    VariableDictionary::createVariable("items", "", true);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(engineObjectTypes[i].name, expected[i].first);
        // The factory's object is neither attached nor registered, so the test owns it and deletes
        // it itself.
        tarvoui::Object* object = engineObjectTypes[i].factory("made", vtypes::Rectangle(1, 2, 3, 4));
        EXPECT_EQ(object->getClassName(), expected[i].second) << expected[i].first;
        EXPECT_EQ(object->getRect(), vtypes::Rectangle(1, 2, 3, 4));
        delete object;
    }
    // Clears the variables again so that "items" does not stay behind for later tests.
    globalVariables = VariableDictionary();
    tarvoui::Object* viewport = VornViewportObject::create("vorn", vtypes::Rectangle(0, 0, 8, 6));
    EXPECT_EQ(viewport->getClassName(), "VornViewportObject");
    EXPECT_NE(dynamic_cast<PausableObject*>(viewport), nullptr);
    delete viewport;
}

TEST_F(ObjectsTest, PropertyListsAppendTheirOwnEntriesToTheObjectList)
{
    using tarvoui::PropertyDescription;
    const tarvoui::PropertyDescriptions base = tarvoui::Object::propertyDescriptions();
    // Skips as many entries as the plain object's list has and returns the rest. A class that put
    // its own properties first would fail here. The type is turned into an int to compare with the
    // expected pairs.
    auto own = [&base](const tarvoui::PropertyDescriptions& list) {
        std::vector<std::pair<std::string, int>> tail;
        for (std::size_t i = base.size(); i < list.size(); ++i)
            tail.emplace_back(list[i].name, int(list[i].type));
        return tail;
    };
    using Own = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(own(DraggableContainer::propertyDescriptions()),
              (Own{{"draggable", PropertyDescription::Bool},
                   {"new_x", PropertyDescription::Float},
                   {"new_y", PropertyDescription::Float}}));
    EXPECT_EQ(own(DelayedCall::propertyDescriptions()), (Own{{"delay", PropertyDescription::Float}}));
    EXPECT_EQ(own(ObjectDestructor::propertyDescriptions()), (Own{{"delay", PropertyDescription::Float}}));
    EXPECT_EQ(own(SceneSwitchDestructor::propertyDescriptions()), (Own{{"chapter", PropertyDescription::String}}));
}

TEST_F(ObjectsTest, AnObjectsChapterIsItsDatasetOnlyWhenThatIsAChapter)
{
    // Registered in the fixture's dataset, which is no chapter, so the result is null even though
    // the object has a dataset.
    tarvoui::Object* loose = plain("loose", 0, 0, 1, 1, nullptr);
    EXPECT_EQ(getObjectChapter(loose), nullptr);
    EXPECT_EQ(getObjectChapter(nullptr), nullptr);
    tarvoui::Object unregistered("unregistered", vtypes::Rectangle(0, 0, 1, 1));
    EXPECT_EQ(getObjectChapter(&unregistered), nullptr);

    Chapter chapter("data/chapters/chx/chx.datadef");
    auto* object = new tarvoui::Object("inside", vtypes::Rectangle(0, 0, 1, 1));
    chapter.registerObjects(object);
    EXPECT_EQ(getObjectChapter(object), &chapter);
    // The object is released through the chapter it was registered in, while that chapter still
    // exists.
    chapter.destroyObjects(object);
}

TEST_F(ObjectsTest, AFailedDestructionLeavesTheRestOfTheQueueRunning)
{
    tarvoui::Object stranger("stranger", vtypes::Rectangle(0, 0, 1, 1));
    // Claims the dataset without being registered there: destroying it fails.
    stranger.dataset = dataset;
    // Lives on the stack and is queued by address, so it must outlast the processEvents() call
    // below.
    ObjectDestructorEvent event;
    dataset->queueCallback(&event, tarvoui::EventInfo(&stranger));
    root->registerEvent("after", recordTo(log, "after"));
    // Queued behind the failing destruction, so "after" reaches the log only if the queue goes on
    // past the failure.
    root->triggerEvent("after", nullptr);
    EXPECT_NO_THROW(dataset->processEvents());
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
    // Withdraws the false claim before the stranger leaves scope, so its destructor does not see a
    // dataset that never held it.
    stranger.dataset = nullptr;
}

} // namespace
