// Watched and kept objects: a watch becomes null whichever way its object is destroyed, and a kept part
// is found for the refusal unless its holder goes with it.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "tarvoui/animators.h"
#include "tarvoui/dataset.h"
#include "tarvoui/object.h"
#include "tarvoui/testing/uitesting.h"
#include "tarvoui/watch.h"

namespace {

using namespace tarvoui;
using vtypes::Rectangle;

// Gives the tests a loaded dataset "ui" with a registered object "root", under which they build
// their small trees.
class WatchTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dataset = open("ui");
        root = add(dataset, "root");
    }
    Dataset* open(const ystr& name) {
        auto* opened = new Dataset("", name);
        opened->load();
        return opened;
    }
    // Attaches the object when a parent is given and registers it with its dataset. From then on
    // it is destroyed through the dataset or its parent, so a test must not delete it.
    Object* add(Dataset* owner, const ystr& name, Object* parent = nullptr) {
        auto* object = new Object(name, Rectangle(0, 0, 10, 10));
        if (parent)
            parent->attachChild(object);
        owner->registerObjects(object);
        return object;
    }
    Object* add(const ystr& name, Object* parent) { return add(dataset, name, parent); }

    Dataset* dataset = nullptr;
    Object* root = nullptr;
};

// ---- watches ----

TEST_F(WatchTest, AWatchReadsItsObjectAndBecomesNullWhenItIsDestroyed) {
    Object* label = add("label", root);
    Watched<Object> watch = label;
    // A copy is a watch of its own on the same object, and a watch may also be typed by a base
    // class. All three have to be cleared by the one destruction.
    Watched<Object> copy = watch;
    Watched<BaseObject> base(label);
    EXPECT_EQ(watch.get(), label);
    EXPECT_EQ(copy->getName(), "label");
    dataset->destroyObjects(label);
    EXPECT_EQ(watch.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(base.get(), nullptr);
    EXPECT_FALSE(watch);

    // Binding again works, and another object is watched from then on.
    Object* again = add("label", root);
    watch = again;
    EXPECT_EQ(watch.get(), again);
}

TEST_F(WatchTest, AnObjectDestroyedDuringAPassReadsAsNullAtOnce) {
    Object* label = add("label", root);
    Watched<Object> watch(label);
    {
        // While a Pass is alive, destroyed objects are kept in memory until it ends. The watch
        // must not wait for that: it reads null as soon as the object is marked destroyed.
        BaseObject::Pass pass;
        dataset->destroyObjects(label);
        EXPECT_EQ(watch.get(), nullptr);
        EXPECT_TRUE(label->isDestroyed());  // still in memory until the pass ends
    }
    EXPECT_EQ(watch.get(), nullptr);
}

TEST_F(WatchTest, WatchesOnTheChildrenOfDestroyChildrenBecomeNull) {
    Object* pane = add("pane", root);
    Object* inner = add("inner", pane);
    Object* deeper = add("deeper", inner);
    auto* animator = new Animators::AlphaChanger("fade");
    pane->attachAndRegisterChild(animator);
    Watched<Object> watchInner(inner), watchDeeper(deeper), watchPane(pane);
    Watched<Animator> watchAnimator(animator);
    // Goes down the whole subtree, so deeper is destroyed along with inner, and the animator as a
    // child too. The pane itself survives and its watch still holds.
    pane->destroyChildren();
    EXPECT_EQ(watchInner.get(), nullptr);
    EXPECT_EQ(watchDeeper.get(), nullptr);
    EXPECT_EQ(watchAnimator.get(), nullptr);
    EXPECT_EQ(watchPane.get(), pane);
}

TEST_F(WatchTest, AWatchOnAnObjectOfAnUnloadedDatasetBecomesNull) {
    // The holder lives in another dataset: the watched label goes with its own dataset.
    Dataset* scene = open("scene");
    Object* sceneRoot = add(scene, "sceneRoot");
    Watched<Object> label(add(scene, "label", sceneRoot));
    Watched<Object> top(sceneRoot);
    // Unloading already destroys the objects; the watches are checked before the dataset itself is
    // deleted.
    scene->unload();
    EXPECT_EQ(label.get(), nullptr);
    EXPECT_EQ(top.get(), nullptr);
    delete scene;

    // So does one on an object that is deleted outright.
    auto* loose = new Object("loose", Rectangle(0, 0, 1, 1));
    Watched<Object> watchLoose(loose);
    delete loose;
    EXPECT_EQ(watchLoose.get(), nullptr);
}

TEST_F(WatchTest, WatchesLeaveTheObjectsListWhenTheyDieOrMove) {
    // Under ASan a watch left in the list after it died is a use after free when the object goes.
    Object* label = add("label", root);
    std::unique_ptr<Watched<Object>> first(new Watched<Object>(label));
    Watched<Object> second(label);
    Watched<Object> third(label);
    first.reset();
    // The move takes over second's place on the label and leaves second null.
    Watched<Object> moved(std::move(second));
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(moved.get(), label);
    third = add("other", root);
    // Of the three watches first has died, second has passed its place to moved, and third now
    // watches another object, which leaves one on the label.
    int watches = 0;
    for (const WatchLink* watch = label->firstWatch(); watch; watch = watch->nextWatch())
        ++watches;
    EXPECT_EQ(watches, 1);
    {
        // Growing the array moves its elements to new addresses, so their links have to follow.
        // All 40 leave the list at the end of this block, before the label is destroyed.
        yarray<Watched<Object>> many;
        for (int i = 0; i < 40; ++i)  // the list's growth moves them
            many.push_back(Watched<Object>(label));
    }
    dataset->destroyObjects(label);
    EXPECT_EQ(moved.get(), nullptr);
    EXPECT_EQ(third->getName(), "other");
}

// ---- kept parts ----

TEST_F(WatchTest, AKeptPartIsFoundForItselfItsAncestorsAndTheirChildrenButNotWithItsHolder) {
    // The tree is root > hud > pane > container > item, with elsewhere beside hud. The pane keeps
    // the container, so the container may go only when the pane goes too.
    Object* hud = add("hud", root);
    Object* pane = add("pane", hud);
    Object* container = add("container", pane);
    Object* item = add("item", container);
    Kept<Object> kept(container, "the pane", pane);
    Object* elsewhere = add("elsewhere", root);
    // This keeper has words but no holder object, so no destruction can take the holder along and
    // the part is always reported.
    Kept<Object> engineKept(elsewhere, "the engine");

    struct Case {
        const char* what;
        Object* destroyed;
        // True when the destroyed object itself stays and just what lies below it goes.
        bool childrenOnly;
        // The part expected to be found, or null when nothing stands in the way.
        const BaseObject* part;
    };
    // Take the pane: destroying its children removes the container while its holder stays, so the
    // container is found. Destroying the pane removes both, so nothing is. The children of hud
    // include the pane, which again takes holder and part together.
    const Case cases[] = {
        {"the part itself", container, false, container},
        {"the part's children", container, true, nullptr},
        {"the part's child", item, false, nullptr},
        {"the children of its holder", pane, true, container},
        {"its holder with it", pane, false, nullptr},
        {"an ancestor of its holder", hud, false, nullptr},
        {"the children of an ancestor of its holder", hud, true, nullptr},
        {"a holder that is no object is never destroyed", root, true, elsewhere},
        {"an object holding nothing kept", item, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KeptPart found = findKeptPart(c.destroyed, c.childrenOnly);
        EXPECT_EQ(found.part, c.part);
        // The description joins the keeper's words with the holder's full name, or gives the words
        // alone when there is no holder.
        if (found.part == container)
            EXPECT_EQ(found.by->describe(), "the pane 'ui.pane'");
        if (found.part == elsewhere)
            EXPECT_EQ(found.by->describe(), "the engine");
    }

    // A holder elsewhere in the tree does not go with an ancestor of its part.
    Object* outsider = add("outsider", root);
    // Now the pane is a kept part as well, and its holder is outside hud. Destroying hud, which
    // was free before, finds the pane.
    Kept<Object> keptFromOutside(pane, "the outsider", outsider);
    EXPECT_EQ(findKeptPart(hud, false).part, pane);
    EXPECT_EQ(findKeptPart(hud, true).part, pane);
    EXPECT_EQ(findKeptPart(pane, false).part, pane);
    // The pane stays here, so its own keeper does not matter, but the container would still be
    // taken from it.
    EXPECT_EQ(findKeptPart(pane, true).part, container);
}

TEST_F(WatchTest, AKeptPartDestroyedByTheEngineBecomesNullAndCopiesKeepForTheSameHolder) {
    Object* pane = add("pane", root);
    Object* part = add("part", pane);
    // A Kept can be created with its keeper alone and be given a part later.
    Kept<Object> kept("the pane", pane);
    kept = part;
    yarray<Kept<Object>> copies;
    for (int i = 0; i < 10; ++i)
        copies.push_back(kept);
    EXPECT_EQ(findKeptPart(part, false).by->describe(), "the pane 'ui.pane'");
    // The original and the copies must all let go before the part counts as no longer kept.
    kept.reset();
    copies.clear();
    EXPECT_EQ(findKeptPart(part, false).part, nullptr);  // no longer kept

    // The reset dropped the part but not the keeper, so a plain assignment keeps the part again.
    kept = part;
    // The destruction goes through although the part is kept: finding a kept part is a separate
    // question for the caller. The Kept becomes null like a watch, and its keeper remains.
    dataset->destroyObjects(part);
    EXPECT_EQ(kept.get(), nullptr);
    EXPECT_EQ(kept.keeper().words, "the pane");
}

}  // namespace
