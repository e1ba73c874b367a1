// Drawing when memory runs out. This binary replaces the global allocation functions, so that a test
// can make every allocation above a size fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <new>

#include "tarvoparticle/emitter.h"
#include "tarvoparticle/space.h"
#include "testing.h"

namespace {

// Swaps global new and delete for malloc and free with a size limit in between: the replaced new
// forms go through allocate, which compares the request with failAbove. FailingAbove lowers that
// limit for a scope, and the test draws inside such a scope and again after it. The limit is a
// constant from program start, so allocations made during static initialisation already pass.
std::size_t failAbove = std::numeric_limits<std::size_t>::max();

void* allocate(std::size_t size) {
    if (size > failAbove)
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like a failure here, so a zero-size request asks
    // for one byte.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// Allocations above `bytes` fail while it lives.
struct FailingAbove {
    explicit FailingAbove(std::size_t bytes) { failAbove = bytes; }
    ~FailingAbove() { failAbove = std::numeric_limits<std::size_t>::max(); }
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // A bad_alloc leaving this noexcept function would end the program, so it becomes the null
    // that nothrow callers check for.
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

using namespace tarvoparticle;
using particletesting::LogCapture;

TEST(EmitterMemory, ADrawWithoutMemoryForItsVerticesDrawsNothingAndThrowsNothing) {
    LogCapture log;
    recording::ScopedRenderSystem render;
    particletesting::TexturedSpace textured(render.system);
    Space& space = textured.space;
    Emitter* emitter = textured.emitter;
    emitter->setProperty("emission_rate", "100");
    emitter->setProperty("limit", "65535");  // 65,535 x 6 vertices of 24 bytes: over 9 MB
    // 100 per second over 0.05 s gives about five particles, yet the warning below names 65535:
    // the limit sizes the request, not the live count.
    space.update(0.05f);
    {
        // 1,048,576 bytes: the vertices need 9,437,040 and are refused, while small allocations
        // such as log lines still succeed.
        FailingAbove oneMegabyte(1 << 20);
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_NO_THROW(space.draw(tarvo::Color(), vtypes::Vector2()));
            EXPECT_NO_THROW(space.draw(tarvo::Color(255, 0, 0, 255), vtypes::Vector2()));
        }
    }
    EXPECT_EQ(render.system.countCalls("renderColoredTextured"), 0);
    int warnings = 0;
    for (const ystr& line : log.lines)
        warnings += line == "WARNING: Emitter 'e': no memory to draw 65535 particles; not drawn.";
    // Four draws failed above, but the emitter warns once.
    EXPECT_EQ(warnings, 1);

    space.draw(tarvo::Color(), vtypes::Vector2());  // memory back: drawn again
    EXPECT_EQ(render.system.countCalls("renderColoredTextured"), 1);
}
