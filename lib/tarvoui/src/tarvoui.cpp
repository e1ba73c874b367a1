/*
 * Keeps the library-wide state: the registries of datasets and factories, the defaults, the cursor
 * and the viewport. init resets most of it and registers the built-in types, so it has to run
 * before createObject can make them. Calls such as update and processEvents are passed on to the
 * registered datasets through forEachDataset. destroy raises shuttingDown first, which turns
 * dataset registration off until the next init.
 */
#include "tarvoui/tarvoui.h"

#include <atomic>

#include "builtintypes.h"
#include "tarvoui/animator.h"
#include "tarvoui/dataset.h"
#include "tarvoui/event.h"
#include "tarvoui/exceptions.h"
#include "tarvoui/object.h"

#include <tarvo/tarvo.h>
#include <tarvo/window.h>
#include <yktypes/log.h>

#include <algorithm>

namespace tarvoui {

const ystr logTag = "tarvoui";
ymap<ystr, Dataset*> datasets;
ymap<ystr, ObjectFactory> objectFactories;
ymap<ystr, AnimatorFactory> animatorFactories;
ymap<ystr, float> textureExtensionScales;
ystr defaultTextsPath = "texts";
ystr defaultLocalization;
ystr localization;
bool shuttingDown = false;
bool showHoverStates = true;
bool drawDebugOutlines = false;
// A second name for the same variable, so a change through either is seen through both.
bool& debugDrawEnabled = drawDebugOutlines;
bool clampCursorToViewport = true;
float textureIdleLimit = 0.0f;
bool managedTexturesByDefault = false;
tarvo::Texture::LoadMode textureLoadModeByDefault = tarvo::Texture::Immediate;
vtypes::Rectangle viewport;
vtypes::Vector2 cursorPosition;

// Needs a destroy before it is run again: the factory registries would still hold the built-in
// types, and registering a type twice throws.
void init() {
    yktypes::Log::write(logTag, "Initializing TarvoUI.", yktypes::Log::INFO);
    shuttingDown = false;
    clampCursorToViewport = true;
    showHoverStates = true;
    drawDebugOutlines = false;
    defaultTextsPath = "texts";
    localization = "";
    textureIdleLimit = 0.0f;
    managedTexturesByDefault = false;
    textureLoadModeByDefault = tarvo::Texture::Immediate;
    // Without a window the viewport keeps its earlier size. Its corner is left alone in both
    // cases.
    if (tarvo::window) {
        viewport.w = static_cast<float>(tarvo::window->getWidth());
        viewport.h = static_cast<float>(tarvo::window->getHeight());
    }
    initBuiltinDefaults();
    for (const BuiltinObjectType& type : builtinObjectTypes())
        registerObjectFactory(type.name, type.factory);
    for (const BuiltinAnimatorType& type : builtinAnimatorTypes())
        registerAnimatorFactory(type.name, type.factory);
}

void destroy() {
    yktypes::Log::write(logTag, "Destroying TarvoUI.", yktypes::Log::INFO);
    shuttingDown = true;
    setModalObject(nullptr);
    // A dataset's destructor may not reach the registry now, so the loop works on a copy.
    const ymap<ystr, Dataset*> all = datasets;
    for (auto& entry : all)
        delete entry.second;
    datasets.clear();
    // Bumped by hand, since unregisterDataset returns before its own bump during shutdown.
    objectNamesChanged();
    objectFactories.clear();
    animatorFactories.clear();
}

// ---- factories ----

void registerObjectFactory(const ystr& type, ObjectFactory factory) {
    // A taken type name is refused rather than replaced; unregister the old factory first to
    // change it.
    if (objectFactories.count(type))
        throw _ObjectFactoryExistsException(type, __FILE__, __LINE__);
    objectFactories[type] = factory;
}

void unregisterObjectFactory(const ystr& type) {
    auto it = objectFactories.find(type);
    if (it == objectFactories.end())
        throw _ObjectFactoryNotExistsException(type, __FILE__, __LINE__);
    objectFactories.erase(it);
}

void registerAnimatorFactory(const ystr& type, AnimatorFactory factory) {
    if (animatorFactories.count(type))
        throw _AnimatorFactoryExistsException(type, __FILE__, __LINE__);
    animatorFactories[type] = factory;
}

bool hasObjectFactory(const ystr& type) { return objectFactories.count(type) != 0; }

bool hasAnimatorFactory(const ystr& type) { return animatorFactories.count(type) != 0; }

// Returns null for an unknown type or an empty factory instead of throwing, so callers must check
// the result.
Object* createObject(const ystr& type, const ystr& name, vtypes::Rectangle rect) {
    auto it = objectFactories.find(type);
    if (it == objectFactories.end() || !it->second)
        return nullptr;
    return it->second(name, rect);
}

Animator* createAnimator(const ystr& type, const ystr& name) {
    auto it = animatorFactories.find(type);
    if (it == animatorFactories.end() || !it->second)
        return nullptr;
    return it->second(name);
}

// ---- datasets ----

namespace {
// Grows with each reported change of names. A caller can keep the number and compare it later to
// learn whether names have changed. Relaxed order is enough for the count itself but orders no
// other data between threads.
std::atomic<std::uint64_t> namesVersion{0};
}  // namespace

std::uint64_t objectNamesVersion() { return namesVersion.load(std::memory_order_relaxed); }

void objectNamesChanged() { namesVersion.fetch_add(1, std::memory_order_relaxed); }

void registerDataset(const ystr& name, Dataset* dataset) {
    // During shutdown the call is ignored, so a dataset created then is not found by getDataset.
    if (shuttingDown)
        return;
    if (datasets.count(name))
        throw _GenericException("Unable to register dataset '" + name + "', another dataset with the same name exists!",
                                __FILE__, __LINE__);
    datasets[name] = dataset;
    objectNamesChanged();
}

void unregisterDataset(const ystr& name, Dataset* dataset) {
    if (shuttingDown)
        return;
    auto it = datasets.find(name);
    // The entry must point to this dataset: one whose registration was refused must not remove the
    // holder of the name.
    if (it != datasets.end() && it->second == dataset)
        datasets.erase(it);
    objectNamesChanged();
}

// Throws for an unknown name, unlike createObject, so the result needs no test for a missing
// entry.
Dataset* getDataset(const ystr& name) {
    auto it = datasets.find(name);
    if (it == datasets.end())
        throw _GenericException("Dataset '" + name + "' doesn't exist!", __FILE__, __LINE__);
    return it->second;
}

// The copy does not follow later changes, and its pointers do not keep the datasets alive.
ymap<ystr, Dataset*> getDatasets() { return datasets; }

// Each entry point works on a copy of the registry: a handler or an update may create or delete
// datasets. A dataset deleted meanwhile is skipped.
template <class F>
static void forEachDataset(F function) {
    const ymap<ystr, Dataset*> all = datasets;
    for (auto& entry : all) {
        // Both name and pointer are checked, so a new dataset that took over a deleted one's name
        // is not visited in this pass.
        auto it = datasets.find(entry.first);
        if (it != datasets.end() && it->second == entry.second)
            function(entry.second);
    }
}

void processEvents() {
    forEachDataset([](Dataset* dataset) { dataset->processEvents(); });
}

namespace {
Watched<Object>& modalObject() {
    // Built on first use, so it does not depend on the order in which statics of different files
    // are initialised.
    static Watched<Object> object;
    return object;
}
}  // namespace

void setModalObject(Object* object) { modalObject() = object; }

Object* getModalObject() { return modalObject().get(); }

void update(float timeDelta) {
    forEachDataset([timeDelta](Dataset* dataset) { dataset->update(timeDelta); });
}

void notifyEvent(const ystr& type) {
    // Handlers get null for the event info and have to cope with that.
    forEachDataset([&type](Dataset* dataset) { dataset->notifyEvent(type, nullptr); });
}

void unloadUnusedResources() {
    forEachDataset([](Dataset* dataset) { dataset->unloadUnusedResources(); });
}

// ---- localization ----

ystr getDefaultTextsPath() { return defaultTextsPath; }
ystr getDefaultLocalization() { return defaultLocalization; }
ystr getLocalization() { return localization; }

void setLocalization(const ystr& name) {
    yktypes::Log::write(logTag, "Setting localization to: " + name, yktypes::Log::INFO);
    const ystr previous = localization;
    // Set before the reloads so that code asking for the localization meanwhile gets the new name.
    localization = name;
    if (name == previous)
        return;
    forEachDataset([](Dataset* dataset) {
        if (dataset->isLoaded()) {
            dataset->reloadTexts();
            dataset->reloadTextures();
        }
    });
    // A second pass, so that a handler which reads from another loaded dataset finds its texts
    // already reloaded.
    forEachDataset([](Dataset* dataset) {
        if (dataset->isLoaded())
            dataset->notifyEvent(Event::LocalizationChanged, nullptr);
    });
}

// ---- texture scales ----

void setTextureExtensionScales(yarray<ystr> extensions, yarray<float> scales) {
    // Missing scales count as 1 and surplus ones are ignored: three extensions with the single
    // scale 2 get 2, 1 and 1. The arrays are taken by value, so the caller's stay as they are.
    while (scales.size() < extensions.size())
        scales.push_back(1.0f);
    textureExtensionScales.clear();
    for (std::size_t i = 0; i < extensions.size(); ++i)
        textureExtensionScales[extensions[static_cast<int>(i)]] = scales[static_cast<int>(i)];
    tarvo::textureExtensions = extensions;
}

float getTextureExtensionScale(const ystr& filename) {
    for (const ystr& extension : tarvo::textureExtensions) {
        if (filename.endsWith(extension.c_str())) {
            auto it = textureExtensionScales.find(extension);
            return it == textureExtensionScales.end() ? 1.0f : it->second;
        }
    }
    return 1.0f;
}

// ---- cursor, viewport and switches ----

vtypes::Vector2 getCursorPosition() { return cursorPosition; }
// Stored as given; mapping from window coordinates and clamping are done in transformWindowPoint.
void setCursorPosition(vtypes::Vector2 position) { cursorPosition = position; }

vtypes::Vector2 transformWindowPoint(vtypes::Vector2 point) {
    // No pointer is no point: it stays what it is at every window size.
    if (point == tarvo::Window::noPointer())
        return point;
    // With no window the viewport's own size is used, so points keep their scale.
    float windowWidth = viewport.w;
    float windowHeight = viewport.h;
    if (tarvo::window) {
        windowWidth = static_cast<float>(tarvo::window->getWidth());
        windowHeight = static_cast<float>(tarvo::window->getHeight());
    }
    // A window of no size maps every point to the viewport's corner.
    float x = windowWidth > 0.0f ? static_cast<float>(static_cast<int>(viewport.w * point.x / windowWidth)) : 0.0f;
    // Fractions are cut off: a viewport 600 high in a window 1200 high maps y = 301 from 150.5 to
    // 150.
    float y = windowHeight > 0.0f ? static_cast<float>(static_cast<int>(viewport.h * point.y / windowHeight)) : 0.0f;
    // The corner is taken off before clamping, as the limits below count from the viewport's own
    // origin.
    x -= viewport.x;
    y -= viewport.y;
    if (clampCursorToViewport) {
        // The last valid place is one below the size, so a width of 800 ends at 799. The outer max
        // keeps the result at 0 when the viewport has no size.
        x = std::max(0.0f, std::min(x, viewport.w - 1.0f));
        y = std::max(0.0f, std::min(y, viewport.h - 1.0f));
    }
    return vtypes::Vector2(x, y);
}

vtypes::Rectangle getViewport() { return viewport; }
void setViewport(vtypes::Rectangle rect) { viewport = rect; }
bool getShowHoverStates() { return showHoverStates; }
void setShowHoverStates(bool value) { showHoverStates = value; }
bool getDrawDebugOutlines() { return drawDebugOutlines; }
void setDrawDebugOutlines(bool value) { drawDebugOutlines = value; }
bool getClampCursorToViewport() { return clampCursorToViewport; }
void setClampCursorToViewport(bool value) { clampCursorToViewport = value; }
float getTextureIdleLimit() { return textureIdleLimit; }
void setTextureIdleLimit(float seconds) { textureIdleLimit = seconds; }
bool getManagedTexturesByDefault() { return managedTexturesByDefault; }
void setManagedTexturesByDefault(bool value) { managedTexturesByDefault = value; }
tarvo::Texture::LoadMode getTextureLoadModeByDefault() { return textureLoadModeByDefault; }
void setTextureLoadModeByDefault(tarvo::Texture::LoadMode mode) { textureLoadModeByDefault = mode; }
// True from the start of destroy until the next init.
bool isShuttingDown() { return shuttingDown; }

}  // namespace tarvoui
