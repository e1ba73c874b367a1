// The engine's simple object classes: pausing, dragging, the delayed call and the destructors, their
// properties and the type table start-up registers.

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qoz/directsound.h>
#include <qoz/sound.h>
#include <qoz/testing/fakedevice.h>
#include <tarvoui/tarvoui.h>
#include <tarvovideo/videotimer.h>
#include <videoplayer/TheoraTimer.h>
#include <videoplayer/TheoraVideoClip.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Vars.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/testing/fixturefile.h>
#include <vorn/testing/luatesting.h>
#include <vorn/testing/mediatesting.h>
#include <vorn/testing/objecttesting.h>
#include <vorn/ui/UI.h>

using namespace vorn;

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

    // The parent is set before registration. With a null parent the object is still registered in
    // the dataset, so it can be found by name although it hangs nowhere in the tree. The pointer
    // comes back with its own type, so a case can create, attach and keep an object in one
    // expression.
    template <class T>
    T* add(T* object, tarvoui::Object* parent)
    {
        if (parent)
            parent->attachChild(object);
        dataset->registerObjects(object);
        return object;
    }
    // The position is relative to the parent: a handle at (0, 0) in a container at (100, 100) is
    // hit by the pointer at (110, 110).
    tarvoui::Object* plain(const char* name, float x, float y, float w, float h, tarvoui::Object* parent)
    {
        return add(new tarvoui::Object(name, vtypes::Rectangle(x, y, w, h)), parent);
    }
    // A frame of the pointer: where it is, whether button 1 is held, then the container's update.
    void pointer(DraggableContainer* drag, float x, float y, bool held)
    {
        // Pointer and button are set first because the update reads them. The step is 0, so a drag
        // advances by calls and not by time: a press, a move and a release are successive calls
        // with true, true and false.
        tarvoui::setCursorPosition(vtypes::Vector2(x, y));
        theUI.leftPointerPressed = held;
        drag->update(0.0f);
    }
    // Asks by name, so a case can call it after the object was deleted without touching a pointer
    // that no longer points to anything.
    bool exists(const char* name) { return dataset->tryGetObject(name) != nullptr; }

    tarvoui::Container* root = nullptr;
    // The recording handlers write here when the dataset works off its queue, so a case calls
    // processEvents before it compares the log with the expected names.
    std::vector<std::string> log;
};

// ---- the edge cases, one table ----

struct EdgeCase {
    const char* name;
    // Takes the base fixture because ObjectEdgeCases, which has this struct as its parameter type,
    // can only be declared after it. The cases cast back with fixture().
    std::function<void(ObjectsTest&)> run;
};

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

// The downcast is valid because the cases are run from the TEST_P below, which passes itself and
// derives from ObjectEdgeCases. Calling a case from a plain TEST_F of ObjectsTest would be
// undefined behaviour.
ObjectEdgeCases* fixture(ObjectsTest& test)
{
    return static_cast<ObjectEdgeCases*>(&test);
}

// A draggable container at (100, 100) of 200 x 200 under the root, with one 50 x 50 handle at its top left.
DraggableContainer* dragWithHandle(ObjectEdgeCases& t, tarvoui::Object** handle = nullptr)
{
    auto* drag = t.add(new DraggableContainer("drag", vtypes::Rectangle(100, 100, 200, 200)), t.root);
    tarvoui::Object* h = t.plain("handle", 0, 0, 50, 50, drag);
    if (handle)
        *handle = h;
    // Each event logs its own name, so the log reads as the order of events. The UpdatePosition
    // handler also changes what the container does: while one is registered the container does not
    // move itself, so a case that wants movement has to unregister it.
    for (const char* event : {"BeginDrag", "UpdatePosition", "EndDrag"})
        drag->registerEvent(event, recordTo(t.log, event));
    return drag;
}

// Each entry runs as a test of its own with a newly built fixture, so no objects or log lines
// carry over from one entry to the next.
const EdgeCase kEdgeCases[] = {
    {"PausedObjectHoldsItsAnimationAndResumesWhereItStopped",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         auto* pausable = t.add(new PausableObject("pausable", vtypes::Rectangle(0, 0, 10, 10)), t.root);
         tarvoui::Object* child = t.plain("child", 0, 0, 10, 10, pausable);
         // From x = 0 the move covers 100 in one second: 0.5 s gives 50, the paused 0.5 s must add
         // nothing, and another 0.25 s gives 75. If the paused time were caught up on resuming,
         // the child would already be at the end.
         child->moveX(100.0f, 1.0f);
         pausable->update(0.5f);
         EXPECT_NEAR(child->getX(), 50.0f, 0.01f);
         session().paused = true;
         pausable->update(0.5f);
         EXPECT_NEAR(child->getX(), 50.0f, 0.01f);
         session().paused = false;
         pausable->update(0.25f);
         EXPECT_NEAR(child->getX(), 75.0f, 0.01f);
     }},
    {"DragNeedsAVisibleOpaqueHitTestableChildUnderThePointer",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         tarvoui::Object* handle = nullptr;
         DraggableContainer* drag = dragWithHandle(t, &handle);
         // Each function sets one obstacle with true and takes it back with false, so the three
         // conditions are tested one at a time. The release comes before the obstacle is lifted,
         // so no held button carries over to a handle that can be gripped again.
         for (auto hide : std::vector<std::function<void(bool)>>{
                  [&](bool on) { handle->setVisible(!on); }, [&](bool on) { handle->setAlpha(on ? 0 : 255); },
                  [&](bool on) { handle->hitTest = on ? tarvoui::Object::HIT_TEST_DISABLED : 0; }}) {
             hide(true);
             t.pointer(drag, 110, 110, true);
             t.pointer(drag, 110, 110, false);
             hide(false);
         }
         // The container's empty area is no grip either.
         t.pointer(drag, 250, 250, true);
         // The container spans 100 to 300 and its handle 100 to 150 on both axes, so 250 and 260
         // lie inside the container but off the handle.
         t.pointer(drag, 260, 260, true);
         t.pointer(drag, 260, 260, false);
         EXPECT_TRUE(t.log.empty());
         EXPECT_EQ(drag->getPosition(), vtypes::Vector2(100, 100));
     }},
    {"APressOnAnObjectAboveTheContainerStartsNoDrag",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         DraggableContainer* drag = dragWithHandle(t);
         tarvoui::Object* cover = t.plain("cover", 100, 100, 30, 30, t.root);
         // The cover spans 100 to 130, so the press at (110, 110) lies over both it and the
         // handle. The higher z-order, applied by sorting the root's children, puts the cover on
         // top.
         cover->setZOrder(1);
         t.root->sortChildren();
         t.pointer(drag, 110, 110, true);
         EXPECT_FALSE(drag->isDragging());
     }},
    {"AContainerWithoutParentDoesNotDrag",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         auto* drag = t.add(new DraggableContainer("lone", vtypes::Rectangle(0, 0, 100, 100)), nullptr);
         t.plain("grip", 0, 0, 100, 100, drag);
         drag->registerEvent("BeginDrag", recordTo(t.log, "BeginDrag"));
         t.pointer(drag, 10, 10, true);
         // The grip fills the whole container, so the missing parent is what prevents the drag.
         // With a parent and no UpdatePosition handler, these two frames would move the container
         // by 30 on both axes.
         t.pointer(drag, 40, 40, true);
         EXPECT_FALSE(drag->isDragging());
         EXPECT_EQ(drag->getPosition(), vtypes::Vector2(0, 0));
         t.dataset->processEvents();
         EXPECT_TRUE(t.log.empty());
     }},
    {"WithoutHandlerTheContainerFollowsThePointer",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         DraggableContainer* drag = dragWithHandle(t);
         drag->unregisterEvent("UpdatePosition");
         t.pointer(drag, 110, 120, true);
         t.pointer(drag, 150, 130, true);
         // The press at (110, 120) grips the container 10 right of and 20 below its corner at
         // (100, 100), and that offset is kept: (150, 130) less (10, 20) is (140, 110). Likewise
         // (700, 500) gives (690, 480) below.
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
         // The same grip offset of (10, 20) applies: 150.5 - 10 = 140.5 and 130 - 20 = 110. The
         // half pixel shows that the proposal is not rounded to whole pixels. It is left in new_x
         // and new_y, where a handler can read it and decide on the move itself.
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
         // Still the initial value. A proposal for the unmoved pointer would have written 100, the
         // container's present x.
         EXPECT_EQ(drag->getProperty("new_x"), "0.000000");
     }},
    {"LockPauseOrDraggableOffEndTheDrag",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         DraggableContainer* drag = dragWithHandle(t);
         // The first two ways to stop act through the shared session, the third through the
         // container's own property. Each one is undone within its round, so the next round starts
         // from a container that can be dragged.
         for (auto stop : std::vector<std::function<void(bool)>>{
                  [](bool on) { session().sceneLocked = on; }, [](bool on) { session().paused = on; },
                  [drag](bool on) { drag->setProperty("draggable", on ? "0" : "1"); }}) {
             t.pointer(drag, 110, 110, true);
             EXPECT_TRUE(drag->isDragging());
             stop(true);
             // The button is still held here, so it is the stop condition, seen at the next
             // update, that ends the drag and not a release.
             t.pointer(drag, 110, 110, true);
             EXPECT_FALSE(drag->isDragging());
             stop(false);
             // Lets go so that the next round begins with a fresh press. The drag has already
             // ended, so this release must not add a second EndDrag: the log below has exactly one
             // for each BeginDrag.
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
         EXPECT_EQ(drag->getClassName(), "Container");
         EXPECT_EQ(drag->getProperty("draggable"), "1");
         // The word is accepted whatever its letter case, and the value reads back in the normal
         // form "0", not as the text that was set.
         EXPECT_TRUE(drag->setProperty("draggable", "FALSE"));
         EXPECT_EQ(drag->getProperty("draggable"), "0");
         auto* call = t.add(new DelayedCall("call", vtypes::Rectangle(0, 0, 0, 0)), t.root);
         EXPECT_TRUE(call->setProperty("delay", "0.5"));
         EXPECT_EQ(call->getProperty("delay"), "0.500000");
         // Text that is not a number is still accepted and stored as 0. The result of setProperty
         // therefore does not tell whether the text could be read as a number, while an unknown
         // name gives false and reads as an empty string.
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
         // A function event instead of recordTo, because the handler has to look up at the moment
         // it runs whether the call is still registered.
         call->registerEvent("callback", new tarvoui::testing::FunctionEvent([&t](tarvoui::EventInfo*) {
             t.log.push_back(t.exists("call") ? "callback, call alive" : "callback, call gone");
         }));
         // The steps leave 0.25 and then exactly 0, since quarters have no rounding error in
         // binary. Reaching 0 does not fire yet: the queue is still empty after the second step,
         // and the third one fires.
         call->setDelay(0.5f);
         for (int frame = 1; frame <= 3; ++frame) {
             call->update(0.25f);
             if (frame == 2) {
                 EXPECT_EQ(call->getProperty("delay"), "0.000000");
             }
             if (frame < 3) {
                 EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 0u);
             }
         }
         // One entry is the callback and the other removes the call itself. The callback has to
         // come first, so that its handler still finds the object that raised it.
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
         // The destructor's delay is 0, so a single positive step would fire it. Ten updates of
         // 0.1 s under a paused parent show that the pause lets no time through to the children.
         session().paused = true;
         for (int frame = 0; frame < 10; ++frame)
             t.root->update(0.1f);
         t.dataset->processEvents();
         EXPECT_TRUE(t.exists("pausable"));
         // The first positive step destroys the parent, and the destructor with it.
         session().paused = false;
         t.root->update(0.1f);
         // The update has merely queued the destruction. The parent goes in processEvents, when
         // its own update is no longer running further up the call stack.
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
         // No delay was set, so the first positive step fires at once and queues both the callback
         // and the removal.
         call->update(0.1f);
         EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 2u);
         t.dataset->destroyObjects(call);
         // Entries left behind would refer to a deleted object when the queue is worked off, so
         // destroying the object has to take them out.
         EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 0u);
         t.dataset->processEvents();
         EXPECT_TRUE(t.log.empty());
     }},
    {"SceneSwitchDestructorRemovesItsParentAtTheNextEventStep",
     [](ObjectsTest& test) {
         auto& t = *fixture(test);
         tarvoui::Object* holder = t.plain("holder", 0, 0, 10, 10, t.root);
         t.add(new SceneSwitchDestructor("switch", vtypes::Rectangle(0, 0, 0, 0)), holder);
         // A different scene notification must queue nothing; the holder outlives the event step
         // that follows.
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
         // The entry queued here is aimed at the holder but belongs to the destructor.
         destructor->update(0.1f);
         EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 1u);
         {
             // Deleted only when the pass ends, by then without a dataset.
             tarvoui::BaseObject::Pass pass;
             t.dataset->destroyObjects(destructor);
         }
         EXPECT_EQ(t.dataset->getQueuedCallbackCount(), 0u);
         t.dataset->processEvents();
         // Had the entry outlived its destructor, processEvents would have removed the holder
         // here.
         EXPECT_TRUE(t.exists("holder"));
     }},
};

TEST_P(ObjectEdgeCases, Holds)
{
    GetParam().run(*this);
}

// The case's name becomes part of the test's name, so entries need distinct names made of letters
// and digits. Spaces or punctuation are not valid in a parameter name.
INSTANTIATE_TEST_SUITE_P(SimpleObjects, ObjectEdgeCases, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// ---- the type table and the chapter of an object ----

TEST_F(ObjectsTest, TheTypeTableMakesEachClassInStartUpOrder)
{
    // The first of each pair is the name in the type table, the second what getClassName reports.
    // They differ for DraggableContainer, which calls itself Container. The order matters too,
    // since the loop compares entry by entry.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"PausableObject", "PausableObject"},   {"LineObject", "LineObject"},
        {"LoopSound", "LoopSound"},             {"DraggableContainer", "Container"},
        {"HiddenObject", "HiddenObject"},       {"ItemReceiver", "ItemReceiver"},
        {"InventoryPane", "InventoryPane"},     {"ActionMap", "ActionMap"},
        {"DelayedCall", "DelayedCall"},         {"ObjectDestructor", "ObjectDestructor"},
        {"SceneSwitchDestructor", "SceneSwitchDestructor"},
    };
    // An assertion that ends the test, because the loop below indexes both lists with the same
    // counter and would run past the end of a shorter table.
    ASSERT_EQ(std::size(engineObjectTypes), expected.size());
    // The inventory pane follows the state variable "items".
    globalVariables() = VariableDictionary();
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
    // The variables are global, so "items" is cleared away again before other tests can see it.
    globalVariables() = VariableDictionary();
    // The viewport is not among the table's expected entries and is made through its own create
    // function. It has to be a PausableObject as well, which the cast below checks.
    tarvoui::Object* viewport = VornViewportObject::create("vorn", vtypes::Rectangle(0, 0, 8, 6));
    EXPECT_EQ(viewport->getClassName(), "VornViewportObject");
    EXPECT_NE(dynamic_cast<PausableObject*>(viewport), nullptr);
    delete viewport;
}

TEST_F(ObjectsTest, PropertyListsAppendTheirOwnEntriesToTheObjectList)
{
    using tarvoui::PropertyDescription;
    const tarvoui::PropertyDescriptions base = tarvoui::Object::propertyDescriptions();
    // Skips as many entries as the plain object list has and returns the rest as name and type. A
    // class must therefore put its own entries after the inherited ones, and in the order expected
    // below. The type is kept as an int so that the pairs compare with plain enumerators.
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
    // There are three different reasons for a null result here: a dataset that is not a chapter,
    // no object at all, and an object that belongs to no dataset.
    tarvoui::Object* loose = plain("loose", 0, 0, 1, 1, nullptr);
    EXPECT_EQ(getObjectChapter(loose), nullptr);
    EXPECT_EQ(getObjectChapter(nullptr), nullptr);
    tarvoui::Object unregistered("unregistered", vtypes::Rectangle(0, 0, 1, 1));
    EXPECT_EQ(getObjectChapter(&unregistered), nullptr);

    Chapter chapter("data/chapters/chx/chx.datadef");
    auto* object = new tarvoui::Object("inside", vtypes::Rectangle(0, 0, 1, 1));
    chapter.registerObjects(object);
    EXPECT_EQ(getObjectChapter(object), &chapter);
    // Destroyed while the chapter still exists, as the chapter is a local that goes at the end of
    // the test.
    chapter.destroyObjects(object);
}

TEST_F(ObjectsTest, AFailedDestructionLeavesTheRestOfTheQueueRunning)
{
    tarvoui::Object stranger("stranger", vtypes::Rectangle(0, 0, 1, 1));
    // Claims the dataset without being registered there: destroying it fails.
    stranger.dataset = dataset;
    // The queue is given the address of this local, so it has to live until processEvents has run.
    ObjectDestructorEvent event;
    dataset->queueCallback(&event, tarvoui::EventInfo(&stranger));
    // Queued behind the failing entry. Its name in the log proves that the failure neither leaves
    // processEvents as an exception nor stops the entries after it.
    root->registerEvent("after", recordTo(log, "after"));
    root->triggerEvent("after", nullptr);
    EXPECT_NO_THROW(dataset->processEvents());
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
    // Takes back the false claim before the local object is destructed at the end of the scope.
    stranger.dataset = nullptr;
}

} // namespace

// The engine's video object without a clip: its "speed" property and the pausable ancestor decided at
// the first pause query.

namespace {

using vorn::testing::MediaTest;

class VideoObjectTest : public MediaTest {
protected:
    VornVideoObject* video(tarvoui::Object* parent)
    {
        // The running number gives names such as video1 and video2, so that several videos in one
        // test stay distinct.
        auto* object = new VornVideoObject(ystr::format("video%d", ++count), vtypes::Rectangle(0, 0, 10, 10));
        parent->attachAndRegisterChild(object);
        return object;
    }
    int count = 0;
};

TEST_F(VideoObjectTest, SpeedIsReadAsANumberAndScaledOnlyForAVideoWithSound)
{
    VornVideoObject* object = video(scene);
    EXPECT_EQ(object->getClassName(), "VideoObject");
    EXPECT_EQ(object->getProperty("speed"), "1.000000");
    // The overlay's time warp, slow.
    getDebugUI()->timeWarp = true;
    getDebugUI()->ctrlDown = true;

    ASSERT_TRUE(object->setProperty("speed", "2.5"));
    EXPECT_EQ(object->getProperty("speed"), "2.500000");
    // No sound track: the time scale reaches the video through dt, not through its speed.
    EXPECT_FLOAT_EQ(object->getSpeed(), 2.5f);
    object->update(0.1f);
    EXPECT_FLOAT_EQ(object->getSpeed(), 2.5f);

    // Accepted like any other text, but as a speed of 0.
    ASSERT_TRUE(object->setProperty("speed", "fast"));
    EXPECT_EQ(object->getProperty("speed"), "0.000000");
    EXPECT_FLOAT_EQ(object->getSpeed(), 0.0f);
}

TEST_F(VideoObjectTest, ThePausableAncestorIsDecidedAtTheFirstQueryForGood)
{
    auto* pausable = new PausableObject("pausable", vtypes::Rectangle(0, 0, 50, 50));
    scene->attachAndRegisterChild(pausable);
    auto* holder = new tarvoui::Object("holder", vtypes::Rectangle(0, 0, 50, 50));
    pausable->attachAndRegisterChild(holder);

    // The pausable object is the grandparent here, so a look at the direct parent alone would miss
    // it.
    VornVideoObject* inside = video(holder);
    VornVideoObject* outside = video(scene);
    // The field has three states: -1 while undecided, then 1 if a pausable ancestor was found and
    // 0 if not. It is filled by the isPaused calls below, not when the video is attached.
    EXPECT_EQ(inside->pausableAncestor, -1);
    session().paused = true;
    // Without a clip a video counts as paused either way.
    EXPECT_TRUE(inside->isPaused());
    EXPECT_TRUE(outside->isPaused());
    EXPECT_EQ(inside->pausableAncestor, 1);
    EXPECT_EQ(outside->pausableAncestor, 0);

    // The two videos swap places, so a fresh search would now give the opposite answers. The kept
    // values show that the tree is not searched again, and that a video moved after its first
    // query goes by its old place.
    holder->detachChild(inside);
    scene->attachChild(inside);
    scene->detachChild(outside);
    pausable->attachChild(outside);
    inside->isPaused();
    outside->isPaused();
    EXPECT_EQ(inside->pausableAncestor, 1);
    EXPECT_EQ(outside->pausableAncestor, 0);
    session().paused = false;
}

} // namespace

// The engine's video object playing a real Theora clip with a sound track in the test game's chapter
// "media": its speed under the fast time scale, holding inside a paused PausableObject, the script's
// pause and play going on from where it held, and stop then play starting again at frame 0.

#ifndef VORN_TEST_CLIPS
#define VORN_TEST_CLIPS "."
#endif

namespace {

using tarvovideo::AudioVideoTimer;
using vorn::testing::MediaTest;
using vorn::testing::scriptOutcome;

// The tests' clock in milliseconds. The timer takes a plain function pointer, which cannot capture
// a fixture, so the count lives outside the class and SetUp puts it back to 1000 for each test.
unsigned ticks = 0;
unsigned testTicks() { return ticks; }

// A video that tells which frame it showed last.
class ClipVideo : public VornVideoObject {
public:
    using VornVideoObject::VornVideoObject;
    unsigned shownFrame() const { return prevFrameNumber; }
};

class ClipTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        ticks = 1000;
        AudioVideoTimer::tickCount = &testTicks;
        // The clip as the video and, under an audio ending, as its sound track.
        const std::string folder = vorn::testing::fixturePath("game") + "/data/chapters/media/video/";
        for (const char* name : {"mediaclip_sound.ogv", "mediaclip_sound.ogg"})
            vorn::testing::copyFixtureFile(std::string(VORN_TEST_CLIPS) + "/sound.ogv", folder + name);
    }
    void TearDown() override
    {
        endTimeWarp();
        MediaTest::TearDown();
        // The system clock returns only after the base has torn down, so whatever still runs
        // during that step keeps reading the test clock.
        AudioVideoTimer::tickCount = &AudioVideoTimer::systemTickCount;
    }

    // The overlay's time warp (Space held), slow with Ctrl.
    static void timeWarp(bool slow)
    {
        // The tests below pin the factors: 5 for fast and 0.2 for slow, so an asked speed of 2
        // becomes 10 or 0.4.
        getDebugUI()->timeWarp = true;
        getDebugUI()->ctrlDown = slow;
    }
    static void endTimeWarp()
    {
        getDebugUI()->timeWarp = false;
        getDebugUI()->ctrlDown = false;
    }

    ClipVideo* video(tarvoui::Object* parent)
    {
        auto* object = new ClipVideo("clip", vtypes::Rectangle(0, 0, 32, 24));
        parent->attachAndRegisterChild(object);
        // The names resolve in the object's dataset, the chapter.
        try {
            EXPECT_TRUE(object->setProperty("audio", "mediaclip_sound.ogg"));
            EXPECT_TRUE(object->setProperty("video", "mediaclip_sound"));
            // Played once: the decoder's restart at the end of a pass, which runs ahead of the
            // picture, holds the clip's time for a frame.
            EXPECT_TRUE(object->setProperty("loop", "0"));
        } catch (const yktypes::exception& e) {
            // Turns the exception into a readable failure. The object is returned all the same,
            // possibly without sound or picture, which is why the tests assert the player before
            // they use it.
            ADD_FAILURE() << e.getMessage();
        }
        return object;
    }
    static qoz::testing::FakeDeviceBuffer* device(qoz::Player* player)
    {
        // Gives null for a missing player or one of another kind, and the caller then skips the
        // device. The static cast after it relies on the fake sound device being the one in use.
        auto* devicePlayer = dynamic_cast<qoz::DirectSound_Player*>(player);
        return devicePlayer ? static_cast<qoz::testing::FakeDeviceBuffer*>(devicePlayer->getDeviceBuffer()) : nullptr;
    }
    // Waits until the workers have decoded the pictures due at the clip's time (or its end), as a run
    // on a fixed clock does: the bound only ends a wait for a decoder that never delivers.
    static void waitForDecoding(VornVideoObject* object)
    {
        // An object without a clip has nothing to wait for, as before its first update.
        if (TheoraVideoClip* clip = object->getClip())
            clip->waitForDueFrames(30.0f);
    }
    // A frame of dt seconds of game and wall-clock time: the sound device plays on by as much at the
    // player's pitch while the player plays, then the tree updates and draws.
    void play(VornVideoObject* object, float dt)
    {
        // Waiting first makes the frame independent of how fast the worker threads happen to run.
        // After that the order is clock, sound device, stream, tree, so the video's update sees a
        // sound position that matches the new time.
        waitForDecoding(object);
        // Adding 0.5 rounds to the nearest millisecond: 0.1 s is 100 ticks and 1/60 s is 17, where
        // cutting off would give 16.
        ticks += unsigned(dt * 1000.0f + 0.5f);
        if (qoz::Player* player = object->getPlayer()) {
            const bool playing = player->isPlaying() && !player->isPaused();
            // The class name is needed because the local variable being declared here hides the
            // method of the same name.
            const float pitch = ClipTest::pitch(object);
            qoz::Buffer* sound = player->getBuffer();
            const unsigned frameBytes = unsigned(sound->getChannels() * sound->getBitsPerSample() / 8);
            // The product is cut to whole sample frames before it is turned into bytes, so the
            // device never stops in the middle of a frame. At 8000 Hz, pitch 1 and 4 bytes a
            // frame, 0.25 s are 2000 frames or 8000 bytes.
            if (qoz::testing::FakeDeviceBuffer* buffer = device(player); buffer && playing)
                buffer->advance(unsigned(dt * pitch * float(sound->getSampleRate())) * frameBytes);
            // The stream refills its ring now rather than at the update thread's next turn.
            qoz::manager->update(dt);
        }
        frame(dt);
        scene->draw();
    }
    void plays(VornVideoObject* object, int count, float dt = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            play(object, dt);
    }
    static float clipTime(VornVideoObject* object) { return object->getClip()->getTimer()->getTime(); }
    static float pitch(VornVideoObject* object)
    {
        // The sound manager's update thread works on the players as well, so the pitch is read
        // under the manager's lock.
        yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
        return object->getPlayer()->getPitch();
    }
    std::string call(const std::string& function, VornVideoObject* object)
    {
        // The script reaches its return only if the call before it raised no error, so "done"
        // stands for a call that went through. The object is passed by its full name in single
        // quotes.
        return scriptOutcome(function + "('" + std::string(object->getFullName().c_str()) + "') return 'done'");
    }
};

TEST_F(ClipTest, UnderTheFastTimeScaleAVideoWithSoundRunsAtFiveTimesItsSpeed)
{
    ClipVideo* object = video(scene);
    // A frame of no time lets the object open its clip and sound without moving on in them.
    play(object, 0.0f);
    ASSERT_NE(object->getClip(), nullptr);
    ASSERT_NE(object->getPlayer(), nullptr) << "the clip's Vorbis track makes the video's sound";

    timeWarp(false);
    plays(object, 2);
    EXPECT_FLOAT_EQ(object->getSpeed(), 5.0f);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getSpeed(), 5.0f);
    EXPECT_FLOAT_EQ(pitch(object), 5.0f);
    // The property keeps the speed that was asked for. The factor goes into the effective speed,
    // the clip's timer and the sound's pitch.
    EXPECT_EQ(object->getProperty("speed"), "1.000000");

    // The asked speed is scaled too; the slow setting and the end of the time scale follow.
    ASSERT_TRUE(object->setProperty("speed", "2"));
    // Asked speed 2 times 5, in force as soon as the property is set, with no frame in between.
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getSpeed(), 10.0f);
    timeWarp(true);
    plays(object, 2);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getSpeed(), 0.4f);
    EXPECT_FLOAT_EQ(pitch(object), 0.4f);
    endTimeWarp();
    plays(object, 2);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(pitch(object), 2.0f);
}

TEST_F(ClipTest, FastTimeScaleMovesTheSoundedClipFiveTimesAsFarAsTheGameTime)
{
    ClipVideo* object = video(scene);
    play(object, 0.0f);
    ASSERT_NE(object->getPlayer(), nullptr);
    timeWarp(false);
    play(object, 0.0f);
    play(object, 1.0f / 60.0f);  // the player takes the new pitch
    // Measured only after the warp has taken hold, so that no stretch at normal speed enters the
    // difference.
    const float start = clipTime(object);
    const unsigned startFrame = object->shownFrame();
    // At 60 frames a second the sound moves less than the sync's gap in a frame, and the picture
    // follows it: 0.3 s of game time are 1.5 s of the clip.
    plays(object, 18, 1.0f / 60.0f);
    // 18 frames of 1/60 s are 0.3 s, and five times that is 1.5 s. An unscaled clip would have
    // moved by 0.3 s, far outside the tolerance.
    EXPECT_NEAR(clipTime(object) - start, 1.5f, 0.1f);
    EXPECT_GE(object->shownFrame(), startFrame + 13);
}

TEST_F(ClipTest, InsideAPausedPausableObjectTheVideoHoldsWithItsSoundAndGoesOnAfter)
{
    auto* pausable = new PausableObject("pausable", vtypes::Rectangle(0, 0, 50, 50));
    scene->attachAndRegisterChild(pausable);
    ClipVideo* inside = video(pausable);
    plays(inside, 3);
    ASSERT_NE(inside->getPlayer(), nullptr);
    const float before = clipTime(inside);
    EXPECT_GT(before, 0.1f);

    session().paused = true;
    play(inside, 0.1f);
    EXPECT_TRUE(inside->isPaused());
    // Read after one paused frame, so that the frame in which the pause takes hold does not count
    // as movement.
    const float held = clipTime(inside);
    const unsigned heldFrame = inside->shownFrame();
    plays(inside, 5);
    EXPECT_FLOAT_EQ(clipTime(inside), held);
    EXPECT_EQ(inside->shownFrame(), heldFrame);
    EXPECT_TRUE(inside->getPlayer()->isPaused());

    session().paused = false;
    plays(inside, 3);
    EXPECT_FALSE(inside->isPaused());
    // Three frames add about 0.3 s, and the bounds leave room for a frame lost on resuming. The
    // test clock ran on for 0.6 s during the pause, so a clip that caught up would be about 0.9 s
    // further and fail the upper bound.
    EXPECT_GT(clipTime(inside), held + 0.15f);
    EXPECT_LT(clipTime(inside), held + 0.5f) << "the time goes on from where it held";
}

TEST_F(ClipTest, ScriptPauseHoldsTheClipAndPlayGoesOnFromThere)
{
    ClipVideo* object = video(scene);
    plays(object, 4);
    ASSERT_NE(object->getPlayer(), nullptr);

    EXPECT_EQ(call("object.VideoObject.pause", object), "done");
    play(object, 0.1f);
    const float held = clipTime(object);
    const unsigned heldFrame = object->shownFrame();
    plays(object, 5);
    EXPECT_FLOAT_EQ(clipTime(object), held);
    EXPECT_EQ(object->shownFrame(), heldFrame);

    EXPECT_EQ(call("object.VideoObject.play", object), "done");
    plays(object, 3);
    // About 0.4 s were played before the pause. A clip that started over would stand near 0.3 s
    // after these three frames, which is below the held time, so the lower bound rules that out.
    EXPECT_GT(clipTime(object), held + 0.15f);
    EXPECT_LT(clipTime(object), held + 0.5f) << "play goes on, it does not start over";
    EXPECT_GT(object->shownFrame(), heldFrame);
}

TEST_F(ClipTest, StopThenPlayStartsAgainAtFrameZero)
{
    ClipVideo* object = video(scene);
    // Plays 0.8 s, far enough from the start that a return to frame 0 cannot be mistaken for a
    // clip that barely moved.
    plays(object, 8);
    ASSERT_NE(object->getPlayer(), nullptr);
    ASSERT_GE(object->shownFrame(), 5u);

    EXPECT_EQ(call("object.VideoObject.stop", object), "done");
    // Three frames of running clock while stopped: the time must go back to the start and also
    // stay there.
    plays(object, 3);
    EXPECT_NEAR(clipTime(object), 0.0f, 1e-3f);

    EXPECT_EQ(call("object.VideoObject.play", object), "done");
    // Draws once without letting time pass, so that the first picture after the restart is seen
    // before the clip moves on.
    play(object, 0.0f);
    EXPECT_EQ(object->shownFrame(), 0u);
    plays(object, 3);
    EXPECT_GT(clipTime(object), 0.15f);
    // Three frames from the start give about 0.3 s. Going on from where it was stopped would give
    // more than 1 s.
    EXPECT_LT(clipTime(object), 0.5f);
    EXPECT_GE(object->shownFrame(), 1u);
}

} // namespace
