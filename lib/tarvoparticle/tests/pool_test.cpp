// The block pool particles come from. The library leaves it out under AddressSanitizer, so this test
// builds it in explicitly: it runs the pool in every tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "tarvoparticle/particle.h"

using tarvoparticle::Particle;

namespace {

// A particle kind of another size: it must come from the ordinary heap and go back there.
struct TaggedParticle : Particle {
    char tag[40] = {};
};

}  // namespace

TEST(ParticlePool, ADeletedParticlesSlotIsTheNextOneGiven) {
    Particle* first = new Particle;
    Particle* second = new Particle;
    EXPECT_NE(first, second);
    delete first;
    Particle* again = new Particle;
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->timer, 0.0f);  // constructed afresh in the old slot
    EXPECT_EQ(again->life, 1.0f);
    delete again;
    delete second;
    delete static_cast<Particle*>(nullptr);
}

TEST(ParticlePool, ParticlesAcrossSeveralBlocksAreSeparateAndReused) {
    constexpr int kCount = 5000;  // several blocks of slots
    std::vector<Particle*> particles;
    std::set<std::uintptr_t> addresses;
    for (int i = 0; i < kCount; ++i) {
        Particle* p = new Particle;
        p->timer = float(i);
        p->position = vtypes::Vector3(float(i), 0.0f, 0.0f);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(Particle), 0u);
        particles.push_back(p);
        addresses.insert(reinterpret_cast<std::uintptr_t>(p));
    }
    ASSERT_EQ(addresses.size(), std::size_t(kCount));
    std::uintptr_t previous = 0;
    for (std::uintptr_t address : addresses) {  // no two overlap
        if (previous) {
            EXPECT_GE(address - previous, sizeof(Particle));
        }
        previous = address;
    }
    for (int i = 0; i < kCount; ++i)  // nothing written over another
        ASSERT_EQ(particles[i]->timer, float(i));
    for (Particle* p : particles)
        delete p;
    for (int i = 0; i < kCount; ++i) {  // the freed slots serve the next particles
        particles[i] = new Particle;
        EXPECT_TRUE(addresses.count(reinterpret_cast<std::uintptr_t>(particles[i])));
    }
    for (Particle* p : particles)
        delete p;
}

TEST(ParticlePool, ParticlesOfAnotherSizeUseTheHeap) {
    std::unique_ptr<Particle> tagged(new TaggedParticle);
    static_cast<TaggedParticle*>(tagged.get())->tag[39] = 'x';
    const void* taggedAddress = tagged.get();
    tagged.reset();  // deleted through the base: the size tells the pool it is not one of its slots
    Particle* next = new Particle;
    EXPECT_NE(static_cast<void*>(next), taggedAddress) << "a heap block entered the pool";
    delete next;
}
