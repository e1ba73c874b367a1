#pragma once
// A scene: one screen of a chapter, a script file in the chapter's "scenes" folder plus the object tree
// the script builds under the scene's root object. The scene runs its script in its own Lua table
// (the chapter's namespace field named after it), creates and destroys its root object on activation
// and deactivation, and forwards the frame and the pointer input as calls of the script's hooks.
// Scenes are made by type through createScene, so a game project can add scene classes of its own.

#include <initializer_list>

#include <yktypes/containers.h>
#include <tarvoui/watch.h>
#include <yktypes/ystr.h>

#include <vorn/core/LuaHook.h>

namespace tarvoui {
class BaseObject;
class ImageBox;
class Object;
class Texture;
}

namespace vorn {

class Chapter;

class Scene {
public:
    Scene(Chapter* chapter, const ystr& name, const ystr& fileName);
    // Destroys the retained objects and the root object through the chapter.
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The script text, read from the scene file on first use; "" (after showing the error) when the
    // file cannot be read, in which case the next call tries again.
    virtual ystr getScript();
    // The frame: onUpdate unless the session is paused.
    virtual void update(float dt);
    // The script hooks; each is skipped when the script does not define it.
    virtual void onActivate();
    virtual void onDeactivate();
    virtual void onUpdate(float dt);
    virtual bool onPointerPressed();
    virtual bool onPointerReleased();
    virtual bool onAltPointerPressed(int button);
    virtual bool onAltPointerReleased(int button);
    // OnPointerCanceled(button); without it, the release hook of the button: OnPointerReleased() for
    // button 1, OnAltPointerReleased(button) for another.
    virtual void onPointerCanceled(int button);
    virtual void onPointerMoved(float x, float y);

    // "<chapter>.<scene>".
    ystr getFullName() const;
    Chapter* getChapter() const { return chapter; }
    const ystr& getName() const { return name; }
    const ystr& getFileName() const { return fileName; }
    tarvoui::ImageBox* getRootObject() const { return rootObject; }

    // Runs Lua text in the scene's table (or globally), kept compiled when `kept` is given (see
    // LuaInterface::execute); a failure is logged and shown on the error screen, and the answer is false.
    bool runScript(const ystr& code, bool inSceneEnvironment, const LuaInterface::KeptStatement* kept = nullptr);
    // Calls the scene's hook of that name with the arguments, when the scene defines it, as runScript
    // runs its statement (kept compiled).
    bool runHook(const char* hook, std::initializer_list<LuaInterface::HookArgument> arguments);
    // Creates the root (invisible, under the viewport object), builds the scene table and runs the
    // script; unless deferred, OnActivate and the UI's activated notification follow.
    void activate(bool deferred);
    // Destroys the root object (first unloading its textures on machines below 1024 MB when
    // freeTextures is set), runs OnDeactivate and drops the scene table.
    void deactivate(bool freeTextures);
    // Takes the "__retain" objects of the tree out of it (children first) into retainedObjects.
    void retainObjects(tarvoui::BaseObject* object);
    // Runs the scene again in place, keeping the retained objects the script creates again.
    void reset();
    void destroyRetainedObjects();

    // Set while runScript runs.
    bool scriptRunning = false;
    // For a chapter unloading while this scene's script runs (a queued switch to another chapter):
    // the scene lets go of its objects now and deletes itself when the outermost script returns.
    // Otherwise deletes it at once.
    static void release(Scene* scene);
    bool isReleased() const { return released; }
    // Keeps a scene that engine code still works on from being deleted: released meanwhile, it is
    // deleted when the last hold (or script) ends. The holder checks isReleased after each hook.
    class Hold {
    public:
        explicit Hold(Scene* scene) : scene(scene) { ++scene->holds; }
        ~Hold()
        {
            if (--scene->holds == 0 && scene->scriptDepth == 0 && scene->released)
                delete scene;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Scene* scene;
    };
    // Set when the script failed or chose a background itself; cleared by each activation.
    bool skipDefaultBackground = false;
    // The "__retain" objects kept across a reset, by name.
    // Watched: a script may destroy one meanwhile, which is then no longer there to take.
    ymap<ystr, tarvoui::Watched<tarvoui::Object>> retainedObjects;

protected:
    // Destroys the retained objects and the root object; the destructor's work, run early by release.
    void destroyContents();

    Chapter* chapter;
    ystr name;
    // Nesting depth of runScript, and whether the scene is to be deleted when it falls to 0.
    int scriptDepth = 0;
    bool released = false;
    // Holds under way (see Hold).
    int holds = 0;
    ystr fileName;
    // "<empty>" until the file was read.
    ystr script = "<empty>";
    tarvoui::Kept<tarvoui::ImageBox> rootObject{"the engine"};
    // The root a reset keeps for the scene's next run while it runs OnDeactivate.
    tarvoui::Kept<tarvoui::ImageBox> rootAside{"the engine"};
};

using SceneFactory = Scene* (*)(Chapter* chapter, const ystr& name, const ystr& fileName);
// The scene being played, or null.
Scene*& activeScene();
// The scene being left while a switch runs; cleared when the switch unloads its chapter.
Scene*& previousScene();

// Scene classes of types other than "scene", by type name.
ymap<ystr, SceneFactory>& sceneFactories();

// A new scene of the type ("scene": a plain Scene); a type without factory throws.
Scene* createScene(const ystr& type, Chapter* chapter, const ystr& name, const ystr& fileName);

// Registers the object in the active scene's chapter when it has no dataset yet and attaches it to
// the scene's root object; throws when there is no root object.
void attachToActiveScene(tarvoui::Object* object);
// The retained object of that name, taken out of the active scene's map, or null.
tarvoui::Object* takeRetainedSceneObject(const ystr& name);
// The textures a scene's tree draws from chapters other than "ui" (each once, with its linked
// textures), for unloading them when the scene is left.
void collectSceneTextures(tarvoui::Object* object, yarray<tarvoui::Texture*>& list);

// The zoom limit of the active scene: its table's "__maxZoomScale" read as a number, read again on
// every call. 1 (no zoom) without a value, and for a value that does not read as a number or lies
// below 1.
float getMaxZoomScale();

// A Lua expression for the scene's table: _G['<chapter>']['<scene>'], every name an escaped literal.
ystr sceneTablePath(const ystr& chapter, const ystr& scene);
// A Lua condition, for text run in a scene's table, that holds when the scene (or the globals it falls
// back to) defines the hook as a function; read raw, so a strict-globals guard does not raise.
ystr sceneHookDefined(const char* hook);

} // namespace vorn
