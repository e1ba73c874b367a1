/*
 * Loads and tears down a chapter: a dataset with sounds, scenes, action maps and, unless it is
 * named "ui", a Lua table and scripts of its own. load() builds these in that order and undoes
 * them if a step throws; unload() takes the same things down. The scene and action map tables own
 * their entries. Action maps are registered unread, read on first use and dropped by update()
 * after idling. The free functions find or create a chapter by name and look for objects elsewhere
 * that still use its images.
 */
#include <vorn/core/Chapter.h>

#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <tarvoui/image.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/ActionMap.h>
#include <vorn/core/ColorImage.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/PlayingLoopSound.h>
#include <vorn/core/Scene.h>
#include <vorn/core/ScriptHost.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
namespace vorn {
namespace {

const char* const kLogTag = "vorn";

void info(const ystr& message)
{
    yktypes::Log::write(kLogTag, message, 4);
}

// The chapter's name: the folder holding its dataset file.
ystr chapterNameOf(const ystr& path)
{
    // 'data/chapters/cave/cave.datadef' gives 'cave', the part before the last. This runs while
    // the base class is being initialised, so a bad path throws before any chapter exists.
    const yarray<ystr> parts = path.split('/');
    if (parts.size() < 2)
        throw yktypes::exception("Invalid chapter file path '" + path +
                                     "': it needs a folder and a file name, as in 'data/chapters/<chapter>/<file>'",
                                 __FILE__, __LINE__);
    return parts[int(parts.size()) - 2];
}

Chapter* asChapter(const ystr& name, tarvoui::Dataset* dataset)
{
    // A null dataset fails the cast too and ends in the same exception.
    Chapter* chapter = dynamic_cast<Chapter*>(dataset);
    if (!chapter)
        throw tarvoui::_GenericException(
            "Dataset '" + name + "' found, but it's not a Chapter class, dynamic cast failed.", __FILE__, __LINE__);
    return chapter;
}

// A text fit for a message even when it holds bytes that would cut or garble it.
ystr quoted(const ystr& text)
{
    return LuaInterface::stringLiteral(text);
}

}  // namespace

// The flag asks for exact letter case. A folder that matches only when case is ignored counts as
// missing, and a warning gives its real spelling.
bool resourceFolderExists(const ystr& path)
{
    if (yktypes::ResourceDir::exists(path, true))
        return true;
    if (!yktypes::ResourceDir::exists(path, false))
        return false;
    ystr trimmed = path;
    // Callers may pass a trailing slash, as load() does for the lib folder; it has to go before
    // the last name is split off. The size test keeps a lone "/" whole.
    while (trimmed.size() > 1 && trimmed.endsWith("/"))
        trimmed = trimmed.substr(0, int(trimmed.size()) - 1);
    const ystr parent = yktypes::Dir::baseDir(trimmed);
    const ystr wanted = yktypes::Dir::baseName(trimmed);
    // Stays as asked for when no entry matches, for instance when the case differs in a parent
    // folder.
    ystr found = wanted;
    for (const ystr& entry : yktypes::ResourceDir::directories(parent, false))
        if (entry.toLower() == wanted.toLower()) {
            found = entry;
            break;
        }
    yktypes::Log::warn(kLogTag, "Folder '" + trimmed + "' not found: it exists only as '" +
                                    yktypes::Dir::joinPath(parent, found) + "', which differs in letter case");
    return false;
}

// Reads the chapter's name for the message, so chapter must not be null.
_SceneNotFoundExeption::_SceneNotFoundExeption(const ystr& scene, Chapter* chapter)
    : tarvoui::_GenericException("Scene '" + scene + "' not found in chapter '" + chapter->getName() + "'", __FILE__,
                                 __LINE__)
{
}

Chapter::Chapter(const ystr& path) : tarvoui::Dataset(path, chapterNameOf(path)) {}

Chapter::~Chapter()
{
    // An exception leaving a destructor would end the program, so a failure is logged instead.
    try {
        unload();
    } catch (const yktypes::exception& e) {
        yktypes::Log::error(kLogTag, "Unloading chapter " + name + " failed: " + e.getMessage());
    }
    // unload() returns early for a chapter that isn't loaded, yet registerScene() may have filled
    // the table. After a normal unload the tables are empty and this does nothing.
    deleteTables();
}

void Chapter::progress(float value)
{
    if (name != "ui" && scriptHost())
        scriptHost()->onUpdateLoading(value, true);
}

void Chapter::load()
{
    info("Loading chapter " + name);
    // The namespace table is a global named like the chapter: it must not replace one scripts use.
    if (name != "ui" && luaState()) {
        // Protected: the name's push allocates, and a finalizer of the game's run there may raise.
        bool taken = false;
        ystr failure;
        if (!LuaInterface::runProtected(
                luaState(), 0, 0,
                [&](lua_State* L) {
                    // Pushed with its length, so a name holding a zero byte is looked up whole.
                    // The raw read keeps a metatable on the globals from answering in place of a
                    // real entry.
                    lua_pushlstring(L, name.data(), name.size());
                    lua_rawget(L, LUA_GLOBALSINDEX);
                    taken = !lua_isnil(L, -1);
                    return 0;
                },
                failure))
            throw _LuaError(failure, "loading chapter " + quoted(name), __FILE__, __LINE__);
        if (taken || name.find('\0') != std::string::npos)
            throw tarvoui::_GenericException("Invalid chapter name " + quoted(name) +
                                                 ": a global of that name already exists",
                                             __FILE__, __LINE__);
    }
    // Tells the handler below whether the global is ours to clear; it stays false if creating the
    // table is what failed.
    bool madeNamespace = false;
    try {
        tarvoui::Dataset::load();
        progress(0.4f);
        // The dot keeps chapters apart: removing the sounds of "cave." leaves those of "cave2."
        // alone.
        const ystr prefix = name + ".";
        if (!filename.empty()) {
            info("loading sounds");
            if (qoz::manager)
                qoz::manager->createSoundsFromFolder(folder + "/audio", prefix);
        }
        progress(0.5f);
        if (!filename.empty()) {
            info("loading scenes");
            loadScenes(folder);
            info("registering action maps");
            loadActionMaps(folder + "/action_maps");
        }
        progress(0.6f);
        if (name != "ui") {
            // The name goes in as a literal: no folder name can change what the statement does.
            const ystr key = LuaInterface::stringLiteral(name);
            // Reads of unknown names fall through to _G, so chapter scripts see the shared
            // globals, while new names assigned in the table stay there.
            LuaInterface::execute(luaState(), "_G[" + key + "] = setmetatable({}, {__index = _G})", "", "");
            madeNamespace = true;
            const ystr lib = "data/chapters/" + name + "/lib/";
            if (!filename.empty() && resourceFolderExists(lib)) {
                info("loading scripts from " + lib);
                LuaInterface::loadFolder(lib, name);
            }
        }
    } catch (...) {
        // Nothing half-loaded stays: a retry reads it all again.
        deleteTables();
        // The failure may have come before the base class finished loading, so only a loaded
        // dataset is unloaded.
        if (loaded)
            tarvoui::Dataset::unload();
        destroySounds();
        if (madeNamespace) {
            // A second exception here would replace the one being handled, so it is logged and the
            // original is rethrown.
            try {
                dropNamespace();
            } catch (const yktypes::exception& e) {
                yktypes::Log::error(kLogTag, e.getMessage());
            }
        }
        throw;
    }
}

void Chapter::loadScenes(const ystr& chapterFolder)
{
    for (const ystr& entry : yktypes::ResourceDir::entries(chapterFolder + "/scenes", true)) {
        if (!entry.endsWith(".scene"))
            continue;
        const ystr fileName = yktypes::Dir::baseName(entry);
        ystr sceneName;
        ystr type;
        // 'intro.scene' gives the name 'intro' and the type 'scene', and the type goes to
        // createScene(). Files that don't split are skipped.
        if (!fileName.split(".", sceneName, type))
            continue;
        // Made before the table is touched, so a failure here leaves an earlier scene of the same
        // name in place.
        Scene* scene = createScene(type, this, sceneName, fileName);
        auto it = scenes.find(sceneName);
        if (it != scenes.end()) {
            // A later file of the same name replaces the scene, which nothing else owns.
            delete it->second;
            it->second = scene;
        } else {
            scenes[sceneName] = scene;
        }
    }
}

void Chapter::loadActionMaps(const ystr& mapFolder)
{
    for (const ystr& entry : yktypes::ResourceDir::entries(mapFolder, true)) {
        if (!entry.endsWith(".amp"))
            continue;
        // Only the name and path are kept now; the file's bytes are read when the map is first
        // used.
        ActionMap* map = new ActionMap(entry);
        // Subfolders share this one table and the name comes from the file alone, so a/door.amp
        // and b/door.amp collide and the load fails. The name is copied first because the message
        // needs it after the delete.
        if (actionMaps.find(map->getName()) != actionMaps.end()) {
            const ystr mapName = map->getName();
            delete map;
            throw yktypes::exception("Failed parsing action map '" + mapName + "' from path '" + mapFolder +
                                         "', name already registered",
                                     __FILE__, __LINE__);
        }
        actionMaps[map->getName()] = map;
    }
    for (const ystr& sub : yktypes::ResourceDir::directories(mapFolder, true))
        loadActionMaps(sub);
}

// Ends ownership of both tables' entries. They are emptied at once, so a second call finds nothing
// to free.
void Chapter::deleteTables()
{
    for (auto& entry : actionMaps)
        delete entry.second;
    actionMaps.clear();
    for (auto& entry : scenes)
        Scene::release(entry.second);
    scenes.clear();
}

void Chapter::destroySounds()
{
    PlayingLoopSound::destroyChapterSounds(name);
    if (!qoz::manager)
        return;
    // Held until the function returns, so the removal runs wholly under the manager's mutex.
    yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
    qoz::manager->_destroySoundsByPrefix(name + ".");
}

void Chapter::dropNamespace()
{
    // Quoted just as in load(), so exactly the key set there is cleared.
    LuaInterface::execute(luaState(), "_G[" + LuaInterface::stringLiteral(name) + "] = nil", "", "");
}

void Chapter::unload()
{
    // Makes repeated calls harmless, including the one from the destructor.
    if (!loaded)
        return;
    info("Unloading chapter " + name);
    deleteTables();
    tarvoui::Dataset::unload();
    destroySounds();
    // The Lua state may be absent, and then there is no global to clear.
    if (name != "ui" && luaState())
        dropNamespace();
}

void Chapter::update(float dt)
{
    updateTextures(dt);
    // A root attached to a parent is skipped here.
    if (root && !root->getParent())
        root->update(dt);
    clearChildUnderCursor();
    for (auto& entry : actionMaps) {
        ActionMap* map = entry.second;
        // Zero means no countdown is running. load() sets the full time on each use; with 0.01
        // left and a step of 0.016 the value drops below zero, and unload() frees the data and
        // resets it to 0.
        if (map->idleTime > 0.0f) {
            map->idleTime -= dt;
            if (map->idleTime < 0.0f)
                map->unload();
        }
    }
}

tarvoui::Image* Chapter::getImage(const ystr& imageName)
{
    // A name such as "0xFF0000" stands for a plain colour, and its image is made on first request.
    // ColorImage::updateAll() may delete it after disuse, and the next request makes a new one.
    if (imageName.startsWith("0x") && !hasImage(imageName)) {
        auto* image = new ColorImage(imageName);
        image->setDataset(this);
        try {
            registerImage(image);
        } catch (...) {
            // Registration failed, so no dataset owns the image and it has to be freed here.
            delete image;
            throw;
        }
    }
    return tarvoui::Dataset::getImage(imageName);
}

Scene* Chapter::getScene(const ystr& sceneName)
{
    auto it = scenes.find(sceneName);
    if (it == scenes.end())
        throw _SceneNotFoundExeption(sceneName, this);
    return it->second;
}

// On success the table owns the scene and deleteTables() will release it; if this throws, the
// caller still owns it.
void Chapter::registerScene(Scene* scene)
{
    if (scenes.find(scene->getName()) != scenes.end())
        throw yktypes::exception("Unable to register manual scene '" + scene->getName() + "' in dataset '" + name +
                                     "', scene already exists.",
                                 __FILE__, __LINE__);
    scenes[scene->getName()] = scene;
}

// Hands ownership back: the chapter no longer releases the scene, so the caller must.
Scene* Chapter::unregisterScene(const ystr& sceneName)
{
    auto it = scenes.find(sceneName);
    if (it == scenes.end())
        throw yktypes::exception("Unable to unregister scene '" + sceneName + "' in dataset '" + name +
                                     "', scene not found.",
                                 __FILE__, __LINE__);
    Scene* scene = it->second;
    scenes.erase(it);
    return scene;
}

ActionMap* Chapter::getActionMap(const ystr& mapName)
{
    ystr datasetName;
    ystr rest;
    // "cave.door" asks chapter "cave" for "door"; a name without a dot is looked up in this
    // chapter.
    if (mapName.split(".", datasetName, rest))
        return asChapter(datasetName, tarvoui::getDataset(datasetName))->getActionMap(rest);
    auto it = actionMaps.find(mapName);
    if (it == actionMaps.end())
        throw tarvoui::_ResourceNotExistsException(mapName, "ActionMap", name, __FILE__, __LINE__);
    return it->second;
}

ystr Chapter::qualifyName(const ystr& plainName) const
{
    // A dot anywhere marks the name as already qualified. In chapter "cave", "door" becomes
    // "cave.door" and "ui.door" stays as it is.
    if (plainName.find('.') != ystr::npos)
        return plainName;
    return name + "." + plainName;
}

bool Chapter::textExists(const ystr& key)
{
    // A key that opens with a brace is accepted without any lookup.
    if (key.startsWith("{"))
        return true;
    ystr datasetName;
    ystr rest;
    if (key.split(".", datasetName, rest))
        return tarvoui::getDataset(datasetName)->hasTextEntry(rest);
    return findTextEntry(key);
}

void Chapter::unloadUnusedResources()
{
    info(name + " dataset: unloading unused resources");
    for (auto& entry : actionMaps) {
        ActionMap* map = entry.second;
        // Frees the data but keeps the entry, whatever is left of its countdown; the next use
        // reads the file again.
        map->unload();
    }
}

// Searches depth first and stops at the first hit. The chapter's own objects aren't tested, but
// their children are, since those may belong to another dataset. The two output references are set
// only when it returns true.
bool findForeignImageUser(tarvoui::Object* object, Chapter* chapter, tarvoui::Object*& foundObject,
                          tarvoui::Image*& foundImage)
{
    if (object->getDataset() != chapter) {
        for (tarvoui::Image* image : object->getUsedImages())
            if (image && image->getDataset() == chapter) {
                foundObject = object;
                foundImage = image;
                return true;
            }
    }
    for (tarvoui::BaseObject* child : object->getChildren())
        if (auto* childObject = dynamic_cast<tarvoui::Object*>(child))
            if (findForeignImageUser(childObject, chapter, foundObject, foundImage))
                return true;
    return false;
}

// An empty result means no such user was found, or that root is null.
ystr describeForeignImageUser(Chapter* chapter, tarvoui::Object* root)
{
    tarvoui::Object* object = nullptr;
    tarvoui::Image* image = nullptr;
    if (!root || !findForeignImageUser(root, chapter, object, image))
        return "";
    return "Object '" + object->getFullName() + "' is using image '" + image->getFullName() + "'.";
}

Chapter* getChapter(const ystr& chapterName)
{
    // One plain folder name: nothing that could reach outside "data/chapters/".
    if (chapterName.empty() || chapterName == "." || chapterName == ".." ||
        chapterName.find_first_of(std::string("/\\\0", 3)) != ystr::npos)
        throw tarvoui::_GenericException("Invalid chapter name " + quoted(chapterName) +
                                             ": a chapter is named by one folder name",
                                         __FILE__, __LINE__);
    auto known = tarvoui::datasets.find(chapterName);
    // A known dataset that isn't a chapter gives null here, not an exception, so callers must
    // check the result.
    if (known != tarvoui::datasets.end())
        return dynamic_cast<Chapter*>(known->second);
    const ystr folder = "data/chapters/" + chapterName;
    // "cave" becomes data/chapters/cave/cave.datadef, from which the constructor takes "cave" back
    // as the name. load() isn't called here; that is left to the caller.
    if (resourceFolderExists(folder))
        return new Chapter(folder + "/" + chapterName + ".datadef");
    throw tarvoui::_GenericException("Chapter '" + chapterName + "' not found!", __FILE__, __LINE__);
}

} // namespace vorn
