/*
 * Makes the particle objects known to the UI library's factory under their type names, so that
 * scene files can create them. A flag shared by init and destroy pairs the start and end messages
 * in the log.
 */
#include <tarvouiparticle/tarvouiparticle.h>

#include <tarvoui/tarvoui.h>
#include <tarvouiparticle/particlebase.h>
#include <tarvouiparticle/particlespace.h>
#include <yktypes/log.h>

namespace tarvouiparticle {

const ystr logTag = "tarvouiparticle";

namespace {

const ystr kDefaultPath = "particles";
bool started = false;

}  // namespace

void init() {
    yktypes::Log::write(logTag, "Initializing TarvoUIParticle.", yktypes::Log::INFO);
    // Set before the registrations, so destroy still logs the end if one of them throws.
    started = true;
    tarvoui::registerObjectFactory("Particle", &Particle::create);
    tarvoui::registerObjectFactory("ParticleEmitter", &ParticleEmitter::create);
    tarvoui::registerObjectFactory("ParticleSpace", &ParticleSpace::create);
    tarvoui::registerObjectFactory("ParticleSystem", &ParticleSystem::create);
}

void destroy() {
    if (!started)
        return;
    started = false;
    yktypes::Log::write(logTag, "destroying TarvoUIParticle.", yktypes::Log::INFO);
}

ystr getDefaultPath() { return kDefaultPath; }

}  // namespace tarvouiparticle
