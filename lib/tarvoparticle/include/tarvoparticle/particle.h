#pragma once
// One live particle. It belongs to the space that updates it.

#include <cstddef>

#include <tarvo/color.h>
#include <vtypes/vector2.h>
#include <vtypes/vector3.h>

namespace tarvoparticle {

class Particle {
public:
    virtual ~Particle() = default;

    // Particles come from a pool of whole blocks, so those of a space lie close together in memory.
    // Main thread only, like everything that creates or deletes particles.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer, std::size_t size) noexcept;

    bool isAlive() const { return timer < life; }

    float timer = 0.0f;           // seconds lived
    float life = 1.0f;            // seconds to live
    vtypes::Vector3 position;
    vtypes::Vector3 direction;    // velocity, units per second
    vtypes::Vector2 size{1.0f, 1.0f};  // multiplier of the texture's pixel size
    float scale = 1.0f;
    float angle = 0.0f;           // degrees
    tarvo::Color colour;          // opaque white
};

// How far a particle is through its life, 0..1; 1 for a life of 0 or less.
inline float lifeRatio(const Particle& particle) {
    if (particle.life <= 0.0f)
        return 1.0f;
    const float ratio = particle.timer / particle.life;
    return ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
}

}  // namespace tarvoparticle
