#pragma once
// The framework module: start and end, the registries of datasets and of object and animator
// factories, the per-frame entry points over all datasets, the localization, the texture scale
// table, the cursor and viewport, and the switches the widgets read.

#include <cstdint>

#include <tarvo/texture.h>
#include <vtypes/rectangle.h>
#include <vtypes/vector2.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {

class Animator;
class Dataset;
class Object;

using ObjectFactory = Object* (*)(const ystr& name, vtypes::Rectangle rect);
using AnimatorFactory = Animator* (*)(const ystr& name);

// ---- module state ----
extern const ystr logTag;                        // "tarvoui"
extern ymap<ystr, Dataset*> datasets;            // by name; every loop runs in name order
extern ymap<ystr, ObjectFactory> objectFactories;
extern ymap<ystr, AnimatorFactory> animatorFactories;
extern ymap<ystr, float> textureExtensionScales;
extern ystr defaultTextsPath;      // "texts"
extern ystr defaultLocalization;   // ""
extern ystr localization;          // the current language code
extern bool shuttingDown;
extern bool showHoverStates;       // buttons show hover states only while set
extern bool drawDebugOutlines;     // objects draw their debug outlines while set
extern bool& debugDrawEnabled;     // the same switch as drawDebugOutlines
extern bool clampCursorToViewport;
extern float textureIdleLimit;     // seconds; 0 or less never unloads
extern bool managedTexturesByDefault;
extern tarvo::Texture::LoadMode textureLoadModeByDefault;
extern vtypes::Rectangle viewport;
extern vtypes::Vector2 cursorPosition;  // in viewport coordinates, stored by the engine each frame

// ---- life cycle ----
// Resets the settings, sizes the viewport after the window and registers the built-in factories.
void init();
// Deletes every dataset and empties the registries.
void destroy();

// ---- factories ----
// Throws _ObjectFactoryExistsException for a type already present.
void registerObjectFactory(const ystr& type, ObjectFactory factory);
// Throws _ObjectFactoryNotExistsException for a type not present.
void unregisterObjectFactory(const ystr& type);
// Throws _AnimatorFactoryExistsException for a type already present.
void registerAnimatorFactory(const ystr& type, AnimatorFactory factory);
bool hasObjectFactory(const ystr& type);
bool hasAnimatorFactory(const ystr& type);
// A new object or animator of that type (the caller owns it), or null for an unknown type.
Object* createObject(const ystr& type, const ystr& name, vtypes::Rectangle rect);
Animator* createAnimator(const ystr& type, const ystr& name);

// ---- datasets ----
// Nothing while shutting down; a name already registered throws _GenericException.
void registerDataset(const ystr& name, Dataset* dataset);
// Removes the entry when it maps to this dataset; nothing while shutting down.
void unregisterDataset(const ystr& name, Dataset* dataset);
// Throws _GenericException for a name not registered.
Dataset* getDataset(const ystr& name);
ymap<ystr, Dataset*> getDatasets();
// A count that moves whenever a name of the registries may answer otherwise: an object or animator
// joins or leaves a dataset's names or is deleted, a dataset is registered or unregistered. A look-up
// of an object by name keeps its answer while the count stays the same.
std::uint64_t objectNamesVersion();
void objectNamesChanged();
void processEvents();
// A modal object holds back the queued calls of what it lies over: while one is set, a call whose
// receiver lies below one of its siblings of a lower band waits, in its order, until the object is unset
// or destroyed. Calls of the object's own parts, of siblings in its band or above, and of receivers
// outside its parent's tree run as before. Null unsets it.
void setModalObject(Object* object);
Object* getModalObject();
void update(float timeDelta);
void notifyEvent(const ystr& type);
void unloadUnusedResources();

// ---- localization ----
ystr getDefaultTextsPath();
ystr getDefaultLocalization();
ystr getLocalization();
// A new name reloads the texts and textures of every loaded dataset, then notifies them all.
void setLocalization(const ystr& name);

// ---- texture scales ----
// Missing scales are 1.0; the extensions also become the platform's texture extension list.
void setTextureExtensionScales(yarray<ystr> extensions, yarray<float> scales);
float getTextureExtensionScale(const ystr& filename);

// ---- cursor, viewport and switches ----
vtypes::Vector2 getCursorPosition();
void setCursorPosition(vtypes::Vector2 position);
// A window pixel position to viewport coordinates.
vtypes::Vector2 transformWindowPoint(vtypes::Vector2 point);
vtypes::Rectangle getViewport();
void setViewport(vtypes::Rectangle rect);
bool getShowHoverStates();
void setShowHoverStates(bool value);
bool getDrawDebugOutlines();
void setDrawDebugOutlines(bool value);
bool getClampCursorToViewport();
void setClampCursorToViewport(bool value);
float getTextureIdleLimit();
void setTextureIdleLimit(float seconds);
bool getManagedTexturesByDefault();
void setManagedTexturesByDefault(bool value);
tarvo::Texture::LoadMode getTextureLoadModeByDefault();
void setTextureLoadModeByDefault(tarvo::Texture::LoadMode mode);
bool isShuttingDown();

}  // namespace tarvoui
