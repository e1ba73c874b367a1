#pragma once
// The engine-wide operations: the per-user data folder, the version, texture extensions,
// localization, memory clean-up, volumes and the helpers that collect the textures and video objects
// of an object tree. Start-up and teardown, which bring up every layer, are in vorn/engine/Engine.h.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>
#include <vtypes/vector2.h>

namespace tarvoui {
class Image;
class Object;
class Texture;
}
namespace tarvouiparticle {
class ParticleBase;
}

namespace vorn {

class TransitionManager;

// Transitions by name, filled by start-up; the entries are deleted at teardown.
ymap<ystr, TransitionManager*>& transitions();

// "3.5.0".
ystr getEngineVersion();
// The per-user data folder ("Belmir Games/<title>/" under the user's data folder), computed on the
// first call and kept for the process; it ends in "/".
ystr getUserFolder();
// "ext[:scale],ext[:scale],...": the texture file extensions in search order with their scales (1.0
// when none is given, 0 when the scale is not a number); every loaded dataset reloads its textures.
void setTextureExtensions(const ystr& text);
// Switches the framework's localization and tells the hook ui.OnLocalizationChanged the previous one.
void setLocalization(const ystr& code);
// Releases what nothing uses: dataset resources, text caches, sound buffers, particle caches.
void cleanMemory();
// The volume keys (percent) as the master gain and the gains of the five sound categories.
void applyCfgVolumes();

// ---- the pieces of start-up, for its callers and tests ----

// The window size the configuration asks for on a display of the given size: "width"/"height", or
// for a "width" of exactly "0" the display (two thirds of it when "fullscreen" is exactly "0").
vtypes::Vector2 getCfgWindowSize(const vtypes::Vector2& display);
// The OS version for the log: "%.1f", or "%.2f" with a "." before its last digit when one decimal
// does not hold the number.
ystr formatOsVersion(float version);
// The entries of each text cache (100, 200 or 1000) and the texture idle-unload time in seconds (10 or
// 60) for the installed memory in MB.
int getTextCacheCapacity(int ramMb);
float getTextureIdleTime(int ramMb);
// "Just now", "a minute ago", "5 minutes ago", "an hour ago", "3 days ago", ...
ystr formatTimeAgo(float seconds);

// ---- object trees ----

// Every particle object of the tree (the object first, then its children in order).
void collectParticleObjects(tarvoui::Object* object, yarray<tarvouiparticle::ParticleBase*>& list);
// Every texture the tree's images draw, with the textures linked to them, each once.
void collectUsedTextures(tarvoui::Object* object, yarray<tarvoui::Texture*>& list);
// The texture of an image and its linked textures; for a composite image those of its parts.
void collectImageTextures(tarvoui::Image* image, yarray<tarvoui::Texture*>& list);
// Appends the texture unless it is null or already listed.
void addUniqueTexture(tarvoui::Texture* texture, yarray<tarvoui::Texture*>& list);
// The text before the last "/" (else before the last "\\", else the whole text).
ystr cutPathAtLastSlash(const ystr& path);

} // namespace vorn
