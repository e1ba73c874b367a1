/*
 * Drives a scene's life: it builds a root object and a Lua environment table, runs the scene's
 * script in that environment, forwards updates and pointer input to hooks the script defines, and
 * tears it all down again. Scripts can unload the very scene that runs them, so deletion is put
 * off while scriptDepth or holds is above zero, and code that goes on after a hook checks the
 * released flag. A reset chains deactivate and activate on one scene, keeping its root box and the
 * objects marked for retention. Free functions at the end serve code that works on the active
 * scene.
 */
#include <vorn/core/Scene.h>

#include <tarvo/systeminfo.h>
#include <tarvo/texture.h>
#include <tarvoui/container.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/texture.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>
#include <vorn/core/Vars.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
namespace vorn {
namespace {

const char* const kLogTag = "vorn";

void info(const ystr& message)
{
    yktypes::Log::write(kLogTag, message, 4);
}

// A variable the dictionary does not define is skipped, not added.
void setVariable(const char* variable, const ystr& value)
{
    if (globalVariables().hasVariable(variable))
        globalVariables().getVariable(variable).set(value, false);
}

// The object's dataset destroys it (with its subtree); one that belongs to none is deleted here.
void destroyObject(tarvoui::BaseObject* object, tarvoui::Dataset* fallback)
{
    if (tarvoui::Dataset* dataset = object->getDataset()) {
        dataset->destroyObjects(object);
        return;
    }
    if (object->getParent())
        object->getParent()->detachChild(object);
    // An ownerless object is registered with the fallback first, so that its destruction takes the
    // same destroyObjects path as that of an owned one.
    if (fallback) {
        fallback->registerObjects(object);
        fallback->destroyObjects(object);
    }
}

} // namespace

// Both names go in as string literals between brackets, so they need not be valid Lua identifiers:
// chapter Ch1 and scene attic give _G["Ch1"]["attic"].
ystr sceneTablePath(const ystr& chapterName, const ystr& sceneName)
{
    return "_G[" + LuaInterface::stringLiteral(chapterName) + "][" + LuaInterface::stringLiteral(sceneName) + "]";
}

Scene::Scene(Chapter* chapter, const ystr& name, const ystr& fileName)
    : chapter(chapter), name(name), fileName(fileName)
{
}

Scene::~Scene()
{
    destroyContents();
}

// Deletes the scene at once only when no script of its own is on the stack and nothing holds it.
// Otherwise the contents go now and the object stays as a shell marked released, because callers
// further up the stack still use its members; runScript deletes the shell when the outermost
// script returns and no hold is left.
void Scene::release(Scene* scene)
{
    if (scene->scriptDepth == 0 && scene->holds == 0) {
        delete scene;
        return;
    }
    scene->destroyContents();
    scene->released = true;
}

void Scene::destroyContents()
{
    // The global pointers are cleared before anything is destroyed, so code reached from the
    // destruction no longer finds this scene through them.
    if (activeScene() == this)
        activeScene() = nullptr;
    if (previousScene() == this)
        previousScene() = nullptr;
    // This also runs from the destructor, where an escaping exception would end the program, so a
    // failure is logged instead. A second run, as after a deferred release, finds no root and no
    // retained objects.
    try {
        destroyRetainedObjects();
        if (rootObject) {
            tarvoui::ImageBox* root = rootObject;
            rootObject = nullptr;
            destroyObject(root, chapter);
        }
    } catch (const yktypes::exception& e) {
        yktypes::Log::error(kLogTag, "Destroying scene " + getFullName() + " failed: " + e.getMessage());
    }
}

ystr Scene::getFullName() const
{
    return chapter->getName() + "." + name;
}

// ---- script ----

bool Scene::runScript(const ystr& code, bool inSceneEnvironment, const LuaInterface::KeptStatement* kept)
{
    const ystr environment = inSceneEnvironment ? getFullName() : ystr();
    const ystr chunkName = "data/chapters/" + chapter->getName() + "/scenes/" + name + ".scene";
    // Scripts can nest when one triggers another hook of the same scene, so depth is counted and
    // scriptRunning stays true until the outermost one returns.
    ++scriptDepth;
    scriptRunning = true;
    bool succeeded = true;
    ystr message;
    // The error is kept in locals because the scene may be gone by the time it is reported. Script
    // errors therefore reach callers as a false result, not as an exception.
    try {
        LuaInterface::execute(luaState(), code, environment, chunkName, kept);
    } catch (const yktypes::exception& e) {
        succeeded = false;
        message = e.getMessage();
    }
    scriptRunning = --scriptDepth > 0;
    // The script may have unloaded this scene's chapter; nothing of the scene is touched after this.
    if (released && scriptDepth == 0 && holds == 0)
        delete this;
    if (!succeeded) {
        info("Scene scripting error: " + message);
        if (scriptHost())
            scriptHost()->showError(message);
    }
    return succeeded;
}

// Reads the file on first use and keeps the text. A failed read leaves the "<empty>" marker in
// place, so the next call tries again, and the caller gets an empty script.
ystr Scene::getScript()
{
    if (script == "<empty>") {
        try {
            script = LuaInterface::readFile(chapter->getFolder() + "/scenes/" + fileName);
        } catch (const yktypes::exception& e) {
            if (scriptHost())
                scriptHost()->showError(e.getMessage());
            return "";
        }
    }
    return script;
}

// ---- hooks ----

void Scene::update(float dt)
{
    if (!session().paused)
        onUpdate(dt);
}

// getfenv(1) is the environment of the chunk that evaluates this text, so the test looks in the
// scene's table only when the chunk is run with that environment, as runHook does.
ystr sceneHookDefined(const char* hook)
{
    return "type(" + LuaInterface::rawHookLookup("getfenv(1)", hook) + ") == 'function'";
}

namespace {

// The Lua text that calls the scene hook with the arguments when the scene defines it, kept compiled.
LuaInterface::HookCall sceneHookCall(const char* hook, std::initializer_list<LuaInterface::HookArgument> arguments)
{
    LuaInterface::HookCall call = LuaInterface::hookCall(hook, arguments);
    const ystr condition = "if " + sceneHookDefined(hook) + " then ";
    // The statement and its kept form must get the same condition, since either stands for the
    // same call.
    call.statement = condition + call.statement + " end";
    call.kept.code = condition + call.kept.code + " end";
    return call;
}

} // namespace

// A scene without the hook still gives true, because the condition merely skips the call; false
// means that a script error was raised.
bool Scene::runHook(const char* hook, std::initializer_list<LuaInterface::HookArgument> arguments)
{
    const LuaInterface::HookCall call = sceneHookCall(hook, arguments);
    return runScript(call.statement, true, call.keptStatement());
}

void Scene::onActivate()
{
    runHook("OnActivate", {});
}

void Scene::onDeactivate()
{
    runHook("OnDeactivate", {});
}

void Scene::onUpdate(float dt)
{
    runHook("OnUpdate", {dt});
}

// The press counts as handled whether or not the scene has a hook for it and even if that hook
// fails; the other press and release handlers do the same.
bool Scene::onPointerPressed()
{
    runHook("OnPointerPressed", {});
    return true;
}

bool Scene::onPointerReleased()
{
    runHook("OnPointerReleased", {});
    return true;
}

bool Scene::onAltPointerPressed(int button)
{
    runHook("OnAltPointerPressed", {button});
    return true;
}

bool Scene::onAltPointerReleased(int button)
{
    runHook("OnAltPointerReleased", {button});
    return true;
}

void Scene::onPointerCanceled(int button)
{
    LuaInterface::HookCall call = sceneHookCall("OnPointerCanceled", {button});
    // Without its own hook a press ends as a release of its button: the left one's hook takes no
    // argument, another button's is given the button, as its release is.
    const bool left = button == 1;
    // For button 1 the added branch calls OnPointerReleased(); for button 3 it calls
    // OnAltPointerReleased(3). The kept form passes "..." in place of the number, so its text does
    // not vary with the button's value.
    const ystr fallback = left ? "OnPointerReleased" : "OnAltPointerReleased";
    const ystr otherwise = " elseif " + sceneHookDefined(fallback.c_str()) + " then " + fallback;
    // "... end" becomes "... elseif ... end".
    call.statement = call.statement.substr(0, int(call.statement.size()) - 4) + otherwise +
                     (left ? ystr("()") : ystr::format("(%d)", button)) + " end";
    call.kept.code = call.kept.code.substr(0, int(call.kept.code.size()) - 4) + otherwise + (left ? "()" : "(...)") + " end";
    runScript(call.statement, true, call.keptStatement());
}

void Scene::onPointerMoved(float, float) {}

// ---- activation ----

void Scene::activate(bool deferred)
{
    // Keeps this object alive through the hooks below, which may release it; without the hold, the
    // released checks could read freed memory.
    const Hold hold(this);
    Scene* const active = activeScene();
    // A hook that let go of this scene, or made another one active, ends the activation.
    const auto leftBehind = [&] { return released || activeScene() != active; };
    const ystr fullName = getFullName();
    info("activating scene " + name);
    setVariable("active_scene", fullName);
    skipDefaultBackground = false;

    // A reset arrives here with its emptied root box already set, and that box is reused as it is.
    if (!rootObject) {
        vtypes::Vector2 size(0.0f, 0.0f);
        if (scriptHost() && scriptHost()->getRootObject())
            size = scriptHost()->getRootObject()->getSize();
        auto* root = new tarvoui::ImageBox(name + "_sceneRootObject", vtypes::Rectangle(0.0f, 0.0f, size.x, size.y));
        try {
            chapter->registerObjects(root);
        } catch (...) {
            delete root;
            throw;
        }
        // Stored only once the chapter has registered it: until then a failure deletes the box
        // here, and afterwards the dataset is the one to destroy it.
        rootObject = root;
        root->setZOrder(-1);
        root->setCenter(0.0f, 0.0f);
        root->anchorLeft = root->anchorRight = root->anchorTop = root->anchorBottom = true;
        if (engineViewport()) {
            root->setWidth(engineViewport()->getWidth());
            root->setHeight(engineViewport()->getHeight());
        }
        root->setVisible(false);
        if (engineViewport())
            engineViewport()->attachChild(root);
    }

    // This must run outside the scene environment, which does not exist until the statement has
    // made it. The fresh table drops values left by an earlier activation, and the __index on _G
    // lets scene code read globals while its own assignments stay in the table.
    const ystr table = sceneTablePath(chapter->getName(), name);
    runScript(table + " = {root_object = object.getObject(" + LuaInterface::stringLiteral(rootObject->getFullName()) +
                  ")}; setmetatable(" + table + ", {__index = _G})",
              false);
    if (leftBehind())
        return;
    // Called directly and not through runScript, so an error here leaves activate as an exception.
    LuaInterface::execute(luaState(), "_G[" + LuaInterface::stringLiteral(chapter->getName()) + "].scene = " + table, "",
                          "");
    if (scriptHost())
        scriptHost()->onSceneActivating(fullName);
    if (leftBehind())
        return;
    if (!runScript(getScript(), true))
        skipDefaultBackground = true;
    // A deferred activation stops once the script has been loaded: neither OnActivate nor the
    // host's onSceneActivated is called here.
    if (!deferred && !leftBehind()) {
        onActivate();
        if (scriptHost() && !leftBehind())
            scriptHost()->onSceneActivated(fullName);
    }
}

void Scene::deactivate(bool freeTextures)
{
    info("deactivating scene " + getFullName());
    if (rootObject) {
        // Textures are collected from the whole viewport while the root is still attached to it;
        // after the detach below, the scene's images would no longer be found.
        if (freeTextures && tarvo::getSystemInfo().ram < 1024 && engineViewport()) {
            yarray<tarvoui::Texture*> textures;
            collectSceneTextures(engineViewport(), textures);
            for (tarvoui::Texture* texture : textures)
                if (texture->getTexture())
                    texture->getTexture()->unload();
        }
        tarvoui::ImageBox* root = rootObject;
        rootObject = nullptr;
        if (root->getParent())
            root->getParent()->detachChild(root);
        destroyObject(root, chapter);
    }
    // The hook runs after the root is destroyed but before the scene's table is cleared, because
    // that table is the environment it runs in.
    onDeactivate();
    LuaInterface::execute(luaState(), sceneTablePath(chapter->getName(), name) + " = nil; chapter.scene = nil", "", "");
}

void collectSceneTextures(tarvoui::Object* object, yarray<tarvoui::Texture*>& list)
{
    if (!object)
        return;
    const auto add = [&list](tarvoui::Texture* texture) {
        // False for a null, unnamed or already listed texture. The caller relies on this both to
        // avoid following a null pointer and to follow the links of a texture only when it is
        // newly added.
        if (!texture || list.contains(texture) || texture->getFilename().empty())
            return false;
        list.push_back(texture);
        return true;
    };
    for (tarvoui::Image* image : object->getUsedImages()) {
        if (!image || !image->getDataset() || image->getDataset()->getName() == "ui")
            continue;
        tarvoui::Texture* texture = image->getTexture();
        if (add(texture))
            for (tarvoui::Texture* linked : texture->getLinkedTextures())
                add(linked);
    }
    // A child that is not a tarvoui::Object becomes null in the cast, which ends the walk for its
    // whole subtree.
    for (tarvoui::BaseObject* child : object->getChildren())
        collectSceneTextures(dynamic_cast<tarvoui::Object*>(child), list);
}

// ---- reset ----

void Scene::retainObjects(tarvoui::BaseObject* object)
{
    if (!object)
        return;
    // Children go first: a retained object nested in another one must be detached before
    // destroyChildren on the outer one would destroy it.
    for (tarvoui::BaseObject* child : object->getChildren())
        retainObjects(child);
    const ystr& objectName = object->getName();
    if (objectName.size() <= 7 || !objectName.endsWith("__retain"))
        return;
    auto* visible = dynamic_cast<tarvoui::Object*>(object);
    if (!visible)
        return;
    retainedObjects[objectName] = visible;
    visible->destroyChildren();
    if (!visible->getParent())
        throw tarvoui::_ObjectWithoutParentException(objectName, __FILE__, __LINE__);
    visible->getParent()->detachChild(visible);
}

void Scene::reset()
{
    const SceneChangeScope changing;
    const Hold hold(this);
    if (scriptHost())
        scriptHost()->onSceneResetting();
    if (released)
        return;
    tarvoui::ImageBox* root = rootObject;
    if (root) {
        retainObjects(root);
        root->destroyChildren();
    }
    // With rootObject null, deactivate skips its whole clean-up branch, so the box survives for
    // the new activation while the hook and the Lua clean-up still run.
    rootObject = nullptr;
    rootAside = root;
    try {
        deactivate(false);
    } catch (...) {
        rootAside = nullptr;
        throw;
    }
    rootAside = nullptr;
    if (released)
        return;
    // After a reset the previous scene is the scene itself.
    setVariable("prev_scene", getFullName());
    rootObject = root;
    activate(false);
    if (released)
        return;
    // Only now, since the script just run may have claimed objects through
    // takeRetainedSceneObject; what is left was not wanted.
    destroyRetainedObjects();
    if (scriptHost())
        scriptHost()->onSceneReset();
}

void Scene::destroyRetainedObjects()
{
    ymap<ystr, tarvoui::Watched<tarvoui::Object>> objects;
    // The map is emptied before the first destruction, so code reached from it finds no entry for
    // an object that is going away.
    objects.swap(retainedObjects);
    // A script may have destroyed a kept object itself (its watch is null), or put another in the
    // chapter under its name: only one the chapter still has under its name is there to destroy.
    for (auto& entry : objects)
        if (entry.second && chapter->tryGetObject(entry.first) == entry.second)
            destroyObject(entry.second, chapter);
}

// ---- for the rest of the engine ----

Scene* createScene(const ystr& type, Chapter* chapter, const ystr& name, const ystr& fileName)
{
    // Tested before the factories, so one registered under "scene" is not consulted. A null
    // factory counts as none.
    if (type == "scene")
        return new Scene(chapter, name, fileName);
    auto it = sceneFactories().find(type);
    if (it == sceneFactories().end() || !it->second)
        throw yktypes::exception(
            "Unable to instantiate scene of type '" + type + "', no factory registered for that type.", __FILE__,
            __LINE__);
    return it->second(chapter, name, fileName);
}

void attachToActiveScene(tarvoui::Object* object)
{
    if (!activeScene() || !activeScene()->getRootObject())
        throw yktypes::exception("Unable to attach object to scene '" +
                                     (activeScene() ? activeScene()->getName() : ystr()) +
                                     "', scene's root object is NULL.",
                                 __FILE__, __LINE__);
    // An object that already has a dataset keeps it; otherwise the chapter becomes its owner.
    if (!object->getDataset())
        activeScene()->getChapter()->registerObjects(object);
    activeScene()->getRootObject()->attachChild(object);
}

// Hands the object over: once its entry is erased, the end of the reset no longer destroys it. It
// comes back without a parent if nothing has attached it since, and null if it was destroyed
// meanwhile.
tarvoui::Object* takeRetainedSceneObject(const ystr& name)
{
    if (!activeScene())
        return nullptr;
    auto it = activeScene()->retainedObjects.find(name);
    if (it == activeScene()->retainedObjects.end())
        return nullptr;
    tarvoui::Object* object = it->second;
    activeScene()->retainedObjects.erase(it);
    return object;
}

float getMaxZoomScale()
{
    const ystr path = "chapter.scene.__maxZoomScale";
    try {
        // Without an active scene the path ends early, which is the same as no value.
        if (!luaState() || !LuaInterface::symbolExists(path))
            return 1.0f;
    } catch (const yktypes::exception&) {
        return 1.0f;
    }
    ystr text;
    try {
        text = LuaInterface::getGlobalString(path);
    } catch (const yktypes::exception&) {
        return 1.0f; // a value that is no text or number does not read as a number
    }
    float value = 0.0f;
    // A limit that is no number or lies below 1 allows no zoom.
    if (!text.parseFloat(value) || !(value >= 1.0f))
        return 1.0f;
    return value;
}

} // namespace vorn
