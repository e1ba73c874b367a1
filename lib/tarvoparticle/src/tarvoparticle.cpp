/*
 * Keeps the module-wide state that particle systems share: affector factories by type, textures by
 * filename and loaded systems that serve as prototypes. loadSystem reads a file into a prototype
 * once and hands out copies of it, while systems come back here for factories and textures as they
 * are read or copied. init has to run before a system with affectors is loaded, because it
 * registers the factories, and destroy empties all three maps.
 */
#include <tarvoparticle/tarvoparticle.h>

#include <map>

#include <tarvo/rendersystem.h>
#include <tarvoparticle/affectors.h>
#include <tarvoparticle/timedaffectors.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

#include "debugcircles.h"

namespace tarvoparticle {

namespace {

// Owns the prototypes and the cached texture wrappers; systems only borrow the wrappers.
struct Module {
    std::map<ystr, AffectorFactory> factories;
    std::map<ystr, TextureWrapper*> textures;
    std::map<ystr, System*> prototypes;
    bool caching = true;
};

// Never destroyed: systems deleted during exit still find the caches, and what destroy did not free
// stays reachable.
Module& module() {
    static Module* instance = new Module;
    return *instance;
}

void deletePrototypes() {
    for (auto& entry : module().prototypes)
        delete entry.second;
    module().prototypes.clear();
}

}  // namespace

// Registering a type twice throws, so a second init needs a destroy in between.
void init() {
    yktypes::Log::write(kLogTag, "Initializing TarvoParticle.", yktypes::Log::INFO);
    debugcircles::fill();
    module().caching = true;
    using namespace Affectors;
    registerAffectorFactory("Attractor", &Attractor::create);
    registerAffectorFactory("CallbackAffector", &CallbackAffector::create);
    registerAffectorFactory("ColorChanger", &ColorChanger::create);
    registerAffectorFactory("ColorChangerTimed", &ColorChangerTimed::create);
    registerAffectorFactory("ForceField", &ForceField::create);
    registerAffectorFactory("LinearForce", &LinearForce::create);
    registerAffectorFactory("Resizer", &Resizer::create);
    registerAffectorFactory("ResizerTimed", &ResizerTimed::create);
    registerAffectorFactory("Revolutor", &Revolutor::create);
    registerAffectorFactory("Rotator", &Rotator::create);
    registerAffectorFactory("Scaler", &Scaler::create);
    registerAffectorFactory("ScalerTimed", &ScalerTimed::create);
}

void destroy() {
    yktypes::Log::write(kLogTag, "Destroying TarvoParticle.", yktypes::Log::INFO);
    module().factories.clear();
    // Prototypes are deleted before the textures their emitters point at.
    deletePrototypes();
    for (auto& entry : module().textures) {
        delete entry.second->texture;
        delete entry.second;
    }
    module().textures.clear();
}

// Textures are only unloaded: live systems still hold their wrappers, so those must stay.
// Prototypes can go, because callers were given copies, and the next loadSystem reads the file
// again.
void clearCache() {
    yktypes::Log::write(kLogTag, "clearing cache", yktypes::Log::INFO);
    for (auto& entry : module().textures)
        if (entry.second->texture)
            entry.second->texture->unload();
    deletePrototypes();
}

void registerAffectorFactory(const ystr& type, AffectorFactory factory) {
    if (module().factories.count(type))
        throw yktypes::exception("Affector Factory '" + type + "' already exists!", __FILE__, __LINE__);
    module().factories[type] = factory;
}

// Returns null for an unknown type; System::createAffector turns that into an exception.
AffectorFactory findAffectorFactory(const ystr& type) {
    const auto it = module().factories.find(type);
    return it != module().factories.end() ? it->second : nullptr;
}

// A file already in the cache is returned whatever the cached argument says, even without a render
// system. Otherwise the result is null if there is no render system or it creates no texture.
TextureWrapper* loadTexture(const ystr& filename, bool cached) {
    const auto found = module().textures.find(filename);
    if (found != module().textures.end())
        return found->second;
    const bool keep = cached || module().caching;
    if (!tarvo::renderSystem)
        return nullptr;
    tarvo::Texture* texture =
        tarvo::renderSystem->createTexture(true, filename, keep ? tarvo::Texture::Async : tarvo::Texture::OnDemand);
    if (!texture)
        return nullptr;
    // The flag records who deletes the wrapper: the module if it was kept, otherwise the caller.
    TextureWrapper* wrapper = new TextureWrapper{texture, filename, keep};
    if (keep)
        module().textures[filename] = wrapper;
    return wrapper;
}

// The caller owns the returned system. The key is the name if one is given, so two names for one
// file make two prototypes.
System* loadSystem(const ystr& filename, const ystr& name) {
    Module& state = module();
    const ystr key = name.empty() ? filename : name;
    System* prototype = nullptr;
    const auto found = state.prototypes.find(key);
    if (found != state.prototypes.end()) {
        prototype = found->second;
    } else {
        prototype = new System(filename, name);
        if (state.caching)
            state.prototypes[key] = prototype;
    }
    // Also true when caching is off but the prototype was found: it still belongs to the map and
    // must not be deleted after the copy. The iterator stays valid because inserting into a
    // std::map invalidates none.
    const bool cachedPrototype = state.caching || found != state.prototypes.end();
    try {
        // For a prototype that was loaded before, this returns at once.
        prototype->load();
    } catch (...) {
        // A half-read prototype must not stand for the file: the next request reads it again.
        if (cachedPrototype)
            state.prototypes.erase(key);
        delete prototype;
        throw;
    }
    if (cachedPrototype)
        return new System(*prototype);
    // Without caching the prototype only lives for this copy.
    try {
        System* copy = new System(*prototype);
        delete prototype;
        return copy;
    } catch (...) {
        delete prototype;
        throw;
    }
}

}  // namespace tarvoparticle
