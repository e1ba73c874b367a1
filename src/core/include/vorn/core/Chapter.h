#pragma once
// A chapter: one folder of game data ("data/chapters/<name>/") with its dataset file, scenes, sounds,
// action maps and script library. Beside the dataset's objects, images and texts a chapter owns its
// scenes and action maps, creates its sounds in the audio manager, and gives the chapter a Lua
// namespace table that reads through to the globals.

#include <tarvoui/dataset.h>
#include <tarvoui/exceptions.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class Object;
class Image;
}

namespace vorn {

class ActionMap;
class Scene;

class Chapter : public tarvoui::Dataset {
public:
    // The chapter is named after the folder holding its dataset file; a path of fewer than two
    // "/"-separated parts throws.
    explicit Chapter(const ystr& path);
    ~Chapter() override;

    void update(float dt) override;
    // Names beginning with "0x" are colour images, made on first use.
    tarvoui::Image* getImage(const ystr& name) override;

    void load();
    // Nothing when not loaded. The chapter stays registered and can be loaded again.
    void unload();

    Scene* getScene(const ystr& name);
    // Adds a scene made by code; a taken name throws.
    void registerScene(Scene* scene);
    // Removes the scene without deleting it; the caller owns it then.
    Scene* unregisterScene(const ystr& name);
    // A bare name from this chapter; "<chapter>.<name>" from that chapter.
    ActionMap* getActionMap(const ystr& name);
    // A bare name becomes "<chapter>.<name>"; a dotted one stays.
    ystr qualifyName(const ystr& name) const;
    // Keys beginning with "{" are formatted texts and always exist.
    bool textExists(const ystr& key);
    void unloadUnusedResources();
    // Registers every ".amp" file of the folder tree.
    void loadActionMaps(const ystr& folder);

    // The object the chapter's tree hangs from, made by code rather than read from the file.
    void setRootObject(tarvoui::Object* object) { root = object; }

    const ymap<ystr, Scene*>& getScenes() const { return scenes; }
    const ymap<ystr, ActionMap*>& getActionMaps() const { return actionMaps; }

    // Never unloaded by a scene switch (the interface chapter).
    bool persistent = false;

private:
    ymap<ystr, Scene*> scenes;
    ymap<ystr, ActionMap*> actionMaps;

    void progress(float value);
    void loadScenes(const ystr& folder);
    // What load and unload share: the tables, the dataset, the sounds and the namespace.
    void deleteTables();
    void destroySounds();
    void dropNamespace();
};

// Raised for a scene name a chapter does not know. "Exeption" is the game API's own spelling: intended.
class _SceneNotFoundExeption : public tarvoui::_GenericException {
public:
    _SceneNotFoundExeption(const ystr& scene, Chapter* chapter);
};

// The loaded chapter of that name, or a new unloaded one (the caller owns it) when its folder exists.
// A name that is not one plain folder name, or a chapter that is nowhere, throws.
Chapter* getChapter(const ystr& name);

// An object outside the chapter that still uses one of the chapter's images: the text naming both, or
// "" when there is none under root.
ystr describeForeignImageUser(Chapter* chapter, tarvoui::Object* root);
bool findForeignImageUser(tarvoui::Object* object, Chapter* chapter, tarvoui::Object*& foundObject,
                          tarvoui::Image*& foundImage);

// A resource folder that exists only in another letter case: logs one warning naming both spellings.
// True when the folder exists as spelled.
bool resourceFolderExists(const ystr& path);

} // namespace vorn
