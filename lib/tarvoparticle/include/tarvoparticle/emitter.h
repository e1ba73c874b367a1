#pragma once
// An emitter creates the particles of its space (when, how many, where and with which start values)
// and draws them as textured, coloured, optionally turned quads, one draw call per emitter.

#include <deque>
#include <vector>

#include <tarvo/rendersystem.h>
#include <tarvoparticle/activeobject.h>
#include <tarvoparticle/particle.h>
#include <vtypes/vector2.h>

namespace tarvoparticle {

class Space;

enum class EmitterType { Point = 0, Box = 1, HollowBox = 2, Sphere = 3, HollowSphere = 4, Cylinder = 5, HollowCylinder = 6 };

class Emitter : public SpaceObject {
public:
    // The largest "limit"; a file's limit is clamped to 0..kMaxLimit before anything is allocated.
    static constexpr int kMaxLimit = 65535;

    // An empty name is replaced by "Emitter" and the next number.
    explicit Emitter(const ystr& name);
    // Properties and emission state; no texture, space, particles or vertices.
    Emitter(const Emitter& other);
    Emitter& operator=(const Emitter&) = delete;
    ~Emitter() override;

    PropertyList getPropertyDescriptions() const override;
    // The emitter's properties; other names go to SpaceObject.
    bool setProperty(const ystr& property, const ystr& value);

    // Runs emission for `timeDelta` seconds (called by the space's step).
    void update(float timeDelta);
    // Draws the live particles; nothing (with a warning, once) when there is no memory for them.
    void draw(const vtypes::Vector2& offset);
    void draw(const vtypes::Vector2& offset, const tarvo::Color& colour);
    // Timers and loops back to the start, running again, no particles.
    void reset();
    // Forgets the dead particles at the front of the queue (they belong to the space).
    void dropDeadParticles();

    vtypes::Vector3 getDimensions() const { return dimensions; }
    void setDimensions(const vtypes::Vector3& value) { dimensions = value; }
    vtypes::Vector3 getMinDirection() const { return direction.min; }
    vtypes::Vector3 getMaxDirection() const { return direction.max; }
    void setMinDirection(const vtypes::Vector3& value) { direction.min = value; }
    void setMaxDirection(const vtypes::Vector3& value) { direction.max = value; }
    vtypes::Vector2 getMinSize() const { return size.min; }
    vtypes::Vector2 getMaxSize() const { return size.max; }
    void setMinSize(const vtypes::Vector2& value) { size.min = value; }
    void setMaxSize(const vtypes::Vector2& value) { size.max = value; }

    EmitterType getType() const { return type; }
    int getLimit() const { return limit; }
    // The most particles alive at once, clamped to 0..kMaxLimit (with a warning); a new limit drops
    // the vertex buffer.
    void setLimit(int value);
    int getLiveCount() const { return liveCount; }
    bool isRunning() const { return running; }
    bool isInLoopDelay() const { return inLoopDelay; }
    int getLoopsDone() const { return loopsDone; }
    float getEmissionTimer() const { return emissionTimer; }
    float getLoopTimer() const { return loopTimer; }
    tarvo::BlendMode getBlendMode() const { return blendMode; }
    tarvo::ColorMode getColorMode() const { return colorMode; }
    const std::deque<Particle*>& getParticles() const { return particles; }
    // The vertex buffer of limit x 6 vertices. It is made on first use (the first draw) and kept
    // while the limit stays, so prototypes that are never drawn hold none.
    const tarvo::ColoredTexturedVertex* getVertices();

    tarvo::Texture* getTexture() const { return texture; }
    void setTexture(tarvo::Texture* value) { texture = value; }
    Space* getSpace() const { return space; }
    void setSpace(Space* value) { space = value; }

private:
    void spawnParticle(float timeOffset);
    vtypes::Vector3 spawnOffset() const;
    // Takes whole periods off the loop timer, counting loops.
    void countLoops(float period);
    static constexpr int kMaxLoopsDone = 2000000000;
    void drawParticles(const vtypes::Vector2& offset, const tarvo::Color* tint);
    // drawParticles, turning an allocation failure into a frame without these particles.
    void drawWithinMemory(const vtypes::Vector2& offset, const tarvo::Color* tint);

    EmitterType type = EmitterType::Point;
    vtypes::Vector3 dimensions{1.0f, 1.0f, 1.0f};
    tarvo::BlendMode blendMode = tarvo::BlendMode::Default;
    tarvo::ColorMode colorMode = tarvo::ColorMode::Default;
    float colorModeFactor = 1.0f;
    float emissionRate = 0.0f;
    float duration = -1.0f;
    float delay = 0.0f;
    float loopDelay = 0.0f;
    int loops = -1;
    bool reverseRendering = false;
    RangeFloat life{1.0f, 1.0f};
    RangeVector3 direction;
    RangeVector2 size{vtypes::Vector2(1.0f, 1.0f), vtypes::Vector2(1.0f, 1.0f)};
    RangeFloat scale{1.0f, 1.0f};
    RangeFloat angle{0.0f, 0.0f};

    float emissionTimer = 0.0f;
    float loopTimer = 0.0f;
    float totalTime = 0.0f;
    bool running = true;
    int loopsDone = 0;
    int liveCount = 0;
    bool inLoopDelay = false;
    int limit = 10;

    tarvo::Texture* texture = nullptr;
    Space* space = nullptr;
    std::deque<Particle*> particles;
    std::vector<tarvo::ColoredTexturedVertex> vertices;  // limit x 6, texture coordinates set once
    bool drawFailed = false;  // the warning about a draw without memory was logged
};

}  // namespace tarvoparticle
