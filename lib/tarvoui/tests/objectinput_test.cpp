// Hit testing, the order in which input is offered through the tree (with cancels), and recursive
// drawing with clipping and the debug overlay, through the recording render system.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drawtesting.h"
#include "tarvoui/dataset.h"
#include "tarvoui/object.h"
#include "tarvoui/testing/uitesting.h"

namespace {

using tarvoui::Object;
using vtypes::Rectangle;
using vtypes::Vector2;

// An object that writes its input reactions and draws into a shared journal; each handler's answer can
// be set.
class InputProbe : public Object {
public:
    InputProbe(const ystr& name, Rectangle rect, std::vector<std::string>& journal) : Object(name, rect), journal(journal) {}

    bool takeDown = false, takeUp = false, takeKey = false;
    std::function<void()> onDraw;

    bool handleMouseDown(int) override { return note("down", takeDown); }
    bool handleMouseUp(int) override { return note("up", takeUp); }
    void handleMouseCancel(int) override { note("cancel", false); }
    bool handleKeyDown(int) override { return note("key", takeKey); }
    void drawContent() override {
        note("draw", false);
        if (onDraw)
            onDraw();
    }

private:
    // Writes the entry before handing back the preset answer, so a refused offer shows up in the
    // journal just as a taken one does. A probe named "low" asked about a press leaves "low:down",
    // whatever takeDown holds.
    bool note(const char* what, bool result) {
        journal.push_back(name + ":" + what);
        return result;
    }
    // Held by reference, not copied: all probes of one tree append to the same vector, which is
    // what makes the order of calls across different objects visible. The vector must therefore
    // outlive the probes' last call.
    std::vector<std::string>& journal;
};

// Owns the probes and the journal they write to. Moving a Tree would leave its probes writing to
// the journal of the old one, so each test builds its tree in place and passes it by reference.
class Tree {
public:
    // Creates the probe here and links it to its parent by plain pointer; ownership stays with
    // this tree. The returned pointer survives later calls, because a growing vector moves the
    // unique_ptrs and not the probes behind them.
    InputProbe* add(const ystr& name, Rectangle rect, Object* parent = nullptr) {
        objects.push_back(std::make_unique<InputProbe>(name, rect, journal));
        InputProbe* probe = objects.back().get();
        if (parent)
            parent->attachChild(probe);
        return probe;
    }
    // Hands over the entries so far and leaves the journal empty, so that each expectation sees
    // just what happened since the previous take().
    std::vector<std::string> take() { return std::exchange(journal, {}); }

    std::vector<std::string> journal;
    std::vector<std::unique_ptr<InputProbe>> objects;
};

// ------------------------------------------------------------------------------------------ hit tests

// Objects of every kind the hit test treats apart: rotated, scaled, clipped, transparent, nearly flat,
// passive, recursively passive, disabled, z-ordered, tested by a callback, invisible, and a child of a
// turned parent.
InputProbe* addHitTestObjects(Tree& tree) {
    InputProbe* root = tree.add("root", Rectangle(0, 0, 1000, 1000));
    tree.add("rotated", Rectangle(100, 100, 100, 40), root)->setAngle(90);  // covers x 130..170, y 70..170
    tree.add("scaled", Rectangle(300, 100, 50, 50), root)->setScale(2, 2);  // covers 275..375, 75..175
    InputProbe* clipper = tree.add("clipper", Rectangle(500, 100, 100, 100), root);
    // Child positions count from the parent's top left corner, so this spans 550..650 by 150..250
    // and keeps 550..600 by 150..200 after clipping. (580, 180) hits it, while (620, 220), inside
    // its own rectangle but outside clipper's, falls through to root.
    tree.add("clipped", Rectangle(50, 50, 100, 100), clipper)->clip = true;
    InputProbe* transparent = tree.add("transparent", Rectangle(700, 100, 100, 100), root);
    transparent->setAlpha(0);
    tree.add("underTransparent", Rectangle(0, 0, 50, 50), transparent);
    InputProbe* tiny = tree.add("tiny", Rectangle(700, 300, 100, 100), root);
    // Scaled about its centre, the width shrinks to 100 * 0.00005 = 0.005 around x = 750. The
    // probe point (750, 350) is that very centre, so getting root there shows that a nearly flat
    // object is dropped with its subtree, not merely missed.
    tiny->setScale(0.00005f, 1);
    tree.add("underTiny", Rectangle(0, 0, 100, 100), tiny);
    InputProbe* passive = tree.add("passive", Rectangle(100, 300, 100, 100), root);
    // This mode takes out the object alone: (110, 310) still finds active, and (180, 380), where
    // no child lies, goes to root. The recursive mode below silences the child as well.
    passive->hitTest = Object::HIT_TEST_DISABLED;
    tree.add("active", Rectangle(0, 0, 50, 50), passive);
    InputProbe* recursive = tree.add("recursive", Rectangle(300, 300, 100, 100), root);
    recursive->hitTest = Object::HIT_TEST_DISABLED_RECURSIVE;
    tree.add("hidden", Rectangle(0, 0, 50, 50), recursive);
    tree.add("off", Rectangle(500, 300, 100, 100), root)->enabled = false;
    // Attached before low but with the higher z-order. The two overlap in 150..200 by 550..600, so
    // the answer "high" at (160, 560) comes from the z-order and not from the order of attaching.
    tree.add("high", Rectangle(150, 550, 100, 100), root)->setProperty("zorder", "5");
    tree.add("low", Rectangle(100, 500, 100, 100), root)->setProperty("zorder", "1");
    // The callback replaces the whole point test: only the left fifth of the object counts.
    tree.add("callback", Rectangle(300, 500, 100, 100), root)->pointInsideCallback = [](Object*, float x, float y) {
        return x >= 300 && x < 320 && y >= 500 && y < 600;
    };
    tree.add("invisible", Rectangle(500, 500, 100, 100), root)->setVisible(false);
    // Its centre is (800, 600), and a positive angle turns it counterclockwise on screen. (800,
    // 470) lies 130 above the centre; turned back by 45 degrees it is about 92 right and 92 up, or
    // (192, 8) in local space, inside turnedChild. (720, 520) is within the upright rectangle but
    // 113 from the centre along a local axis, past the half size of 100, so root gets it.
    InputProbe* turned = tree.add("turned", Rectangle(700, 500, 200, 200), root);
    turned->setAngle(45);
    tree.add("turnedChild", Rectangle(100, 0, 100, 100), turned);
    return root;
}

TEST(ObjectHitTest, FindsTheTopmostHitTestableObjectUnderAPoint) {
    Tree tree;
    InputProbe* root = addHitTestObjects(tree);

    // Several points come in pairs, one that is hit only because of the transform and one that the
    // untransformed rectangle would have taken: (150, 80) and (110, 120) for rotated. The last
    // three check the root's edges: left and top belong to it, the right edge at x = 1000 does
    // not.
    struct Case {
        Vector2 point;
        const char* expected;  // "" for none
    } const cases[] = {
        {{150, 80}, "rotated"},   {{110, 120}, "root"},         {{280, 80}, "scaled"},
        {{270, 125}, "root"},     {{580, 180}, "clipped"},      {{620, 220}, "root"},
        {{710, 110}, "root"},     {{750, 350}, "root"},         {{110, 310}, "active"},
        {{180, 380}, "root"},     {{310, 310}, "root"},         {{510, 310}, "off"},
        {{160, 560}, "high"},     {{110, 510}, "low"},          {{310, 510}, "callback"},
        {{350, 550}, "root"},     {{510, 510}, "root"},
        {{800, 470}, "turnedChild"}, {{720, 520}, "root"},      {{-1, 5}, ""},
        {{999.9f, 0}, "root"},    {{1000, 0}, ""},
    };
    for (const Case& c : cases) {
        Object* found = root->getChildUnderPoint(c.point);
        // The search can return the object it was called on, as the many "root" answers show. Null
        // becomes an empty string, so a mismatch prints two names instead of pointers.
        EXPECT_EQ(found ? std::string(found->getName()) : std::string(), c.expected)
            << "at " << c.point.x << ", " << c.point.y;
    }
}

// Asked within any object of the tree, at points on a grid over it: the whole tree's answer when that lies
// within the object, else none.
TEST(ObjectHitTest, WithinASubtreeTheAnswerIsTheWholeTreesWhenItLiesThere) {
    Tree tree;
    InputProbe* root = addHitTestObjects(tree);
    // A subtree under an overlapping sibling drawn above it, and one under a sibling it overlaps.
    InputProbe* below = tree.add("below", Rectangle(0, 700, 300, 200), root);
    tree.add("belowChild", Rectangle(0, 0, 200, 100), below);
    tree.add("above", Rectangle(100, 750, 300, 200), root);
    // Counts the points that had an answer within the object asked about. Without the check after
    // the loops, a search that returned null everywhere would satisfy every comparison.
    int inside = 0;
    for (const auto& object : tree.objects) {
        // Runs from -5 to 995 in steps of 25, so the first row and column lie outside the root and
        // cover the case where the whole tree has no answer.
        for (float x = -5; x < 1010; x += 25) {
            for (float y = -5; y < 1010; y += 25) {
                Object* whole = root->getChildUnderPoint(x, y);
                const bool there = whole && (whole == object.get() || whole->isDescendantOf(object.get()));
                inside += there ? 1 : 0;
                // The search within an object must still respect what covers it. At (120, 770)
                // below, belowChild and above all contain the point; above is on top, so asking
                // within below gives null and not belowChild.
                ASSERT_EQ(root->getChildUnderPointWithin(object.get(), x, y), there ? whole : nullptr)
                    << "within " << object->getName() << " at " << x << ", " << y;
            }
        }
    }
    EXPECT_GT(inside, 0);
    // An object outside the tree holds no answer.
    InputProbe* stray = tree.add("stray", Rectangle(0, 0, 1000, 1000));
    // The stray's own rectangle contains (5, 5), but it was never attached to root, so containing
    // the point is not enough.
    EXPECT_EQ(root->getChildUnderPointWithin(stray, 5, 5), nullptr);
}

TEST(ObjectHitTest, ChildUnderCursorIsKeptUntilCleared) {
    Tree tree;
    InputProbe* root = tree.add("root", Rectangle(0, 0, 100, 100));
    InputProbe* child = tree.add("child", Rectangle(0, 0, 10, 10), root);
    // The cursor position is shared by the whole process, so it is put back at the end; otherwise
    // later tests would start with the cursor at (5, 5).
    const Vector2 saved = tarvoui::getCursorPosition();
    tarvoui::setCursorPosition(Vector2(5, 5));
    EXPECT_EQ(root->getChildUnderCursor(), child);
    // Moves the child to x = 50..60, away from the cursor at 5. The next query still names it
    // because the answer is cached; update() drops the cache and the query after it searches
    // again.
    child->setX(50);
    EXPECT_EQ(root->getChildUnderCursor(), child);
    root->update(0);
    EXPECT_EQ(root->getChildUnderCursor(), root);
    EXPECT_TRUE(root->isCursorInside());
    tarvoui::setCursorPosition(saved);
}

// A subtree that leaves the tree, usually to be destroyed, is forgotten by every cache above it at once,
// not at the next update.
TEST(ObjectHitTest, DetachedSubtreeLeavesNoCachedObjectUnderTheCursorAbove) {
    Tree tree;
    InputProbe* root = tree.add("root", Rectangle(0, 0, 100, 100));
    InputProbe* middle = tree.add("middle", Rectangle(0, 0, 50, 50), root);
    InputProbe* panel = tree.add("panel", Rectangle(0, 0, 20, 20), middle);
    InputProbe* leaf = tree.add("leaf", Rectangle(0, 0, 10, 10), panel);
    const Vector2 saved = tarvoui::getCursorPosition();
    tarvoui::setCursorPosition(Vector2(5, 5));
    EXPECT_EQ(root->getChildUnderCursor(), leaf);
    EXPECT_EQ(middle->getChildUnderCursor(), leaf);
    // The two queries above gave root and middle a cached answer each. What is detached is panel,
    // while both caches hold leaf below it, so the clearing must compare against the whole
    // departing subtree and reach every ancestor, not just the direct parent.
    middle->detachChild(panel);
    EXPECT_EQ(root->getChildUnderCursor(), middle);
    EXPECT_EQ(middle->getChildUnderCursor(), middle);
    tarvoui::setCursorPosition(saved);
}

// ------------------------------------------------------------------------------------- input offer

TEST(ObjectInput, PressGoesToTheTopmostTakerOnly) {
    Tree tree;
    InputProbe* root = tree.add("root", Rectangle(0, 0, 100, 100));
    InputProbe* low = tree.add("low", Rectangle(0, 0, 10, 10), root);
    InputProbe* high = tree.add("high", Rectangle(0, 0, 10, 10), root);
    low->setProperty("zorder", "1");
    high->setProperty("zorder", "5");
    // Both are willing at first, so the lone "high:down" entry shows that the offer stops at the
    // first taker. Once high declines, the same press moves on to low, and root is not asked in
    // either case.
    low->takeDown = high->takeDown = true;
    EXPECT_TRUE(root->onMouseDown(1));
    EXPECT_EQ(tree.take(), std::vector<std::string>{"high:down"});

    high->takeDown = false;
    EXPECT_TRUE(root->onMouseDown(1));
    EXPECT_EQ(tree.take(), (std::vector<std::string>{"high:down", "low:down"}));
}

TEST(ObjectInput, HitTestModesGatePressesButNotKeys) {
    Tree tree;
    InputProbe* root = tree.add("root", Rectangle(0, 0, 100, 100));
    InputProbe* child = tree.add("child", Rectangle(0, 0, 10, 10), root);
    // This mode leaves the offer as it is: child is asked first, then root itself, and the result
    // is false because neither takes it. The recursive mode set later stops presses and releases
    // before any handler runs, yet keys still reach the child.
    root->hitTest = Object::HIT_TEST_DISABLED;
    EXPECT_FALSE(root->onMouseDown(1));
    EXPECT_EQ(tree.take(), (std::vector<std::string>{"child:down", "root:down"}));

    root->hitTest = Object::HIT_TEST_DISABLED_RECURSIVE;
    EXPECT_FALSE(root->onMouseDown(1));
    EXPECT_FALSE(root->onMouseUp(1));
    EXPECT_TRUE(tree.take().empty());
    child->takeKey = true;
    EXPECT_TRUE(root->onKeyDown(65));
    EXPECT_EQ(tree.take(), std::vector<std::string>{"child:key"});
}

TEST(ObjectInput, DisabledTransparentAndHiddenObjectsTakeNothingNorDoTheirChildren) {
    Tree tree;
    InputProbe* root = tree.add("root", Rectangle(0, 0, 100, 100));
    InputProbe* middle = tree.add("middle", Rectangle(0, 0, 50, 50), root);
    tree.add("leaf", Rectangle(0, 0, 10, 10), middle)->takeKey = true;
    // Each entry puts middle into one blocking state. The loop resets all three properties first,
    // so every round tests a single cause. The leaf would take the key if it were asked, so a
    // false result with just "root:key" proves that the whole branch was skipped.
    const std::function<void()> states[] = {[&] { middle->enabled = false; }, [&] { middle->setAlpha(0); },
                                            [&] { middle->setVisible(false); }};
    for (const auto& apply : states) {
        middle->enabled = true;
        middle->setAlpha(255);
        middle->setVisible(true);
        apply();
        EXPECT_FALSE(root->onKeyDown(65));
        EXPECT_EQ(tree.take(), std::vector<std::string>{"root:key"});
    }
    // A disabled object is still drawn.
    middle->enabled = false;
    // The last round of the loop left middle hidden, so it has to be made visible again before
    // drawing. The expected order also shows that a parent draws before its children, the reverse
    // of the order in which input is offered.
    middle->setAlpha(255);
    middle->setVisible(true);
    recording::ScopedRenderSystem scoped;
    root->draw();
    EXPECT_EQ(tree.take(), (std::vector<std::string>{"root:draw", "middle:draw", "leaf:draw"}));
}

TEST(ObjectInput, ReleaseTakenByAChildCancelsTheParentAndEverythingAbove) {
    Tree tree;
    InputProbe* root = tree.add("root", Rectangle(0, 0, 100, 100));
    InputProbe* a = tree.add("a", Rectangle(), root);
    InputProbe* b = tree.add("b", Rectangle(), root);
    InputProbe* c = tree.add("c", Rectangle(), root);
    tree.add("cChild", Rectangle(), c);
    a->setProperty("zorder", "1");
    b->setProperty("zorder", "2");
    c->setProperty("zorder", "3");
    b->takeUp = true;
    // Children are asked in falling z-order, each one's own children before itself, until b takes
    // the release; a, the lowest, is never reached. The cancels then go to root and to c, which
    // had already declined, and run from parent to child: c before cChild. The taker b gets none.
    EXPECT_TRUE(root->onMouseUp(1));
    EXPECT_EQ(tree.take(), (std::vector<std::string>{"cChild:up", "c:up", "b:up", "root:cancel", "c:cancel",
                                                     "cChild:cancel"}));

    // Nobody takes it: the parent's own handler decides.
    b->takeUp = false;
    EXPECT_FALSE(root->onMouseUp(1));
    EXPECT_EQ(tree.take(),
              (std::vector<std::string>{"cChild:up", "c:up", "b:up", "a:up", "root:up"}));
}

// Adds nothing to UiTest but a suite name. Googletest allows one fixture class per suite, so these
// tests cannot share the name ObjectInput with the plain TESTs above.
class ObjectInputWithDataset : public tarvoui::testing::UiTest {};

TEST_F(ObjectInputWithDataset, PressOnAHitTestableObjectClearsTheFocus) {
    Tree tree;
    InputProbe* root = tree.add("root", Rectangle(0, 0, 100, 100));
    InputProbe* field = tree.add("field", Rectangle(0, 0, 10, 10), root);
    // Declared after the tree, so it is destroyed first, while the objects registered with it
    // still exist.
    tarvoui::Dataset dataset("", "input");
    dataset.registerObjects(root);
    field->setFocused(true);
    ASSERT_TRUE(field->isFocused());
    root->hitTest = Object::HIT_TEST_DISABLED;
    field->hitTest = Object::HIT_TEST_DISABLED;
    root->onMouseDown(1);
    EXPECT_TRUE(field->isFocused());
    root->hitTest = Object::HIT_TEST_ENABLED;
    // Nobody takes this press, yet the focus goes: clearing it depends on the hit-test mode and
    // not on the answer of a handler. The single keyboard hide counted below also confirms that
    // the earlier press, with both objects disabled for hit tests, hid nothing.
    EXPECT_FALSE(root->onMouseDown(1));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(window.keyboardHides, 1);
}

// ------------------------------------------------------------------------------------------ drawing

class ObjectDrawing : public ::testing::Test {
protected:
    // Starts with one pixel per unit. Clipping computes its viewport from both rectangles, so they
    // must be set before anything with clip is drawn.
    void SetUp() override {
        system.setOrthoProjection(Rectangle(0, 0, 800, 600));
        system.setViewport(Rectangle(0, 0, 800, 600));
    }
    recording::ScopedRenderSystem scoped;
    // Must stay below scoped: members are initialised in the order of their declaration, and this
    // reference binds to a part of that object.
    recording::RecordingRenderSystem& system = scoped.system;
    Tree tree;
};

// Maps a 2D point through a column-major matrix, taking z as 0 and w as 1: elements 12 and 13 are
// the translation. With an identity matrix whose elements 12 and 13 are 40 and 30, (5, 7) becomes
// (45, 37).
vtypes::Vector2 apply(const vtypes::Matrix4& m, Vector2 p) {
    return Vector2(m.m[0] * p.x + m.m[4] * p.y + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[13]);
}

TEST_F(ObjectDrawing, DrawSpaceMatchesTheHitTestTransform) {
    InputProbe* root = tree.add("root", Rectangle(40, 30, 400, 300));
    InputProbe* middle = tree.add("middle", Rectangle(20, 10, 200, 100), root);
    InputProbe* leaf = tree.add("leaf", Rectangle(5, 7, 60, 20), middle);
    root->setAngle(30);
    middle->setScale(1.5f, -0.5f);
    middle->setCenter(10, 80);
    leaf->setAngle(-100);
    vtypes::Matrix4 seen;
    // Captured while the leaf draws, since the matrix is back to its initial state once draw()
    // returns. The size check below ensures that all three objects drew, so the comparison does
    // not run on a matrix that was never filled.
    leaf->onDraw = [&] { seen = system.modelviewMatrix; };
    root->draw();
    ASSERT_EQ(tree.take().size(), 3u);
    for (const Vector2& p : {Vector2(0, 0), Vector2(60, 0), Vector2(13, 17)}) {
        // Content is drawn with the object's centre at the origin, whereas hit-test coordinates
        // start at its top left corner. The leaf is 60 by 20, so its corner (0, 0) is drawn at
        // (-30, -10).
        const Vector2 drawn = apply(seen, p - leaf->getCenter());
        const Vector2 mapped = leaf->transformToAncestorSpace(p, nullptr);
        EXPECT_NEAR(drawn.x, mapped.x, 1e-3);
        EXPECT_NEAR(drawn.y, mapped.y, 1e-3);
    }
    EXPECT_EQ(system.appliedModelview.m[12], vtypes::Matrix4().m[12]);  // restored after the tree
    EXPECT_EQ(system.modelviewMatrix.m[0], 1.0f);
}

TEST_F(ObjectDrawing, ClippedChildDrawsIntoItsParentsBoundsAndRestoresTheView) {
    InputProbe* root = tree.add("root", Rectangle(0, 0, 800, 600));
    InputProbe* parent = tree.add("parent", Rectangle(100, 100, 200, 100), root);
    InputProbe* child = tree.add("child", Rectangle(150, 50, 200, 200), parent);
    child->clip = true;
    Rectangle viewport, projection;
    // Reads the view during the child's draw, because the clipped view is gone afterwards. If the
    // child is skipped, both variables keep their old values, so the last case below looks at the
    // journal instead.
    child->onDraw = [&] {
        viewport = system.getViewport();
        projection = system.getOrthoProjection();
    };
    system.setViewport(Rectangle(0, 0, 1600, 1200));  // two pixels per unit
    root->draw();
    // The parent covers (100, 100, 200, 100) in units, doubled to pixels for the viewport. The
    // projection keeps units and the visible size, and its origin is the negated corner of the
    // visible part, hence -100, -100.
    EXPECT_EQ(viewport, Rectangle(200, 200, 400, 200));
    EXPECT_EQ(projection, Rectangle(-100, -100, 200, 100));
    EXPECT_EQ(system.getViewport(), Rectangle(0, 0, 1600, 1200));
    EXPECT_EQ(system.getOrthoProjection(), Rectangle(0, 0, 800, 600));

    // The part of the parent inside the viewport only.
    parent->setPosition(-50, 550);
    root->draw();
    // The parent now spans -50..150 by 550..650, of which 0..150 by 550..600 is visible. Doubled,
    // that is the viewport (0, 1100, 300, 100); the projection again has the negated corner, (0,
    // -550), and the visible size of 150 by 50.
    EXPECT_EQ(viewport, Rectangle(0, 1100, 300, 100));
    EXPECT_EQ(projection, Rectangle(0, -550, 150, 50));

    // A parent wholly outside the viewport: nothing of the child is drawn.
    tree.take();
    parent->setPosition(900, 100);
    root->draw();
    EXPECT_EQ(tree.take(), (std::vector<std::string>{"root:draw", "parent:draw"}));
}

TEST_F(ObjectDrawing, InvisibleTransparentAndFlatObjectsSkipTheirSubtree) {
    InputProbe* root = tree.add("root", Rectangle(0, 0, 800, 600));
    InputProbe* middle = tree.add("middle", Rectangle(0, 0, 10, 10), root);
    tree.add("leaf", Rectangle(0, 0, 10, 10), middle);
    // The same limits as in hit testing: alpha 0 and a scale of 0.00005 count as not there at all.
    // Neither middle nor leaf may draw, even though the leaf itself is visible and opaque.
    const std::function<void()> states[] = {[&] { middle->setVisible(false); }, [&] { middle->setAlpha(0); },
                                            [&] { middle->setScale(0.00005f, 1); }};
    for (const auto& apply : states) {
        middle->setVisible(true);
        middle->setAlpha(255);
        middle->setScale(1, 1);
        apply();
        root->draw();
        EXPECT_EQ(tree.take(), std::vector<std::string>{"root:draw"});
    }
}

TEST_F(ObjectDrawing, DebugOverlayShowsFillOutlineAndPivot) {
    InputProbe* root = tree.add("root", Rectangle(0, 0, 40, 20));
    InputProbe* blocked = tree.add("blocked", Rectangle(0, 0, 10, 10), root);
    InputProbe* under = tree.add("under", Rectangle(0, 0, 10, 10), blocked);
    blocked->hitTest = Object::HIT_TEST_DISABLED_RECURSIVE;
    // With a zero colour no fill is drawn, so blocked and under contribute three line strips each
    // while root, with its default colour, adds a triangle strip in front of its three.
    blocked->debugColor = tarvo::Color(0, 0, 0, 0);
    under->debugColor = tarvo::Color(0, 0, 0, 0);
    // A global switch, turned off again right after the draw so that later tests record no overlay
    // calls.
    tarvoui::drawDebugOutlines = true;
    root->draw();
    tarvoui::drawDebugOutlines = false;
    std::vector<std::pair<int, tarvo::Color>> plain;
    for (const recording::Call& call : system.calls)
        if (call.name == "renderPlainTinted")
            plain.emplace_back(call.op, call.color);
    const int strip = static_cast<int>(tarvo::RenderOperation::TriangleStrip);
    const int lines = static_cast<int>(tarvo::RenderOperation::LineStrip);
    const tarvo::Color white(255, 255, 255, 255), green(0, 255, 0, 255);
    // The first line strip of each object tells its hit-test state: green for root, red for
    // blocked, which disables its subtree, and cyan for under, which is shut off by its parent.
    // The white and green strips repeat unchanged for every object.
    const std::vector<std::pair<int, tarvo::Color>> expected{
        {strip, tarvo::Color(0, 0, 0, 32)}, {lines, tarvo::Color(0, 255, 0, 96)}, {lines, white}, {lines, green},
        {lines, tarvo::Color(255, 0, 0, 96)}, {lines, white}, {lines, green},
        {lines, tarvo::Color(0, 255, 255, 96)}, {lines, white}, {lines, green}};
    EXPECT_EQ(plain, expected);
    const recording::Call& fill = *std::find_if(system.calls.begin(), system.calls.end(),
                                                [](const recording::Call& c) { return c.name == "renderPlainTinted"; });
    // The root is 40 by 20 and drawn around its centre, so the fill runs from -20 to 20 and from
    // -10 to 10; vertex 0 is on the left edge and vertex 3 on the bottom one.
    EXPECT_EQ(fill.plain[0].x, -20);
    EXPECT_EQ(fill.plain[3].y, 10);
}

}  // namespace
