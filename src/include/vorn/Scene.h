#pragma once
// A scene: one screen of a chapter, a script file in the chapter's "scenes" folder. Scenes are made
// by type through createScene, so a game project can add scene classes of its own.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

class Chapter;

class Scene {
public:
    Scene(Chapter* chapter, const ystr& name, const ystr& fileName);
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // "<chapter>.<scene>".
    ystr getFullName() const;
    Chapter* getChapter() const { return chapter; }
    const ystr& getName() const { return name; }
    const ystr& getFileName() const { return fileName; }

protected:
    Chapter* chapter;
    ystr name;
    ystr fileName;
};

using SceneFactory = Scene* (*)(Chapter* chapter, const ystr& name, const ystr& fileName);
// The scene being played, or null.
extern Scene* activeScene;

// Scene classes of types other than "scene", by type name.
extern ymap<ystr, SceneFactory> sceneFactories;

// A new scene of the type ("scene": a plain Scene); a type without factory throws.
Scene* createScene(const ystr& type, Chapter* chapter, const ystr& name, const ystr& fileName);
