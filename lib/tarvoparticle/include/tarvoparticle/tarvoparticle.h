#pragma once
// The particle library: start and stop, the registry of affector factories, the cache of particle
// textures and the cache of loaded systems (prototypes) of which callers receive copies.

#include <tarvo/texture.h>
#include <tarvoparticle/affector.h>
#include <tarvoparticle/system.h>
#include <yktypes/ystr.h>

namespace tarvoparticle {

// A texture of a particle file. Cached wrappers belong to the module's texture cache, the others to
// the system that registered them.
struct TextureWrapper {
    tarvo::Texture* texture = nullptr;
    ystr filename;
    bool cached = false;
};

using AffectorFactory = Affector* (*)(const ystr& name);

// Logs, fills the force field's debug circles, turns caching on and registers the twelve affector kinds.
void init();
// Removes the factories and deletes every prototype and cached texture.
void destroy();
// Unloads the cached textures (they load again when drawn) and deletes every prototype.
void clearCache();

// Throws yktypes::exception when the name is already registered.
void registerAffectorFactory(const ystr& type, AffectorFactory factory);
// The factory of a type, or null.
AffectorFactory findAffectorFactory(const ystr& type);

// The cached wrapper of the file, or a new one; null when the render system cannot create the texture.
TextureWrapper* loadTexture(const ystr& filename, bool cached);
// A new copy of the prototype of the file (key: the name, or the file name when the name is empty),
// loading the prototype on first use. A prototype whose load fails leaves the cache, so the next
// request reads the file again.
System* loadSystem(const ystr& filename, const ystr& name);

}  // namespace tarvoparticle
