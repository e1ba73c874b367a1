#pragma once
// The UI particle library: start and end, and the folder particle files are looked up in.

#include <yktypes/ystr.h>

namespace tarvouiparticle {

// The log tag of the library: "tarvouiparticle".
extern const ystr logTag;

// Logs its start and registers the object types "Particle", "ParticleEmitter", "ParticleSpace" and
// "ParticleSystem" (a type already registered throws tarvoui::_ObjectFactoryExistsException).
void init();
// Logs the library's end, once after each init; the types stay registered.
void destroy();

// The folder a "filename" is relative to: "particles".
ystr getDefaultPath();

}  // namespace tarvouiparticle
