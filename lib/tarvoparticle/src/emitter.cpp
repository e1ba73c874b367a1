/*
 * Spawns particles in step with a space and turns the living ones into textured quads. Each update
 * drops dead particles from the front of the list, advances the delay and loop timers, and hands
 * new particles to the space, which moves and deletes them; the emitter only keeps pointers.
 * Drawing walks the same list, oldest or newest first, and fills a vertex buffer of six vertices
 * per allowed particle. The buffer is made lazily and thrown away when the limit changes or memory
 * runs out.
 */
#include <tarvoparticle/emitter.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <tarvo/valuetext.h>
#include <tarvoparticle/space.h>
#include <yktypes/log.h>
#include <yktypes/random.h>

#include "propertylists.h"

namespace tarvoparticle {

namespace {

// setProperty casts the position of a word straight to the enum value, so the order must follow
// the enum, and the word counts passed there must match these arrays.
const char* const kTypeWords[] = {"Point", "Box", "HollowBox", "Sphere", "HollowSphere", "Cylinder", "HollowCylinder"};
const char* const kBlendWords[] = {"default", "alpha", "add", "subtract", "overwrite"};
const char* const kColorModeWords[] = {"default", "multiply", "lerp", "alpha_map"};

// A fresh random value in [0, 1).
float unit() { return static_cast<float>(yktypes::randomInt()) / 32768.0f; }

float drawFrom(const RangeFloat& range) {
    // A fixed value uses up no random number. Otherwise a range of 2 to 6 with a draw of 0.25
    // gives 2 + 4 * 0.25 = 3.
    if (range.min == range.max)
        return range.min;
    return range.min + (range.max - range.min) * unit();
}

vtypes::Vector3 drawFrom(const RangeVector3& range) {
    if (range.min.x == range.max.x && range.min.y == range.max.y && range.min.z == range.max.z)
        return range.min;
    // One random number scales all three components, so results lie on the straight line between
    // min and max, not throughout the box they span.
    return range.min + (range.max - range.min) * unit();
}

vtypes::Vector2 drawFrom(const RangeVector2& range) {
    if (range.min == range.max)
        return range.min;
    return range.min + (range.max - range.min) * unit();
}

float sinOf(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }
float cosOf(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }

}  // namespace

Emitter::Emitter(const ystr& name) : SpaceObject(name, "Emitter") {}

// Settings and timers carry over, so a copy made mid-run continues at the same point of its cycle.
// The particle list is left empty because those particles belong to the space of the other
// emitter; liveCount is counted again by the next update.
Emitter::Emitter(const Emitter& other)
    : SpaceObject(other),
      type(other.type),
      dimensions(other.dimensions),
      blendMode(other.blendMode),
      colorMode(other.colorMode),
      colorModeFactor(other.colorModeFactor),
      emissionRate(other.emissionRate),
      duration(other.duration),
      delay(other.delay),
      loopDelay(other.loopDelay),
      loops(other.loops),
      reverseRendering(other.reverseRendering),
      life(other.life),
      direction(other.direction),
      size(other.size),
      scale(other.scale),
      angle(other.angle),
      emissionTimer(other.emissionTimer),
      loopTimer(other.loopTimer),
      totalTime(other.totalTime),
      running(other.running),
      loopsDone(other.loopsDone),
      liveCount(other.liveCount),
      inLoopDelay(other.inLoopDelay),
      limit(other.limit) {}

Emitter::~Emitter() = default;

PropertyList Emitter::getPropertyDescriptions() const {
    static const PropertyList own{
        {"type", PropertyDescription::Enum},           {"dimensions", PropertyDescription::Vector3},
        {"blend_mode", PropertyDescription::Enum},     {"color_mode", PropertyDescription::Enum},
        {"color_mode_factor", PropertyDescription::Float}, {"emission_rate", PropertyDescription::Float},
        {"duration", PropertyDescription::Float},      {"delay", PropertyDescription::Float},
        {"loop_delay", PropertyDescription::Float},    {"loops", PropertyDescription::Int},
        {"limit", PropertyDescription::Int},           {"reverse_rendering", PropertyDescription::Bool},
        {"life", PropertyDescription::RangeFloat},     {"direction", PropertyDescription::RangeVector3},
        {"size", PropertyDescription::RangeVector2},   {"scale", PropertyDescription::RangeFloat},
        {"angle", PropertyDescription::RangeFloat}};
    return extendList(SpaceObject::getPropertyDescriptions(), own);
}

// Returns true for every property known here, even when an enum word is rejected: that logs a
// warning and keeps the former value. Names not handled here go on to the base class.
bool Emitter::setProperty(const ystr& property, const ystr& value) {
    const auto readEnum = [&](const char* const* words, int count, auto& target) {
        const int index = text::findWord(value, words, count);
        if (index < 0)
            yktypes::Log::warnf(kLogTag, "Value '%s' does not exist for property '%s' in '%s'!", value.c_str(),
                                property.c_str(), name.c_str());
        else
            target = static_cast<std::remove_reference_t<decltype(target)>>(index);
    };
    if (property == "type")
        readEnum(kTypeWords, 7, type);
    else if (property == "dimensions")
        dimensions = tarvo::stringToVector3(value);
    else if (property == "blend_mode")
        readEnum(kBlendWords, 5, blendMode);
    else if (property == "color_mode")
        readEnum(kColorModeWords, 4, colorMode);
    else if (property == "color_mode_factor")
        colorModeFactor = value.toFloat();
    else if (property == "emission_rate")
        emissionRate = value.toFloat();
    else if (property == "duration")
        duration = value.toFloat();
    else if (property == "delay")
        delay = value.toFloat();
    else if (property == "loop_delay")
        loopDelay = value.toFloat();
    else if (property == "limit")
        setLimit(value.toInt());
    else if (property == "loops")
        loops = value.toInt();
    else if (property == "reverse_rendering")
        reverseRendering = value.toBool();
    else if (property == "life")
        life = text::readRangeFloat(value);
    else if (property == "scale")
        scale = text::readRangeFloat(value);
    else if (property == "angle")
        angle = text::readRangeFloat(value);
    else if (property == "direction")
        direction = text::readRangeVector3(value);
    else if (property == "size")
        size = text::readRangeVector2(value);
    else
        return SpaceObject::setProperty(property, value);
    return true;
}

void Emitter::setLimit(int value) {
    const int clamped = std::clamp(value, 0, kMaxLimit);
    if (clamped != value)
        yktypes::Log::warnf(kLogTag, "Emitter '%s': limit %d clamped to %d.", name.c_str(), value, clamped);
    // An unchanged limit keeps the vertex buffer. Lowering the limit removes no particles: update
    // stops spawning until enough have died, and writeQuads stops at the end of the smaller
    // buffer.
    if (clamped == limit)
        return;
    limit = clamped;
    std::vector<tarvo::ColoredTexturedVertex>().swap(vertices);  // made again for the new limit when drawn
}

// Makes the buffer on first use and after each change of limit; the pointer holds only until the
// next such change. The allocation may throw, which drawWithinMemory catches for the drawing path.
const tarvo::ColoredTexturedVertex* Emitter::getVertices() {
    const std::size_t size = static_cast<std::size_t>(limit) * 6;
    if (vertices.size() != size) {
        // Texture coordinates are written once; drawing only rewrites positions and colours.
        static const float kU[6] = {0, 1, 0, 1, 0, 1};
        // Read together with kU, the entries stand for corners c0, c1, c2, c1, c2, c3. writeQuads
        // stores positions in this same order, so the two must change together.
        static const float kV[6] = {0, 0, 1, 0, 1, 1};
        vertices.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            vertices[i].color = 0xFFFFFFFFu;
            vertices[i].u = kU[i % 6];
            vertices[i].v = kV[i % 6];
        }
    }
    return vertices.data();
}

// Stops at the first living particle, so a short-lived one behind it stays listed after its death.
// That is why update counts the living one by one and writeQuads skips the dead. Nothing is
// deleted here, as the space does that.
void Emitter::dropDeadParticles() {
    while (!particles.empty() && !particles.front()->isAlive())
        particles.pop_front();
}

void Emitter::reset() {
    emissionTimer = 0.0f;
    loopTimer = 0.0f;
    totalTime = 0.0f;
    loopsDone = 0;
    running = true;
    liveCount = 0;
    inLoopDelay = false;
    // Only the pointers are dropped. Space::reset has already deleted the particles when it calls
    // this, so nothing in reset may look at them.
    particles.clear();
}

// Takes whole periods off loopTimer and counts them: a timer of 7 with a period of 3 ends at 1
// with two more loops. The period must be positive, which update ensures by testing duration and
// loopDelay first.
void Emitter::countLoops(float period) {
    // One period at a time as long as that is cheap; a huge step is settled by division.
    for (int i = 0; i < 1000 && loopTimer >= period; ++i) {
        loopTimer -= period;
        // The count stops at its maximum instead of overflowing in an emitter that loops without
        // end.
        if (loopsDone < kMaxLoopsDone)
            ++loopsDone;
    }
    if (loopTimer >= period) {
        loopTimer = std::fmod(loopTimer, period);
        loopsDone = kMaxLoopsDone;
    }
}

// Runs the cleanup and the count even when disabled, while the timers stand still. After that the
// order matters: the delay may shorten dt, the loop state decides whether to emit, and only then
// does the emission timer advance.
void Emitter::update(float timeDelta) {
    dropDeadParticles();
    liveCount = 0;
    for (const Particle* particle : particles)
        liveCount += particle->isAlive();
    if (!enabled)
        return;
    float dt = timeDelta;
    totalTime += dt;
    loopTimer += dt;
    if (delay > 0.0f) {
        if (delay >= totalTime)
            return;
        // Only the part of this step after the delay counts. With a delay of 1 and steps of 0.4,
        // the third step ends at 1.2, so loopTimer and dt both become about 0.2.
        if (delay > totalTime - dt) {
            loopTimer -= delay;
            if (!(loopTimer > dt))
                dt = loopTimer;
        }
    }
    if (running) {
        inLoopDelay = false;
        if (duration > 0.0f && loopTimer >= duration) {
            // With a duration of 2 and a loop delay of 1 the period is 3. At 2.5 nothing is
            // counted and the emitter pauses; at 3.1 the timer falls to 0.1, one loop is counted
            // and emission resumes. A loop thus counts when its pause ends.
            if (loopDelay > 0.0f) {
                countLoops(duration + loopDelay);
                inLoopDelay = loopTimer >= duration;
            } else {
                countLoops(duration);
            }
        }
        // A loops value of zero or less never stops the emitter. Once running is false, update
        // does not set it again; reset does.
        if (loops > 0 && loopsDone >= loops)
            running = false;
    }
    if (!running || inLoopDelay)
        return;
    emissionTimer += dt;
    // Written as a negation so that a rate that is not a number also leaves here, along with zero,
    // before the division below.
    if (!(emissionRate > 0.0f))
        return;
    const float period = 1.0f / emissionRate;
    if (liveCount < limit) {
        // At a rate of 10 the period is 0.1. A timer of 0.25 makes 2.5 particles due, so two are
        // spawned and the timer restarts at zero, dropping the remaining half.
        if (!(emissionTimer > period))
            return;
        const float due = emissionRate * emissionTimer;
        const int room = limit - liveCount;
        // The comparison is made in float so that a huge due count is never cast to int, where it
        // might not fit.
        const int n = due < static_cast<float>(room) ? static_cast<int>(due) : room;
        liveCount += n;
        // Spreads the new particles over the step: two in a step of 0.1 get offsets 0 and 0.05, so
        // they do not start as one clump.
        for (int i = 0; i < n; ++i)
            spawnParticle(static_cast<float>(i) * dt / static_cast<float>(n));
    }
    // Also reached when the limit is full, so no backlog builds up to burst out once there is
    // room.
    emissionTimer = 0.0f;
}

// Gives a random offset from the centre of the shape. The dimensions are full extents, so a box
// with dx of 10 spans -5 to 5.
vtypes::Vector3 Emitter::spawnOffset() const {
    const float dx = dimensions.x;
    const float dy = dimensions.y;
    const float dz = dimensions.z;
    switch (type) {
        case EmitterType::Point:
            return vtypes::Vector3();
        case EmitterType::Box: {
            // Each draw that must come first gets its own statement: the order in which call
            // arguments are evaluated is not fixed, and the random sequence would depend on the
            // compiler.
            const float x = dx * (unit() - 0.5f);
            const float y = dy * (unit() - 0.5f);
            return vtypes::Vector3(x, y, dz * (unit() - 0.5f));
        }
        case EmitterType::HollowBox: {
            // The integer division yields 0 or 1, so each axis lands on d / 2 or -d / 2. With d at
            // 10 and a random value of 20000, 40000 / 32768 is 1 and the result is -5. Particles
            // therefore start only at the eight corners.
            const auto corner = [](float d) { return d * 0.5f - static_cast<float>(yktypes::randomInt() * 2 / 32768) * d; };
            const float x = corner(dx);
            const float y = corner(dy);
            return vtypes::Vector3(x, y, corner(dz));
        }
        case EmitterType::Sphere:
        case EmitterType::HollowSphere: {
            // The hollow form keeps r at 1 and stays on the surface. An evenly drawn r gathers
            // points of the full form towards the centre.
            const float r = type == EmitterType::Sphere ? unit() : 1.0f;
            const float theta = unit() * 6.2831855f;
            const float phi = unit() * 3.1415927f;
            // r is already in s, so y and z must not be multiplied by it again; x takes it
            // separately.
            const float s = sinOf(theta) * r;
            return vtypes::Vector3(cosOf(theta) * dx / 2 * r, sinOf(phi) * dy / 2 * s, cosOf(phi) * dz / 2 * s);
        }
        case EmitterType::Cylinder:
        case EmitterType::HollowCylinder: {
            // The axis runs along Y. The hollow form covers the side wall only, since r stays at 1
            // at every height.
            const float r = type == EmitterType::Cylinder ? unit() : 1.0f;
            const float theta = unit() * 6.2831855f;
            const float y = dy * (unit() - 0.5f);
            return vtypes::Vector3(cosOf(theta) * dx / 2 * r, y, sinOf(theta) * dz / 2 * r);
        }
    }
    return vtypes::Vector3();
}

void Emitter::spawnParticle(float timeOffset) {
    if (!space)  // the space owns the particles: without one there is nowhere to put them
        return;
    // The start is fixed in the coordinates of the space's surroundings at this moment, so moving
    // the emitter or space later does not carry along particles already spawned.
    const vtypes::Vector3 start = spawnOffset() + position + space->getPosition();
    Particle* particle = new Particle;
    particle->life = drawFrom(life);
    particle->position = start;
    particle->direction = drawFrom(direction);
    particle->size = drawFrom(size);
    particle->scale = drawFrom(scale);
    particle->angle = drawFrom(angle);
    // Both the emitter and the space append, so their lists keep the same spawn order, which the
    // removal of dead particles from the front relies on.
    particles.push_back(particle);
    space->addNewParticle(particle, timeOffset);
}

void Emitter::draw(const vtypes::Vector2& offset) { drawWithinMemory(offset, nullptr); }

void Emitter::draw(const vtypes::Vector2& offset, const tarvo::Color& colour) {
    if (colour.a == 0)
        return;
    drawWithinMemory(offset, &colour);
}

void Emitter::drawWithinMemory(const vtypes::Vector2& offset, const tarvo::Color* tint) {
    try {
        drawParticles(offset, tint);
    } catch (const std::bad_alloc&) {
        // A frame without these particles; the vertex buffer is tried again next frame.
        std::vector<tarvo::ColoredTexturedVertex>().swap(vertices);
        // The flag limits the warning to one per emitter instead of one per frame.
        if (!drawFailed)
            yktypes::Log::warnf(kLogTag, "Emitter '%s': no memory to draw %d particles; not drawn.", name.c_str(),
                                limit);
        drawFailed = true;
    }
}

namespace {

// Writes two triangles per drawable particle from `first` to `last` into `out` (at most up to `end`);
// returns the end of what was written. Everything the loop reads is copied into locals first, so the
// vertex stores cannot make the compiler read it again.
template <class Iterator>
tarvo::ColoredTexturedVertex* writeQuads(Iterator first, Iterator last, tarvo::ColoredTexturedVertex* out,
                                         const tarvo::ColoredTexturedVertex* end, const vtypes::Vector2& offset,
                                         float width, float height, const tarvo::Color* tint,
                                         tarvo::RenderSystem& renderSystem) {
    const float ox = offset.x;
    const float oy = offset.y;
    // Neighbouring particles mostly share a colour: the device colour is converted once per change.
    std::uint32_t lastKey = 0;
    // This is the device colour for key 0, so the pair is valid from the start and the loop needs
    // no special first case.
    std::uint32_t native = renderSystem.getNativeColorUInt(tarvo::Color(0, 0, 0, 0));
    // The particles are separate objects: the next ones are fetched while this one is written.
    constexpr int kAhead = 6;
    Iterator ahead = first;
    for (int i = 0; i < kAhead && ahead != last; ++i)
        ++ahead;
    // The end test runs once per six vertices, so the buffer size must be a multiple of six.
    // Skipped particles take up no room in it.
    for (; first != last && out != end; ++first) {
        if (ahead != last) {
            __builtin_prefetch(*ahead);
            ++ahead;
        }
        const Particle& particle = **first;
        if (!particle.isAlive() || particle.colour.a == 0)
            continue;
        // Half extents, because the quad is built around its centre: a size of 0.5, a texture
        // width of 64 and a scale of 2 give 32, a quad 64 wide.
        const float hw = particle.size.x * width * particle.scale * 0.5f;
        const float hh = particle.size.y * height * particle.scale * 0.5f;
        const float cx = particle.position.x + ox;
        const float cy = particle.position.y + oy;
        const float angle = particle.angle;
        const tarvo::Color colour = tint ? particle.colour * *tint : particle.colour;
        // Corners c0 (-hw, -hh), c1 (hw, -hh), c2 (-hw, hh), c3 (hw, hh), turned about (0, 0, -1):
        // x' = x cos + y sin, y' = y cos - x sin.
        float x0 = -hw, y0 = -hh, x1 = hw, y1 = -hh, x2 = -hw, y2 = hh, x3 = hw, y3 = hh;
        if (angle != 0.0f) {
            const double radians = static_cast<double>(angle) * 0.017453292519943295;
            const float s = static_cast<float>(std::sin(radians));
            const float c = static_cast<float>(std::cos(radians));
            // At 90 degrees s is 1 and c is 0, so corner c0 moves from (-hw, -hh) to (-hh, hw).
            x0 = c * -hw + s * -hh;
            y0 = -s * -hw + c * -hh;
            x1 = c * hw + s * -hh;
            y1 = -s * hw + c * -hh;
            x2 = c * -hw + s * hh;
            y2 = -s * -hw + c * hh;
            x3 = c * hw + s * hh;
            y3 = -s * hw + c * hh;
        }
        std::uint32_t key;
        static_assert(sizeof(key) == sizeof(colour), "a colour is four bytes");
        std::memcpy(&key, &colour, sizeof(key));
        if (key != lastKey) {
            lastKey = key;
            native = renderSystem.getNativeColorUInt(colour);
        }
        const float xs[6] = {x0 + cx, x1 + cx, x2 + cx, x1 + cx, x2 + cx, x3 + cx};
        const float ys[6] = {y0 + cy, y1 + cy, y2 + cy, y1 + cy, y2 + cy, y3 + cy};
        for (int i = 0; i < 6; ++i) {
            out[i].x = xs[i];
            out[i].y = ys[i];
            out[i].z = 0.0f;
            out[i].color = native;
        }
        out += 6;
    }
    return out;
}

}  // namespace

void Emitter::drawParticles(const vtypes::Vector2& offset, const tarvo::Color* tint) {
    tarvo::RenderSystem* renderSystem = tarvo::renderSystem;
    if (!renderSystem || !texture)
        return;
    // Loading comes first because the width and height read next set the size of the quads.
    texture->load();
    const float width = static_cast<float>(texture->getWidth());
    const float height = static_cast<float>(texture->getHeight());
    // Called for its effect: it brings the buffer to the size of the current limit before its
    // bounds are taken.
    getVertices();
    tarvo::ColoredTexturedVertex* const begin = vertices.data();
    const tarvo::ColoredTexturedVertex* const end = begin + vertices.size();
    // Later quads are drawn over earlier ones, so the reverse walk puts the oldest on top. If the
    // buffer fills up, the forward walk leaves out the newest particles and the reverse walk the
    // oldest.
    tarvo::ColoredTexturedVertex* const out =
        reverseRendering
            ? writeQuads(particles.rbegin(), particles.rend(), begin, end, offset, width, height, tint, *renderSystem)
            : writeQuads(particles.begin(), particles.end(), begin, end, offset, width, height, tint, *renderSystem);
    const int count = static_cast<int>(out - begin);
    if (count == 0)
        return;
    renderSystem->bindTexture(texture);
    renderSystem->setTextureBlendMode(blendMode);
    renderSystem->setTextureColorMode(colorMode, colorModeFactor);
    renderSystem->renderColoredTextured(tarvo::RenderOperation::TriangleList, begin, count);
}

}  // namespace tarvoparticle
