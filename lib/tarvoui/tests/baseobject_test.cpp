/*
 * Exercises the object tree: reading and writing properties as text, keeping siblings sorted by
 * band and z-order, walking descendants, collecting objects by type and guarding the link between
 * parent and child. Small recording subclasses let a test trigger a change and then compare the
 * names in the parent's list, or the recorded events and time steps, with what it expects. The
 * objects are locals or sit in a local vector, so the tests that build a tree take it apart again
 * before they end.
 */
#include "tarvoui/animator.h"
#include "tarvoui/dataset.h"
#include "tarvoui/object.h"
#include "tarvoui/testing/uitesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarvoui;

namespace {

// An object that records the notifications it hears.
class BaseProbe : public Object {
public:
    // Each probe covers the same 10 by 10 square, so a point such as (5, 5) lies in all siblings
    // and only their order decides which one is hit. The z-order is written straight to the field,
    // as no parent exists yet that would have to sort.
    explicit BaseProbe(const ystr& name, int z = 0) : Object(name, vtypes::Rectangle(0, 0, 10, 10)) { zOrder = z; }
    // Replaces the inherited handler without calling it; recording the type is all a probe does on
    // a notification.
    void notifyEvent(const ystr& type, EventInfo*) override { heard.push_back(type); }
    std::vector<std::string> heard;
};

// Records the time step of each update instead of animating; the value accessors are inert because
// the tests look at the steps only.
class StepAnimator : public Animator {
public:
    using Animator::Animator;
    void update(float dt) override { steps.push_back(dt); }
    float getObjectValue() override { return 0.0f; }
    void setObjectValue(float) override {}
    std::vector<float> steps;
};

std::vector<std::string> names(const yarray<BaseObject*>& list) {
    std::vector<std::string> out;
    for (BaseObject* o : list)
        out.push_back(o->getName());
    return out;
}

// The same for childObjects, which holds Object pointers; the overload above serves getChildren
// and getDescendants.
std::vector<std::string> names(const yarray<Object*>& list) {
    std::vector<std::string> out;
    for (Object* o : list)
        out.push_back(o->getName());
    return out;
}

TEST(BaseObject, PropertyListStartsTheChain) {
    BaseObject object("o");
    const PropertyDescriptions list = object.getPropertyDescriptions();
    // ASSERT rather than EXPECT: the loop below indexes five entries and must not run on a shorter
    // list.
    ASSERT_EQ(list.size(), 5u);
    const std::pair<const char*, PropertyDescription::Type> expected[] = {
        {"name", PropertyDescription::String}, {"tag", PropertyDescription::String},
        {"full_name", PropertyDescription::String}, {"enabled", PropertyDescription::Bool},
        {"zorder", PropertyDescription::Int}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(std::string(list[i].name), expected[i].first);
        EXPECT_EQ(list[i].type, expected[i].second);
    }
    // Chaining appends the new entries behind the inherited ones, so five plus one gives six and
    // "extra" lands at index 5.
    const PropertyDescriptions chained = chainPropertyDescriptions(list, {{"extra", PropertyDescription::Color}});
    ASSERT_EQ(chained.size(), 6u);
    EXPECT_EQ(std::string(chained[5].name), "extra");
    EXPECT_EQ(chained[5].type, PropertyDescription::Color);
}

TEST(BaseObject, GetsAndSetsItsPropertiesAsText) {
    struct Case {
        const char* name;
        const char* value;  // null: not set, only read
        bool accepted;
        const char* readBack;
    };
    // A refused write leaves the old value, so "name" still reads "o". Flags are parsed without
    // regard to case and read back as "0" or "1". Numbers take the leading digits: "-3x" gives -3,
    // and "abc" is accepted but gives 0.
    const Case cases[] = {
        {"name", "other", false, "o"},
        {"full_name", "x.y", false, "o"},
        {"tag", "marker", true, "marker"},
        {"enabled", "FALSE", true, "0"},
        {"enabled", "yes", true, "1"},
        {"enabled", "", true, "0"},
        {"zorder", "12", true, "12"},
        {"zorder", "abc", true, "0"},
        {"zorder", "-3x", true, "-3"},
        {"unknown", "1", false, ""},
    };
    // One object serves all cases, so each starts from the state the previous one left.
    BaseObject object("o");
    for (const Case& c : cases) {
        EXPECT_EQ(object.setProperty(c.name, c.value), c.accepted) << c.name << "=" << c.value;
        EXPECT_EQ(std::string(object.getProperty(c.name)), c.readBack) << c.name << "=" << c.value;
    }
}

// Of the four writes, only 1 to 0 and 0 to 1 change the flag, which makes two events; repeating
// the current value is silent.
TEST(BaseObject, EnabledChangeIsNotifiedOnlyWhenTheFlagChanges) {
    BaseProbe probe("p");
    // A new object is already enabled, so this write changes nothing.
    probe.setProperty("enabled", "1");
    EXPECT_TRUE(probe.heard.empty());
    probe.setProperty("enabled", "false");
    probe.setProperty("enabled", "0");
    probe.setProperty("enabled", "1");
    EXPECT_EQ(probe.heard, (std::vector<std::string>{"EnabledChanged", "EnabledChanged"}));
}

TEST(BaseObject, ZOrderChangeResortsTheSiblingsStably) {
    BaseProbe parent("parent");
    BaseProbe a("a", 0), b("b", 5), c("c", 3), d("d", 5), e("e", 9);
    for (BaseProbe* child : {&a, &b, &c, &d, &e})
        parent.attachChild(child);
    // The z-orders 0, 5, 3, 5, 9 sort to 0, 3, 5, 5, 9; b and d tie at 5 and keep the order in
    // which they were attached.
    EXPECT_EQ(names(parent.childObjects), (std::vector<std::string>{"a", "c", "b", "d", "e"}));
    // c joins the fives behind b and d, which keep their order; a list is re-sorted after each change.
    c.setProperty("zorder", "5");
    // c now ties with b and d but already stood ahead of them, so the stable sort leaves it where
    // it was.
    EXPECT_EQ(names(parent.childObjects), (std::vector<std::string>{"a", "c", "b", "d", "e"}));
    a.setProperty("zorder", "5");
    EXPECT_EQ(names(parent.childObjects), (std::vector<std::string>{"a", "c", "b", "d", "e"}));
    // The only change here that moves a child: -1 is below the fives, so e goes from the back to
    // the front.
    e.setProperty("zorder", "-1");
    EXPECT_EQ(names(parent.childObjects), (std::vector<std::string>{"e", "a", "c", "b", "d"}));
    // Locals are destroyed in reverse order, the children before the parent, so they leave its
    // list first.
    for (BaseProbe* child : {&a, &b, &c, &d, &e})
        parent.detachChild(child);
}

// The owner's layers (bands above 0) lie above every child of band 0 whatever its z-order, each band
// over the ones below it; within a band above 0 the child attached last lies on top, a child attached
// again included. No z-order is changed.
TEST(BaseObject, HigherBandsLieAboveInTheOrderTheyWereAttached) {
    BaseProbe parent("parent");
    BaseProbe game("game", 0), high("high", 100000), top("top", 2147483647);
    BaseProbe first("first", 1000), second("second", 1000), lowZ("lowZ", -5), screen("screen", 5000);
    // Bands are plain fields and setting one sorts nothing, so they are set before attaching,
    // which does sort.
    first.band = second.band = lowZ.band = 1;
    screen.band = 2;
    // The screen is attached first and still ends up last in the list, since its band outranks the
    // attach order.
    for (BaseProbe* child : {&screen, &first, &high, &second, &game, &lowZ, &top})
        parent.attachChild(child);
    EXPECT_EQ(names(parent.childObjects),
              (std::vector<std::string>{"game", "high", "top", "first", "second", "lowZ", "screen"}));
    // The hit test picks the topmost child, which is the last in the list, as all of them cover
    // the point.
    EXPECT_EQ(parent.getChildUnderPoint(5, 5), &screen);
    // Raised to the top of the range, the game's child stays in its band (behind "top", attached after
    // it); a child of a higher band keeps its place.
    game.setZOrder(2147483647);
    // Within band 1 z-orders are not compared, so even -100 does not move this child behind
    // "first".
    second.setZOrder(-100);
    EXPECT_EQ(names(parent.childObjects),
              (std::vector<std::string>{"high", "game", "top", "first", "second", "lowZ", "screen"}));
    parent.detachChild(&screen);
    EXPECT_EQ(parent.getChildUnderPoint(5, 5), &lowZ);
    parent.detachChild(&first);
    parent.attachChild(&first);
    EXPECT_EQ(names(parent.childObjects),
              (std::vector<std::string>{"high", "game", "top", "second", "lowZ", "first"}));
    EXPECT_EQ(parent.getChildUnderPoint(5, 5), &first);
    EXPECT_EQ(game.getZOrder(), 2147483647);
    EXPECT_EQ(first.getZOrder(), 1000);
    EXPECT_EQ(second.getZOrder(), -100);
    for (BaseProbe* child : {&first, &high, &second, &game, &lowZ, &top})
        parent.detachChild(child);
}

// A child moved by a z-order change or an attach lands where a stable sort of the whole list puts it:
// ties keep their order, bands stay above band 0, and a list a program left out of order (a band set
// after the attach) is sorted whole. Random changes among few z-orders, so that ties are common.
TEST(BaseObject, AMovedChildLandsWhereTheStableSortPutsIt) {
    // The reference order. Two children of the same band above 0 compare as equal, whatever their
    // z-orders, so a stable sort leaves them in list order; only band 0 looks at the z-order.
    const auto below = [](const Object* a, const Object* b) {
        if (a->band != b->band)
            return a->band < b->band;
        return a->band == 0 && a->getZOrder() < b->getZOrder();
    };
    unsigned state = 12345;
    // A small generator with a fixed seed, so a failing step number can be reproduced. Unsigned
    // arithmetic wraps by definition, and the upper bits are used because the low bits of such a
    // generator repeat quickly. The range must not be 0.
    const auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    BaseProbe parent("parent");
    std::vector<std::unique_ptr<BaseProbe>> children;
    for (int i = 0; i < 24; ++i) {
        children.push_back(std::make_unique<BaseProbe>(ystr::format("c%d", i), int(next(5))));
        // About one child in six goes to band 1 or 2. None is attached yet; the loop below does
        // that when it first picks a child.
        children.back()->band = next(6) == 0 ? 1 + int(next(2)) : 0;
    }
    // A model of the parent's list, changed by the same steps but sorted with std::stable_sort.
    yarray<Object*> expected;
    for (int step = 0; step < 600; ++step) {
        BaseProbe* child = children[next(unsigned(children.size()))].get();
        const unsigned what = next(10);
        bool sorts = true;
        if (child->parent != &parent) {
            parent.attachChild(child);
            // Added at the end, so the sort puts it behind its equals, just as an attach should.
            expected.push_back(child);
        } else if (what == 0) {
            parent.detachChild(child);
            // Detaching only closes the gap; a list that was out of order before stays so.
            expected.erase(std::find(expected.begin(), expected.end(), child));
            sorts = false;
        } else if (what == 1) {
            // Out of order until the next attach or change sorts the list.
            child->band = child->band ? 0 : 1;
            sorts = false;
        } else {
            const int z = int(next(5)) - 2;
            // Compared before the setter runs. Setting the z-order a child already has must not
            // sort, not even a list left out of order by a band change.
            sorts = z != child->getZOrder();
            child->setZOrder(z);
        }
        if (sorts)
            std::stable_sort(expected.begin(), expected.end(), below);
        // Stops at the first difference, since the model and the list would disagree from there
        // on.
        ASSERT_EQ(names(parent.childObjects), names(expected)) << "step " << step;
    }
    // The model holds just the children still attached, and looping over it avoids walking the
    // parent's list while that list shrinks.
    for (Object* child : expected)
        parent.detachChild(child);
}

TEST(BaseObject, TreeQueries) {
    BaseProbe root("root"), a("A"), b("B"), a1("A1"), b1("B1");
    StepAnimator x("X"), y("Y");
    root.attachChild(&a);
    root.attachChild(&b);
    root.attachChild(&x);
    a.attachChild(&a1);
    a.attachChild(&y);
    b.attachChild(&b1);

    EXPECT_EQ(names(root.getChildren()), (std::vector<std::string>{"A", "B", "X"}));
    // Breadth first: the whole first level in attach order, then the children of A, then those of
    // B. Animators are listed with the objects.
    EXPECT_EQ(names(root.getDescendants()), (std::vector<std::string>{"A", "B", "X", "A1", "Y", "B1"}));
    EXPECT_TRUE(a1.isDescendantOf(&root));
    EXPECT_TRUE(y.isDescendantOf(&a));
    EXPECT_FALSE(a1.isDescendantOf(&b));
    EXPECT_FALSE(root.isDescendantOf(&root));
    EXPECT_FALSE(a1.isDescendantOf(nullptr));
    EXPECT_EQ(std::string(a1.getFullName()), "A1");

    // The derived state takes in the ancestors: disabling the root disables A1 in effect, while
    // A1's own flag still reads "1".
    EXPECT_TRUE(a1.isDerivedEnabled());
    root.setEnabled(false);
    EXPECT_FALSE(a1.isDerivedEnabled());
    EXPECT_EQ(std::string(a1.getProperty("enabled")), "1");

    // One call on the root reaches X directly and Y through A, once each, although the root is
    // still disabled.
    root.update(0.25f);
    EXPECT_EQ(x.steps, std::vector<float>{0.25f});
    EXPECT_EQ(y.steps, std::vector<float>{0.25f});

    a.detachChild(&a1);
    a.detachChild(&y);
    b.detachChild(&b1);
    root.detachChild(&a);
    root.detachChild(&b);
    root.detachChild(&x);
}

// The search is depth first and includes the starting object: A1 comes before B although it lies a
// level deeper. Objects of another type are skipped, but their children are still searched, which
// is how A1 is found below A.
TEST(BaseObject, CollectsTheObjectsOfATypeInTreeOrder) {
    class Marked : public BaseProbe {
    public:
        using BaseProbe::BaseProbe;
    };
    Marked root("root"), a1("A1"), b("B");
    BaseProbe a("A"), b1("B1");
    StepAnimator x("X");
    root.attachChild(&a);
    root.attachChild(&x);
    root.attachChild(&b);
    a.attachChild(&a1);
    b.attachChild(&b1);

    yarray<Marked*> marked;
    collectObjectsOfType(&root, marked);
    EXPECT_EQ(names(yarray<Object*>(marked.begin(), marked.end())), (std::vector<std::string>{"root", "A1", "B"}));
    yarray<Object*> all;
    collectObjectsOfType(&a, all);
    EXPECT_EQ(names(all), (std::vector<std::string>{"A", "A1"}));
    // A null root adds nothing and leaves the three earlier finds in the list.
    collectObjectsOfType<Marked>(nullptr, marked);
    EXPECT_EQ(marked.size(), 3u);

    a.detachChild(&a1);
    b.detachChild(&b1);
    root.detachChild(&a);
    root.detachChild(&x);
    root.detachChild(&b);
}

TEST(BaseObject, AttachAndDetachCheckTheParent) {
    BaseProbe p("p"), q("q"), child("c");
    p.attachChild(&child);
    EXPECT_EQ(child.heard, std::vector<std::string>{"AttachedToObject"});
    // The parent has to be given up before another can take the child, and only the actual parent
    // may detach it. The list of events checked below shows that neither refused call notified the
    // child.
    EXPECT_THROW(q.attachChild(&child), _ObjectHasParentException);
    EXPECT_THROW(q.detachChild(&child), _ObjectNotChildException);
    p.detachChild(&child);
    EXPECT_EQ(child.heard, (std::vector<std::string>{"AttachedToObject", "DetachedFromObject"}));
    EXPECT_EQ(child.getParent(), nullptr);
}

}  // namespace
