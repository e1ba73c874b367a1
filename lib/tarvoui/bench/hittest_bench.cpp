// The object under a point in a 2,000-object tree six levels deep with clipping, against a plain scan
// of precomputed bounding rectangles (the least any search can do: one rectangle test per object).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "tarvoui/object.h"

namespace {

using tarvoui::Object;
using vtypes::Rectangle;
using vtypes::Vector2;

// Builds one random object tree on first use and puts the same 64 points to both searches. The
// tree is finished before it is flattened into rectangles, so the scan covers every object in
// drawing order. The two sides may pick different objects, since a rotated object's bounding
// rectangle also covers points outside the object.
constexpr int kObjects = 2000;
constexpr int kDepth = 6;

struct Scene {
    std::vector<std::unique_ptr<Object>> objects;  // [0] is the root
    std::vector<Rectangle> bounds;                 // window-space bounding rectangles, drawing order
    std::vector<Vector2> points;

    Scene() {
        std::mt19937 random(1234);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
        std::vector<int> depth{0};
        objects.push_back(std::make_unique<Object>("root", Rectangle(0, 0, 1024, 768)));
        while (static_cast<int>(objects.size()) < kObjects) {
            // A parent above the deepest level; deeper levels get most of the objects.
            int parentIndex;
            // Draws again until the parent lies at depth 0 to 4, which puts children at depth 5 at
            // most. The root always qualifies, so the loop ends.
            do {
                parentIndex = std::uniform_int_distribution<int>(0, static_cast<int>(objects.size()) - 1)(random);
            } while (depth[parentIndex] >= kDepth - 1);
            Object* parent = objects[parentIndex].get();
            const float w = uniform(20, parent->getWidth() * 0.8f + 20);
            const float h = uniform(20, parent->getHeight() * 0.8f + 20);
            // For a parent 100 wide, w is 20 to 100; at w = 100, x runs from -10 to 50, so at
            // least half the child's width stays inside the right edge.
            auto child = std::make_unique<Object>("o", Rectangle(uniform(-10, parent->getWidth() - w * 0.5f),
                                                                 uniform(-10, parent->getHeight() - h * 0.5f), w, h));
            // The size is still the child's own index here: 3, 6, 9 clip, 7 and 14 are rotated, 21
            // is both.
            child->clip = objects.size() % 3 == 0;
            if (objects.size() % 7 == 0)
                child->setAngle(uniform(-30, 30));
            parent->attachChild(child.get());
            objects.push_back(std::move(child));
            depth.push_back(depth[parentIndex] + 1);
        }
        collect(objects[0].get());
        for (int i = 0; i < 64; ++i)
            points.emplace_back(uniform(0, 1024), uniform(0, 768));
    }

    // Parents go in before their children, so a later entry is drawn over an earlier one.
    void collect(Object* object) {
        bounds.push_back(object->getBoundingRect(nullptr));
        for (Object* child : object->childObjects)
            collect(child);
    }
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_ChildUnderPoint_ours(benchmark::State& state) {
    // Fetched ahead of the loop, so building the scene is not timed.
    Scene& s = scene();
    Object* root = s.objects[0].get();
    for (auto _ : state)
        for (const Vector2& p : s.points)
            benchmark::DoNotOptimize(root->getChildUnderPoint(p));
}
BENCHMARK(BM_ChildUnderPoint_ours)->Name("ChildUnderPoint/ours");

void BM_ChildUnderPoint_ref(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        for (const Vector2& p : s.points) {
            int found = -1;
            // Runs backwards so that the first hit is the topmost rectangle and the scan can stop
            // there.
            for (int i = static_cast<int>(s.bounds.size()) - 1; i >= 0; --i) {
                const Rectangle& r = s.bounds[i];
                if (r.x <= p.x && p.x < r.x + r.w && r.y <= p.y && p.y < r.y + r.h) {
                    found = i;
                    break;
                }
            }
            benchmark::DoNotOptimize(found);
        }
    }
}
BENCHMARK(BM_ChildUnderPoint_ref)->Name("ChildUnderPoint/ref");

}  // namespace
