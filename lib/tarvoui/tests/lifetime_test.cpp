// Lifetimes across the framework's passes and datasets: objects destroyed while the tree is updated or
// offered input, receivers that leave their dataset with calls queued, images shown from datasets that
// unload, objects registered twice and trees that would contain themselves. Run under ASan: most of
// these read freed memory when they go wrong.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tarvoui/animator.h"
#include "tarvoui/coloredquad.h"
#include "tarvoui/dataset.h"
#include "tarvoui/exceptions.h"
#include "tarvoui/image.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/imagebutton.h"
#include "tarvoui/object.h"
#include "tarvoui/progress.h"
#include "tarvoui/togglebutton.h"
#include "tarvoui/testing/uitesting.h"

namespace {

using namespace tarvoui;
using tarvoui::testing::FunctionEvent;
using tarvoui::testing::recordTo;
using vtypes::Rectangle;

// An object whose update and mouse handlers run a test's function and write into a journal.
class Actor : public Object {
public:
    // The journal is held by reference and shared by the actors of a test, so its entries show the
    // order across the whole tree. It has to outlive them.
    Actor(const ystr& name, std::vector<std::string>& journal) : Object(name, Rectangle(0, 0, 100, 100)), journal(journal) {}

    std::function<void()> onUpdate, onDown, onUp;
    // The answer to a release: true takes it and ends the offer, false passes it on to the next
    // object.
    bool takeUp = false;

    // The journal entry comes first, then the test's function, then Object::update, which passes
    // the update on to the children. The last step still uses this object, so an actor destroyed
    // by its own function must stay in memory until the pass has unwound.
    void update(float timeDelta) override {
        journal.push_back(name + ":update");
        if (onUpdate)
            onUpdate();
        Object::update(timeDelta);
    }
    // Declines the press, so the offer goes on to the objects below and at last to the parent.
    bool handleMouseDown(int) override {
        journal.push_back(name + ":down");
        if (onDown)
            onDown();
        return false;
    }
    bool handleMouseUp(int) override {
        journal.push_back(name + ":up");
        if (onUp)
            onUp();
        // Read after onUp has run, even when that function destroyed this actor, so deletion has
        // to wait until the offer is over.
        return takeUp;
    }
    // Called on an object that had its chance at a release, or is a parent of the taker, once
    // another object has taken it.
    void handleMouseCancel(int) override { journal.push_back(name + ":cancel"); }

private:
    std::vector<std::string>& journal;
};

// An animator that runs a test's function on every update.
class Scripted : public Animator {
public:
    using Animator::Animator;
    std::function<void()> onUpdate;
    // The base update comes first, then the test's function, so the function may destroy the
    // animated object as the animator's last act.
    void update(float timeDelta) override {
        Animator::update(timeDelta);
        if (onUpdate)
            onUpdate();
    }
    // The value accessors do nothing, so the animator leaves its object unchanged and has no
    // effect beyond the test's function.
    float getObjectValue() override { return 0; }
    void setObjectValue(float) override {}
};

// A dataset whose root is set by the test, as the dataset file would set it.
class RootedDataset : public Dataset {
public:
    using Dataset::Dataset;
    void setRoot(Object* object) { root = object; }
};

// Builds a dataset named "ui" with a root actor and lets actors' functions destroy, move or
// unregister things in the middle of a pass. The dataset owns what is registered with it, so a
// test deletes an object itself only after unregistering it. The journal tells who was reached and
// in what order.
class LifetimeTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The derived type is kept in a local because setRoot is not part of Dataset, the type of
        // the fixture's pointer.
        auto* rooted = new RootedDataset("", "ui");
        dataset = rooted;
        dataset->load();
        root = add("root");
        rooted->setRoot(root);
    }
    // Attaches before registering when a parent is given. Without a parent the actor is registered
    // but stands outside the root's tree.
    Actor* add(const ystr& name, Object* parent = nullptr) {
        auto* actor = new Actor(name, journal);
        if (parent)
            parent->attachChild(actor);
        dataset->registerObjects(actor);
        return actor;
    }
    // Returns the journal and leaves it empty, so the next check starts fresh.
    std::vector<std::string> take() { return std::exchange(journal, {}); }

    Dataset* dataset = nullptr;
    Actor* root = nullptr;
    std::vector<std::string> journal;
};

// ---- during the update pass ----

TEST_F(LifetimeTest, ASiblingDestroyedDuringTheUpdateIsSkippedAndDeletedAfterThePass) {
    Actor* first = add("first", root);
    add("second", root);
    // Children of equal z-order are updated in the order they were attached, so this runs before
    // second has had its turn.
    first->onUpdate = [&] { dataset->destroyObjects(dataset->getObject("second")); };
    dataset->update(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"root:update", "first:update"}));
    // Once the update has returned, the name is gone from the dataset and the root has dropped its
    // pointer.
    EXPECT_EQ(dataset->tryGetObject("second"), nullptr);
    EXPECT_EQ(root->childObjects.size(), 1u);
}

namespace {
// destroySibling is a plain function and cannot capture, so it finds the dataset through this
// pointer.
Dataset* callbackDataset = nullptr;
void destroySibling(float) { callbackDataset->destroyObjects(callbackDataset->getObject("sibling")); }
}  // namespace

TEST_F(LifetimeTest, ACallbackObjectMayDestroyItsSibling) {
    auto* callback = new CallbackObject("callback", Rectangle(0, 0, 10, 10));
    root->attachAndRegisterChild(callback);
    add("sibling", root);
    callbackDataset = dataset;
    callback->updateCallback = &destroySibling;
    // Runs the pass through the global update function, which reaches this dataset on its own,
    // instead of calling the dataset directly.
    tarvoui::update(0.1f);
    // CallbackObject writes nothing to the journal, so the missing "sibling:update" is the proof
    // that the sibling was skipped.
    EXPECT_EQ(take(), (std::vector<std::string>{"root:update"}));
    EXPECT_EQ(dataset->tryGetObject("sibling"), nullptr);
}

TEST_F(LifetimeTest, AnAnimatorMayDestroyTheObjectItAnimates) {
    // "Fade out, then remove": the animator goes with its object, and so do the object's other children.
    Actor* fading = add("fading", root);
    add("inner", fading);
    auto* animator = new Scripted("fade");
    fading->attachAndRegisterChild(animator);
    Actor* after = add("after", root);
    // A higher z-order puts this actor later in the update pass, after the object that gets
    // destroyed.
    after->setZOrder(1);
    fading->moveX(50, 1);  // a dynamic animator the object owns
    animator->onUpdate = [&] { dataset->destroyObjects(fading); };
    dataset->update(0.1f);
    // The inner child still gets its update, so the animator ran after it. The last entry shows
    // that the pass goes on beyond the destroyed object.
    EXPECT_EQ(take(), (std::vector<std::string>{"root:update", "fading:update", "inner:update", "after:update"}));
    EXPECT_EQ(dataset->tryGetObject("fading"), nullptr);
    EXPECT_EQ(dataset->tryGetObject("inner"), nullptr);
    EXPECT_EQ(dataset->tryGetAnimator("fade"), nullptr);
    EXPECT_EQ(root->childObjects, yarray<Object*>{after});
}

TEST_F(LifetimeTest, ADatasetMayBeDeletedFromInsideItsOwnUpdate) {
    Actor* doomed = add("doomed", root);
    add("later", root);
    // The delete happens inside doomed's own update, which afterwards still calls Object::update
    // on itself. The objects must therefore outlast the delete until the pass has unwound.
    doomed->onUpdate = [&] { delete dataset; };
    tarvoui::update(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"root:update", "doomed:update"}));
    // The dataset and root pointers of the fixture are stale from here on, so just the journal and
    // the global map are looked at.
    EXPECT_EQ(tarvoui::datasets.count("ui"), 0u);
}

TEST_F(LifetimeTest, AnObjectDestroyedDuringThePassRunsNoneOfItsHandlers) {
    Actor* victim = add("victim", root);
    std::vector<std::string> ran;
    victim->registerEvent(Event::Click, recordTo(ran, "victim.Click"));
    // The click is queued before the pass starts, so there is a waiting call for the destruction
    // to drop.
    victim->triggerEvent(Event::Click, nullptr);
    Actor* killer = add("killer", root);
    killer->onUpdate = [&] {
        dataset->destroyObjects(victim);
        // The queued call is dropped at the moment of destruction, not at the end of the pass. The
        // object can still be called here because its memory is kept until then, but it refuses
        // new events.
        EXPECT_EQ(dataset->getQueuedCallbackCount(), 0u);
        EXPECT_FALSE(victim->triggerEvent(Event::Click, nullptr));
    };
    dataset->update(0.1f);
    dataset->processEvents();
    EXPECT_TRUE(ran.empty());
}

// ---- during input ----

TEST_F(LifetimeTest, AnObjectDestroyedByAnInputHandlerIsNotOfferedThatInput) {
    Actor* below = add("below", root);
    Actor* above = add("above", root);
    // Input is offered from the highest z-order down, the reverse of the update order, so above is
    // asked before below.
    above->setZOrder(1);
    above->onDown = [&] { dataset->destroyObjects(below); };
    EXPECT_FALSE(root->onMouseDown(1));
    // The root is asked last, after its children have declined. The absent "below:down" shows that
    // the destroyed object was passed over.
    EXPECT_EQ(take(), (std::vector<std::string>{"above:down", "root:down"}));

    // A child that declines a release and destroys itself is not cancelled when a lower one takes it.
    Actor* taker = add("taker", root);
    Actor* quitter = add("quitter", root);
    quitter->setZOrder(2);
    taker->takeUp = true;
    quitter->onUp = [&] { dataset->destroyObjects(quitter); };
    EXPECT_TRUE(root->onMouseUp(1));
    // The offer goes by z-order 2, 1, 0 until taker accepts. The cancel then goes to the root and
    // to above, which had declined. The root gets it without having been offered the release,
    // because its child took it first.
    EXPECT_EQ(take(), (std::vector<std::string>{"quitter:up", "above:up", "taker:up", "root:cancel", "above:cancel"}));

    // A handler that destroys the whole tree ends the offer.
    above->onUp = [&] { dataset->destroyObjects(root); };
    // The root itself is gone after above's handler, so neither taker nor the root is asked and
    // the release counts as not taken.
    EXPECT_FALSE(root->onMouseUp(1));
    EXPECT_EQ(take(), (std::vector<std::string>{"above:up"}));
    EXPECT_TRUE(dataset->getObjects().empty());
}

// ---- leaving a dataset with calls queued ----

TEST_F(LifetimeTest, UnregisteringAReceiverDropsItsQueuedCalls) {
    std::vector<std::string> ran;
    Actor* leaving = add("leaving");
    leaving->registerEvent(Event::Click, recordTo(ran, "leaving.Click"));
    leaving->registerEvent(Event::KeyDown, recordTo(ran, "leaving.KeyDown"));
    root->registerEvent(Event::Click, recordTo(ran, "root.Click"));
    // The calls are interleaved, leaving, root, leaving, so dropping one receiver's calls has to
    // pick them out of the queue and keep the one between them.
    leaving->triggerEvent(Event::Click, nullptr);
    root->triggerEvent(Event::Click, nullptr);
    leaving->triggerEvent(Event::KeyDown, 13);

    dataset->unregisterObjects(leaving);
    EXPECT_EQ(dataset->getQueuedCallbackCount(), 1u);
    EXPECT_TRUE(leaving->unregisterEvent(Event::Click));  // no dataset now: nothing left to drop
    // After unregistering, the dataset no longer owns the actor, so the test deletes it. Running
    // the queue afterwards would reach freed memory if one of its calls had stayed.
    delete leaving;
    dataset->processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"root.Click"});
}

// ---- ownership ----

TEST_F(LifetimeTest, AnObjectOfAnotherDatasetIsRefusedAndStaysWhereItWas) {
    auto* chapter = new Dataset("", "chapter");
    chapter->load();
    auto* item = new Actor("item", journal);
    chapter->registerObjects(item);

    // Caught by hand instead of with EXPECT_THROW because the message is checked too: it has to
    // name both the object and the dataset that holds it.
    try {
        dataset->registerObjects(item);
        FAIL() << "registered twice";
    } catch (const _ResourceExistsException& e) {
        EXPECT_NE(std::string(e.message()).find("Object already exists: item in dataset chapter"), std::string::npos);
    }
    // This call both attaches and registers. When the registering is refused, no half-done
    // attachment may remain, so the parent and the child list are checked afterwards.
    EXPECT_THROW(root->attachAndRegisterChild(item), _ResourceExistsException);
    EXPECT_EQ(item->getParent(), nullptr);
    EXPECT_TRUE(root->childObjects.empty());
    EXPECT_EQ(dataset->tryGetObject("item"), nullptr);
    EXPECT_EQ(item->getDataset(), chapter);

    // Moving it is two steps: it leaves the chapter, then joins the interface.
    chapter->unregisterObjects(item);
    root->attachAndRegisterChild(item);
    EXPECT_EQ(dataset->getObject("item"), item);
    // The item now belongs to the interface's dataset, so it is no longer the chapter's to delete.
    delete chapter;
}

TEST_F(LifetimeTest, AttachingAnObjectUnderItselfIsRefusedAndChangesNothing) {
    Actor* middle = add("middle", root);
    Actor* leaf = add("leaf", middle);
    // The chain is root, middle, leaf. The first call would make the root its own child, the
    // second would close a loop two levels down. The root has no parent, so the refusal has to
    // come from looking at the tree.
    EXPECT_THROW(root->attachChild(root), _GenericException);
    EXPECT_THROW(leaf->attachChild(root), _GenericException);
    EXPECT_THROW(middle->attachChild(middle), _GenericException);  // has a parent: refused as well
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->childObjects, yarray<Object*>{middle});
    EXPECT_EQ(leaf->childObjects.size(), 0u);
    EXPECT_TRUE(leaf->isDerivedEnabled());
}

// Every widget that shows an image of another dataset drops it when that dataset unloads: it then
// holds no image, its name reads "null", and setting the name again after a reload takes the new image.
TEST_F(LifetimeTest, WidgetsDropTheImagesOfADatasetThatUnloads) {
    auto* chapter = new Dataset("", "chapter");
    // Called again after the unload, when it registers a new image object under the old name.
    auto loadChapter = [&] {
        chapter->load();
        chapter->registerImage(new Image(nullptr, "icon", Rectangle(0, 0, 8, 8)));
    };
    loadChapter();

    auto* box = new ImageBox("box", Rectangle(0, 0, 8, 8));
    auto* button = new ImageButton("button", Rectangle(0, 0, 8, 8));
    auto* toggle = new ToggleButton("toggle", Rectangle(0, 0, 8, 8));
    auto* bar = new ProgressBar("bar", Rectangle(0, 0, 8, 8));
    // The element type is spelled out because the four pointers have different types, from which
    // no common list type could be deduced.
    for (Object* object : std::initializer_list<Object*>{box, button, toggle, bar})
        root->attachAndRegisterChild(object);
    auto* composite = new CompositeImage("composite", 8, 8);
    // The composite belongs to the interface's dataset, so it outlives the chapter's unload while
    // one of its parts does not.
    dataset->registerImage(composite);

    // The widgets live in "ui", so the image is named together with its own dataset.
    const ystr icon = "chapter.icon";
    // One way of showing an image: how to set it, how to read the pointer and how to read the
    // name. This lets the same two loops check widgets and composite parts before and after the
    // unload.
    struct Holder {
        const char* what;
        std::function<void()> set;
        std::function<Image*()> image;
        std::function<ystr()> name;
    };
    // The functions capture the widgets and the chapter by reference, so they look at the state at
    // the time of the call. The composite part has no name to read and returns the constant
    // instead, which is why the name check after the unload leaves it out.
    const Holder holders[] = {
        {"image box", [&] { box->setImageByName(icon); }, [&] { return box->getImage(); },
         [&] { return box->getImageName(); }},
        {"button normal", [&] { button->setImageByName(icon); }, [&] { return button->getImage(); },
         [&] { return button->getProperty("image"); }},
        {"button hover", [&] { button->setProperty("hover_image", icon); }, [&] { return button->getHoverImage(); },
         [&] { return button->getProperty("hover_image"); }},
        {"button pushed", [&] { button->setProperty("pushed_image", icon); },
         [&] { return button->getPushedImage(); }, [&] { return button->getProperty("pushed_image"); }},
        {"button disabled", [&] { button->setProperty("disabled_image", icon); },
         [&] { return button->getDisabledImage(); }, [&] { return button->getProperty("disabled_image"); }},
        {"toggled", [&] { toggle->setProperty("toggled_image", icon); }, [&] { return toggle->toggledImage.get(); },
         [&] { return toggle->getProperty("toggled_image"); }},
        {"progress", [&] { bar->setProperty("progress_image", icon); }, [&] { return bar->getProgressImage(); },
         [&] { return bar->getProperty("progress_image"); }},
        {"mask", [&] { bar->setProperty("mask_image", icon); }, [&] { return bar->getMaskImage(); },
         [&] { return bar->getProperty("mask_image"); }},
        {"composite part", [&] { composite->addPart(chapter->getImage("icon"), Rectangle(0, 0, 8, 8)); },
         [&] { return composite->getParts().back().image.get(); }, [&] { return ystr(icon); }},
    };
    for (const Holder& holder : holders) {
        holder.set();
        // A holder that did not take the image would make the checks after the unload pass for the
        // wrong reason, so a failure here ends the test.
        ASSERT_EQ(holder.image(), chapter->getImage("icon")) << holder.what;
        EXPECT_EQ(holder.name(), icon) << holder.what;
    }
    EXPECT_EQ(box->getUsedImages().size(), 1u);

    // No widget is told anything by the test: the unload alone has to clear the pointers.
    chapter->unload();
    for (const Holder& holder : holders) {
        EXPECT_EQ(holder.image(), nullptr) << holder.what;
        if (std::string(holder.what) != "composite part") {
            EXPECT_EQ(holder.name(), "null") << holder.what;
        }
    }
    EXPECT_TRUE(box->getUsedImages().empty());
    EXPECT_TRUE(bar->getUsedImages().empty());
    // Drawing with the images gone must reach none of the freed ones.
    root->draw();
    composite->draw(Rectangle(0, 0, 8, 8), tarvo::Color(255, 255, 255, 255));

    loadChapter();
    holders[0].set();
    EXPECT_EQ(box->getImage(), chapter->getImage("icon"));
    // Deleting the dataset has to clear the pointer just as unloading it did.
    delete chapter;
    EXPECT_EQ(box->getImage(), nullptr);
}

TEST_F(LifetimeTest, TheNullImageIsNamedByItsFullNameEverywhere) {
    auto* box = new ImageBox("box", Rectangle(0, 0, 8, 8));
    auto* bar = new ProgressBar("bar", Rectangle(0, 0, 8, 8));
    root->attachAndRegisterChild(box);
    root->attachAndRegisterChild(bar);
    // The null image is a real object of the dataset, so the box holds a picture here and reads
    // "ui.null". A plain "null" is what a widget reads when it holds none.
    box->setImage(dataset->getImage("null"));
    bar->setProperty("progress_image", "null");
    EXPECT_EQ(box->getImageName(), "ui.null");
    EXPECT_EQ(bar->getProperty("progress_image"), "ui.null");
    EXPECT_FALSE(box->trySetImageByName("ui.null"));
    // The full name matches what the box already has and returns false, while the short one
    // returns true although the box ends up with the same picture.
    EXPECT_TRUE(box->trySetImageByName("null"));
    EXPECT_EQ(box->getImage(), dataset->getImage("null"));
}

}  // namespace
