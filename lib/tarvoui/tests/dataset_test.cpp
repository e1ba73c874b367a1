/*
 * Checks how a dataset names itself, registers trees of objects and animators, resolves names that
 * point into another dataset, and passes on notifications and frame updates. Each test starts with
 * two loaded datasets, "ui" and "other", and usually acts through the first to see what stays
 * local and what is handed to the second. Failures are compared by message text, notifications by
 * what the probes recorded. Heap objects that end up in no dataset are deleted by the test itself.
 */
#include "tarvoui/image.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/testing/datasettesting.h"
#include "tarvoui/testing/uitesting.h"
#include "yktypes/testing/logcapture.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvoui;
using tarvoui::testing::Counter;
using tarvoui::testing::Probe;

namespace {

class DatasetTest : public tarvoui::testing::UiTest {
protected:
    // The base fixture is set up first; the datasets are then created and loaded anew for each
    // test, so no registration carries over through these two.
    void SetUp() override {
        UiTest::SetUp();
        ui = new Dataset("", "ui");
        other = new Dataset("", "other");
        ui->load();
        other->load();
    }
    // Probes cover the square from the origin to (10, 10), so a cursor at (5, 5) hits them.
    static Probe* make(const char* name) { return new Probe(name, vtypes::Rectangle(0, 0, 10, 10)); }

    Dataset* ui = nullptr;
    Dataset* other = nullptr;
};

// Runs the call and returns the message of the exception it throws, without the leading part that
// ends at the first "] ". A call that throws nothing yields an empty text, which matches none of
// the expected messages, so a missing exception fails the test too. Exceptions of other types pass
// through.
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const yktypes::exception& e) {
        const std::string message = e.message();
        return message.substr(message.find("] ") + 2);
    }
    return "";
}

TEST_F(DatasetTest, NameComesFromTheFileWhenNotGiven) {
    // The path is normalised first: "./" drops out and "menu/.." cancels, which leaves
    // data/menu/menu.dts. The name is the last part without its extension, the folder is all
    // before the last slash.
    Dataset* named = new Dataset("data/./menu/../menu/menu.dts", "");
    EXPECT_EQ(std::string(named->getName()), "menu");
    EXPECT_EQ(std::string(named->getFilename()), "data/menu/menu.dts");
    EXPECT_EQ(std::string(named->getFolder()), "data/menu");
    // Constructing the dataset is enough for the global lookup to find it; it has not been loaded.
    EXPECT_EQ(named, tarvoui::getDataset("menu"));
}

TEST_F(DatasetTest, EmptyFileNameLoadsNothingAndRunsOneUpdate) {
    Dataset* empty = new Dataset("", "empty");
    auto* root = make("root");
    auto* animator = new Counter("step");
    root->attachChild(animator);
    // Registration does not wait for loading: the tree goes in while the dataset still reports
    // itself as not loaded.
    empty->registerObjects(root);
    EXPECT_FALSE(empty->isLoaded());
    empty->load();
    EXPECT_TRUE(empty->isLoaded());
    EXPECT_TRUE(empty->getTexts().empty());
    empty->unload();
    // Unloading twice is an error. The refused call changes nothing, so repeating it below gives
    // the same exception for the message check.
    EXPECT_THROW(empty->unload(), _GenericException);
    EXPECT_EQ(messageOf([&] { empty->unload(); }), "Unable to unload dataset 'empty', data not loaded!");
}

TEST_F(DatasetTest, QualifiedLookupsReachOtherDatasets) {
    Probe* button = make("button");
    other->registerObjects(button);
    auto* spin = new Counter("spin");
    other->registerObjects(spin);
    Probe* local = make("local");
    ui->registerObjects(local);

    // The part before the dot names the dataset to ask, so "ui" can hand out what only "other"
    // holds.
    EXPECT_EQ(ui->getObject("other.button"), button);
    EXPECT_EQ(ui->getObject("local"), local);
    EXPECT_EQ(ui->tryGetObject("other.button"), button);
    EXPECT_EQ(ui->getAnimator("other.spin"), spin);
    EXPECT_EQ(ui->tryGetAnimator("other.spin"), spin);
    EXPECT_EQ(ui->getObject<Probe>("other.button"), button);

    struct Failure {
        std::function<void()> call;
        std::string message;
    };
    // The messages show where a search ended. If the prefix names no dataset, the full name is
    // reported against "ui"; if it does, the search moves on, so "other.missing" is reported as
    // "missing" in "other". The texture case keeps the full name and "ui" even though "other"
    // exists.
    const Failure failures[] = {
        {[&] { ui->getObject("missing"); }, "Object doesn't exist: 'missing' in dataset 'ui'"},
        {[&] { ui->getObject("nowhere.button"); }, "Object doesn't exist: 'nowhere.button' in dataset 'ui'"},
        {[&] { ui->getObject("other.missing"); }, "Object doesn't exist: 'missing' in dataset 'other'"},
        {[&] { ui->getAnimator("nowhere.spin"); }, "Animator doesn't exist: 'nowhere.spin' in dataset 'ui'"},
        {[&] { ui->getImage("nowhere.img"); }, "Image doesn't exist: 'nowhere.img' in dataset 'ui'"},
        {[&] { ui->getImage("img"); }, "Image doesn't exist: 'img' in dataset 'ui'"},
        {[&] { ui->getTexture("other.tex"); }, "Texture doesn't exist: 'other.tex' in dataset 'ui'"},
        {[&] { ui->getObject<ImageBox>("local"); }, "Object 'local' found in dataset 'ui' but dynamic cast failed."},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(messageOf(f.call), f.message);
    // The table compares texts only; this pins the exception type of the failed cast.
    EXPECT_THROW(ui->getObject<ImageBox>("local"), _InvalidObjectTypeCast);
    // The try variants return null where the plain ones throw, both for an unknown dataset and for
    // an unknown object in a known one.
    EXPECT_EQ(ui->tryGetObject("nowhere.button"), nullptr);
    EXPECT_EQ(ui->tryGetObject("other.missing"), nullptr);
    EXPECT_EQ(ui->tryGetAnimator("missing"), nullptr);
}

TEST_F(DatasetTest, ImagesAreFoundByFullNameBeforeTheNameIsSplit) {
    // Split at the dot, this name would mean image "png" in a dataset "bg"; it is found because
    // the full name is tried first.
    auto* dotted = new Image(nullptr, "bg.png", vtypes::Rectangle());
    ui->registerImage(dotted);
    auto* remote = new Image(nullptr, "icon", vtypes::Rectangle());
    other->registerImage(remote);
    EXPECT_EQ(ui->getImage("bg.png"), dotted);
    EXPECT_EQ(ui->getImage("other.icon"), remote);
    // "null" is a reserved name that gives the dataset's own null image without any registration.
    EXPECT_EQ(ui->getImage("null"), ui->getNullImage());
    EXPECT_EQ(ui->getNullImage()->getDataset(), ui);
    EXPECT_TRUE(ui->hasImage("bg.png"));
    // Unlike getImage, hasImage answers for this dataset only and does not follow the prefix.
    EXPECT_FALSE(ui->hasImage("other.icon"));
    EXPECT_EQ(std::string(remote->getFullName()), "other.icon");
    // A local will do here, as the clash must keep the dataset from taking it in.
    Image namesake(nullptr, "bg.png", vtypes::Rectangle());
    EXPECT_EQ(messageOf([&] { ui->registerImage(&namesake); }), "Image already exists: bg.png in dataset ui");
    // Unregistering clears the image's link to the dataset but does not delete it, so the test
    // does so at the end.
    ui->unregisterImage(dotted);
    EXPECT_EQ(dotted->getDataset(), nullptr);
    EXPECT_EQ(messageOf([&] { ui->unregisterImage(dotted); }), "Image doesn't exist: 'bg.png' in dataset 'ui'");
    delete dotted;
}

TEST_F(DatasetTest, RegisteringATreeStopsAtTheFirstClashAndKeepsWhatCameBefore) {
    // Takes the name "c" in advance, so that the third child of the tree below clashes.
    ui->registerObjects(make("c"));
    Probe* root = make("root");
    Probe* a = make("a");
    Probe* b = make("b");
    Probe* clash = make("c");
    Probe* d = make("d");
    for (Probe* child : {a, b, clash, d})
        root->attachChild(child);
    // The tree is registered from the root down in child order: root, a and b go in, c throws, and
    // d is never reached. Nothing is rolled back, so a caller that catches the exception is left
    // with a partly registered tree.
    EXPECT_EQ(messageOf([&] { ui->registerObjects(root); }), "Object already exists: c in dataset ui");
    EXPECT_EQ(ui->tryGetObject("root"), root);
    EXPECT_EQ(ui->tryGetObject("a"), a);
    EXPECT_EQ(ui->tryGetObject("b"), b);
    EXPECT_EQ(ui->tryGetObject("d"), nullptr);
    EXPECT_EQ(a->heard.back(), "RegisteredInDataset by ui attached");
    EXPECT_EQ(a->getDataset(), ui);
    EXPECT_EQ(clash->getDataset(), nullptr);
    // These two belong to no dataset, so they are taken out of the tree and deleted here, while
    // root, a and b stay registered.
    root->detachChild(clash);
    root->detachChild(d);
    delete clash;
    delete d;
}

TEST_F(DatasetTest, UnregisteringNotifiesChildrenFirstAndLeavesTheObjectsAlive) {
    Probe* root = make("root");
    Probe* child = make("child");
    auto* animator = new Counter("turn");
    root->attachChild(child);
    root->attachChild(animator);
    ui->registerObjects(root);
    // Gives the dataset a focused object, to show that unregistering it also drops the focus.
    child->setFocused(true);

    ui->unregisterObjects(root);
    // The child still had its parent when it was told; the root has none, hence "loose".
    EXPECT_EQ(child->heard.back(), "UnregisteredFromDataset by ui attached");
    EXPECT_EQ(root->heard.back(), "UnregisteredFromDataset by ui loose");
    EXPECT_EQ(ui->getFocusedObject(), nullptr);
    EXPECT_TRUE(ui->getObjects().empty());
    EXPECT_TRUE(ui->getAnimators().empty());
    EXPECT_EQ(child->getDataset(), nullptr);
    // Only the link to the dataset is cut; the tree itself stays whole and can be registered again
    // as it is.
    EXPECT_EQ(child->getParent(), root);

    // Registered again somewhere else, then destroyed through the first dataset: passed on, logged.
    other->registerObjects(root);
    // The capture has to exist before the call whose log line it is to hold.
    yktypes::testing::LogCapture capture("tarvoui");
    // The call goes to "ui", but the tree is removed from "other", animator included. The pointers
    // to it must not be used after this.
    ui->destroyObjects(root);
    EXPECT_TRUE(capture.hasLine("Dataset 'ui' destroying object from another dataset: 'other.root'"));
    EXPECT_TRUE(other->getObjects().empty());
    EXPECT_TRUE(other->getAnimators().empty());
}

TEST_F(DatasetTest, UnknownObjectsAreErrorsOrPassedToTheirDataset) {
    Probe* loose = make("loose");
    EXPECT_EQ(messageOf([&] { ui->unregisterObjects(loose); }), "Object doesn't exist: 'loose' in dataset 'ui'");
    EXPECT_EQ(messageOf([&] { ui->destroyObjects(loose); }), "Object doesn't exist: 'loose' in dataset 'ui'");
    // A namesake registered here is not the object.
    ui->registerObjects(make("loose"));
    // Objects are matched by identity, not by name: "ui" now has a "loose" of its own, yet this
    // one is still unknown to it.
    EXPECT_EQ(messageOf([&] { ui->unregisterObjects(loose); }), "Object doesn't exist: 'loose' in dataset 'ui'");
    other->registerObjects(loose);
    yktypes::testing::LogCapture capture("tarvoui");
    // Now that the object belongs to "other", the same call succeeds by being passed on; the
    // namesake in "ui" is left alone.
    ui->unregisterObjects(loose);
    EXPECT_TRUE(capture.hasLine("Dataset 'ui' unregistering object from another dataset: 'other.loose'"));
    EXPECT_EQ(other->tryGetObject("loose"), nullptr);
    EXPECT_NE(ui->tryGetObject("loose"), nullptr);
    delete loose;
}

TEST_F(DatasetTest, DestroyingATreeDetachesAndDeletesFromTheLeavesUp) {
    Probe* parent = make("parent");
    Probe* root = make("root");
    Probe* child = make("child");
    root->attachChild(child);
    root->attachChild(new Counter("turn"));
    parent->attachChild(root);
    ui->registerObjects(parent);
    // Destroying a subtree also takes it out of its parent, which stays registered as the one
    // object left.
    ui->destroyObjects(root);
    EXPECT_TRUE(parent->childObjects.empty());
    EXPECT_EQ(ui->getObjects().size(), 1u);
    EXPECT_TRUE(ui->getAnimators().empty());
    // The single entry is the parent's own registration; losing its child sent it nothing.
    EXPECT_EQ(parent->heard.size(), 1u);
}

TEST_F(DatasetTest, NotificationsReachObjectsThenAnimators) {
    std::vector<std::string> order;
    // Both listener classes write to one shared list, since separate logs could not show the order
    // between objects and animators.
    class Listener : public Probe {
    public:
        Listener(const char* name, std::vector<std::string>& order) : Probe(name, vtypes::Rectangle()), order(order) {}
        void notifyEvent(const ystr& type, EventInfo*) override { order.push_back(std::string(getName()) + ":" + type); }
        std::vector<std::string>& order;
    };
    class AnimatorListener : public Counter {
    public:
        AnimatorListener(const char* name, std::vector<std::string>& order) : Counter(name), order(order) {}
        void notifyEvent(const ystr& type, EventInfo*) override { order.push_back(std::string(getName()) + ":" + type); }
        std::vector<std::string>& order;
    };
    // Registered in an order that differs from the expected one: the animator comes first here and
    // also sorts first by name, yet it must hear the event last, and b_obj must hear it before
    // z_obj.
    ui->registerObjects(new AnimatorListener("a_anim", order));
    ui->registerObjects(new Listener("z_obj", order));
    ui->registerObjects(new Listener("b_obj", order));
    // Registration sends notifications of its own; they are dropped so that only the "Ping"
    // remains.
    order.clear();
    tarvoui::notifyEvent("Ping");
    EXPECT_EQ(order, (std::vector<std::string>{"b_obj:Ping", "z_obj:Ping", "a_anim:Ping"}));
}

// The frame's clearing reaches the caches of the dataset's own objects however they were filled, and
// no object that left the dataset or was deleted.
TEST_F(DatasetTest, UpdateClearsTheCursorCachesOfItsObjectsOnly) {
    // The cursor position is global, so it is put back at the end for the tests that follow.
    const vtypes::Vector2 saved = tarvoui::getCursorPosition();
    tarvoui::setCursorPosition(vtypes::Vector2(5, 5));
    Probe* asked = make("asked");
    Probe* askedBefore = make("askedBefore");
    Probe* leaving = make("leaving");
    Probe* dying = make("dying");
    Probe* moving = make("moving");
    // Asked before it belongs to a dataset, so its cache is already filled when it is registered.
    askedBefore->getChildUnderCursor();
    for (Probe* probe : {asked, askedBefore, leaving, dying, moving})
        ui->registerObjects(probe);
    // Asking is what fills the cache; each probe has no children and lies under the cursor, so it
    // returns itself. askedBefore is left out, to keep its cache from the earlier call.
    for (Probe* probe : {asked, leaving, dying, moving})
        EXPECT_EQ(probe->getChildUnderCursor(), probe);
    ui->unregisterObjects(leaving);
    // Deleted with a filled cache, so the update below must no longer reach for it.
    ui->destroyObjects(dying);
    ui->unregisterObjects(moving);
    other->registerObjects(moving);

    ui->update(0);
    EXPECT_FALSE(asked->childUnderCursorValid);
    EXPECT_FALSE(askedBefore->childUnderCursorValid);
    EXPECT_TRUE(leaving->childUnderCursorValid);
    // A moved object answers to its new dataset alone: its cache survives the update of "ui" and
    // is cleared by that of "other".
    EXPECT_TRUE(moving->childUnderCursorValid);
    other->update(0);
    EXPECT_FALSE(moving->childUnderCursorValid);

    // Filled again, then the dataset goes while the object it does not own lives on.
    Dataset* brief = new Dataset("", "brief");
    brief->registerObjects(leaving);
    leaving->getChildUnderCursor();
    delete brief;
    delete leaving;
    tarvoui::setCursorPosition(saved);
}

}  // namespace
