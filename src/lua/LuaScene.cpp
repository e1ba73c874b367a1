// The script namespace scene.

#include <optional>

#include <tarvo/valuetext.h>
#include <tarvoui/dataset.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/object.h>
#include <vorn/core/ActionMap.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/LuaError.h>
#include <vorn/core/Scene.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>
#include <vorn/lua/BindingsState.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/objects/ActionMapObject.h>
#include <vorn/objects/ViewportObject.h>
#include <vorn/ui/SceneZoomControl.h>
#include <vorn/ui/UI.h>
#include <yktypes/log.h>
namespace vorn {
namespace {
namespace luascene {

// The active scene; a Lua error naming the function without one.
Scene* requireScene(lua_State* L, const char* function)
{
    // Callers use the returned pointer without a test, so they rely on raiseError not coming back
    // here when there is no active scene.
    if (!activeScene())
        LuaInterface::raiseError(L, ystr(function) + ": no active scene");
    return activeScene();
}

// A number argument: a number or a string that converts to one; anything else reads 0.
double numberArg(lua_State* L, int index)
{
    // An index past the last argument is no number either, so a missing argument also reads 0.
    // Callers that want another default must count the arguments first.
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0.0;
}

// Nothing is reset during the call. The scene's name is written into a statement that calls
// scene._queued_reset, and that function looks the scene up again by name when the queue runs it.
int reset(lua_State* L)
{
    Scene* scene = requireScene(L, "scene.reset");
    queueLuaStatement("scene._queued_reset(" + LuaInterface::stringLiteral(scene->getName()) + ")");
    return 0;
}

// Reads the target from a plain name or a table, refuses what it can already tell is wrong, and
// queues the switch. Raising here puts the error at the script's own call instead of in the later
// statement.
int switchFunction(lua_State* L)
{
    ystr name;
    ystr time;
    ystr effect;
    if (lua_istable(L, 1)) {
        name = LuaInterface::getTableName(L, 1, "scene");
        time = LuaInterface::getTableString(L, 1, "time");
        effect = LuaInterface::getTableString(L, 1, "effect");
    } else {
        name = LuaInterface::toName(L, 1);
        // Kept as text so that both argument forms share the conversion below: 0.5 becomes
        // "0.500000" and is read back as 0.5.
        time = ystr::format("%f", 0.5);
        effect = "fade";
    }
    // A bare name such as "hall" must exist in the active scene's chapter. A name with a dot, such
    // as "cellar.hall", is not looked up at this point; only the "ui." prefix is refused.
    if (name.find('.') == ystr::npos) {
        if (!activeScene())
            LuaInterface::raiseError(L, "Can't switch to '" + name +
                                            "', active_scene is null therefore scene name must have a chapter prefix");
        Chapter* chapter = activeScene()->getChapter();
        if (chapter->getScenes().find(name) == chapter->getScenes().end())
            LuaInterface::raiseError(L, "Can't switch to '" + name + "', scene not found in chapter '" +
                                            chapter->getName() + "'");
    } else if (name.startsWith("ui.")) {
        LuaInterface::raiseError(L, "Unable to switch scene to UI chapter (" + name + "), not permitted.");
    }
    // The time as Lua reads it: text that is no number is 0, as the queued function takes it.
    lua_pushstring(L, time.c_str());
    const double seconds = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
    // Drops the text pushed for the conversion, so the stack again holds just the caller's
    // arguments.
    lua_pop(L, 1);
    // The switch runs later; should it fail, the error names this call.
    queueSwitchStatement(switchStatement(name, seconds, effect), LuaInterface::callerTraceback(L));
    return 0;
}

// The defaults depend on how many values are on the stack, not on nil. A nil that gets past the
// argument check reads 0 as speed or scale, and false as the fifth argument.
int focusPoint(lua_State* L)
{
    const int count = lua_gettop(L);
    // The value -1 tells focusScenePoint that no speed was given; the scale below uses the same
    // mark.
    const float speed = count >= 3 ? float(numberArg(L, 3)) : -1.0f;
    const float scale = count >= 4 ? float(numberArg(L, 4)) : -1.0f;
    const bool byDistance = count >= 5 ? lua_toboolean(L, 5) != 0 : true;
    focusScenePoint(byDistance, float(numberArg(L, 1)), float(numberArg(L, 2)), speed, scale);
    return 0;
}

// Acts only when the root is enlarged: at scale 1.0 it returns and leaves running animations
// alone, at 2.5 it goes on. Just the x scale is tested. Having no active scene is no error here.
int zoomOut(lua_State* L)
{
    const float speed = lua_gettop(L) >= 1 ? float(numberArg(L, 1)) : 2.0f;
    tarvoui::Object* root = activeScene() ? activeScene()->getRootObject() : nullptr;
    if (!root || !(root->getScale().x > 1.0f))
        return 0;
    // The earlier move and scale are stopped first, so that they do not work on the same position
    // and scale as the new pair started below.
    root->stopMove();
    root->stopScale();
    root->move(0.0f, 0.0f, speed);
    root->scale(1.0f, 1.0f, speed);
    // The zoom control keeps its own state and pressed flag. They are put back to idle along with
    // the root, so that the control does not carry on with a zoom that has just been undone. The
    // interface or its control may be absent.
    if (SceneZoomControl* zoom = ui() ? ui()->getZoomControl() : nullptr) {
        zoom->state = SceneZoomControl::Idle;
        zoom->pressed = false;
    }
    return 0;
}

int lock(lua_State*)
{
    lockScene();
    return 0;
}

int isLocked(lua_State* L)
{
    // The flag belongs to the session, not to a scene, so it can be read with no scene active.
    lua_pushboolean(L, session().sceneLocked);
    return 1;
}

int isTransitionActive(lua_State* L)
{
    // Only the presence of a pending transition object is tested; how far it has got is not looked
    // at.
    lua_pushboolean(L, session().pendingTransition != nullptr);
    return 1;
}

int unlock(lua_State*)
{
    unlockScene();
    return 0;
}

int setBackground(lua_State* L)
{
    // Called for its error alone: without a scene the call fails before the argument is converted.
    requireScene(L, "scene.setBackground");
    // Read before the scene is held: turning a number into text allocates, and game code may run there.
    const ystr image = LuaInterface::toString(L, 1);
    // Fetched again because the conversion above may have run code that changed the active scene.
    Scene* scene = requireScene(L, "scene.setBackground");
    // Set before the image is tried, so it stays set even when the image fails and the substitute
    // below is used.
    scene->skipDefaultBackground = true;
    tarvoui::ImageBox* root = scene->getRootObject();
    if (!root)
        LuaInterface::raiseError(L, "scene.setBackground: the scene has no root object");
    // The message is carried out of the handler, so that the substitute image and the Lua warning
    // are dealt with after the exception is finished.
    ystr failure;
    try {
        root->setImageByName(image);
        return 0;
    } catch (const yktypes::exception& e) {
        failure = e.getMessage();
    }
    // This call is outside the try block: an exception from the substitute itself reaches the
    // caller. A bad image name otherwise costs the script a warning, not an error.
    root->setImageByName("0x000000");
    LuaInterface::warning(L, failure);
    return 0;
}

// Works in three stages: check the map name, read the options into plain values, then fetch scene,
// chapter and map afresh and build the object. Keep engine pointers out of the middle stage, where
// Lua code may run.
int actionMap(lua_State* L)
{
    const int count = lua_gettop(L);
    if (count != 1 && count != 2)
        LuaInterface::raiseError(L, ystr::format("ActionMap() expecting action map name, and optionally a table "
                                                 "with x,y,w,h,parent params. got %d params instead",
                                                 count));
    requireScene(L, "scene.ActionMap");
    const ystr mapName = LuaInterface::toString(L, 1);
    // The scene, its chapter and the map are taken once the arguments are read: reading them allocates,
    // and game code run there (a finalizer) may change what the engine holds. A bad map name is refused
    // first.
    const auto findMap = [L, &mapName](Chapter* chapter) {
        // Both ways of failing, an exception and a null result, end in the same Lua error, so
        // callers get a map that is not null. The error is raised after the handler has ended.
        ActionMap* map = nullptr;
        ystr failure;
        try {
            map = chapter->getActionMap(mapName);
        } catch (const yktypes::exception& e) {
            failure = e.getMessage();
        }
        if (!map)
            LuaInterface::raiseError(L, ystr::format("Unable to create ActionMapObject, %s!", failure.c_str()));
        return map;
    };
    // The result is dropped on purpose; this call only refuses a bad name before the options are
    // read.
    findMap(requireScene(L, "scene.ActionMap")->getChapter());
    float x = 0.0f, y = 0.0f;
    // Optional, so that a given 0 differs from no value: w=0 makes a width of 0, while a missing w
    // takes the map's width.
    std::optional<float> w;
    std::optional<float> h;
    float zorder = 50.0f;
    ystr parentName;
    ystr environment;
    // A second argument that is not a table is passed over, and the defaults above hold.
    if (count == 2 && lua_istable(L, 2)) {
        lua_pushnil(L);
        while (lua_next(L, 2)) {
            const int value = lua_gettop(L);
            // The key is converted from a copy. Converting a numeric key in place would turn it
            // into a string on the stack and confuse the next lua_next.
            lua_pushvalue(L, -2);
            const ystr key = LuaInterface::toString(L, -1);
            lua_pop(L, 1);
            const auto number = [L, value] { return ystr(LuaInterface::toString(L, value)).toFloat(); };
            if (key == "parent")
                parentName = LuaInterface::getObjectArg(L, value)->getFullName();
            else if (key == "x")
                x = number();
            else if (key == "y")
                y = number();
            else if (key == "w")
                w = number();
            else if (key == "h")
                h = number();
            else if (key == "zorder")
                zorder = number();
            else if (key == "environment")
                environment = LuaInterface::toString(L, value);
            else
                LuaInterface::warning(L, "ActionMap(): unknown param " + key);
            // Removes the value and whatever the conversions left above it, but keeps the key,
            // which lua_next needs. With the table at 2, the key is at 3 and the value at 4, so
            // the top goes back to 3.
            lua_settop(L, value - 1);
        }
    }
    // From here on the options are plain C++ values. The parent was kept as a full name, not a
    // pointer, and is looked up again below.
    Scene* scene = requireScene(L, "scene.ActionMap");
    Chapter* chapter = scene->getChapter();
    ActionMap* map = findMap(chapter);
    // Loaded before its width and height are asked for. For a 1280 by 720 map, {w=300} gives an
    // object 300 wide and 720 high.
    map->load();
    auto* object = static_cast<ActionMapObject*>(
        ActionMapObject::create(tarvo::generateName("amp"), vtypes::Rectangle(x, y, w ? *w : float(map->getWidth()),
                                                                       h ? *h : float(map->getHeight()))));
    object->setActionMap(map);
    tarvoui::Object* parent = nullptr;
    try {
        // The object joins the dataset of its parent, which need not be the active chapter.
        // Without a parent it joins the active scene's chapter and hangs under the scene's root.
        if (!parentName.empty()) {
            parent = chapter->getObject(parentName);
            parent->getDataset()->registerObjects(object);
        } else {
            parent = scene->getRootObject();
            // Thrown as a C++ exception, not raised through Lua, so that the handler below
            // disposes of the object already created.
            if (!parent)
                throw yktypes::exception("scene.ActionMap: the scene has no root object", __FILE__, __LINE__);
            chapter->registerObjects(object);
        }
        // The fraction is cut off: a zorder of 50.9 becomes 50.
        object->setZOrder(int(zorder));
        if (!environment.empty())
            object->setEnvironment(environment);
        parent->attachChild(object);
    } catch (...) {
        // Who disposes of the half-built object depends on how far it got. Once registered it has
        // a dataset, which must destroy it; before that nothing else holds it and it is deleted
        // directly. The exception then goes on to the caller.
        if (object->getDataset())
            object->getDataset()->destroyObjects(object);
        else
            delete object;
        throw;
    }
    return LuaInterface::pushObject(L, object);
}

int getName(lua_State* L)
{
    return LuaInterface::pushString(L, getActiveSceneName());
}

int getFullName(lua_State* L)
{
    // Without an active scene this returns a placeholder text instead of raising, so scripts can
    // use it in messages at any time.
    return LuaInterface::pushString(L, activeScene() ? activeScene()->getFullName() : ystr("(Unknown Scene)"));
}

int getChapterName(lua_State* L)
{
    return LuaInterface::pushString(L, getActiveChapterName());
}

// Converts the point to the outermost space, asks the starting object which child lies there, and
// reads the colour if that child is an action map object.
int getActionMapColorAt(lua_State* L)
{
    Scene* scene = requireScene(L, "scene.getActionMapColorAt");
    const vtypes::Vector2 point(float(numberArg(L, 1)), float(numberArg(L, 2)));
    tarvoui::Object* from = scene->getRootObject();
    vtypes::Vector2 window = point;
    // With an object given, the point is in that object's space and the search covers its
    // children. A nil counts as not given, so raw can be passed without an object.
    if (lua_gettop(L) >= 3 && !lua_isnil(L, 3)) {
        from = LuaInterface::getObjectArg<tarvoui::Object>(L, 3);
        window = from->transformToAncestorSpace(point, nullptr);
    } else if (engineViewport()) {
        // Without an object the point is in the viewport's space, while the search starts at the
        // scene's root. With no viewport the point is used unchanged.
        window = engineViewport()->transformToAncestorSpace(point, nullptr);
    }
    const bool raw = lua_gettop(L) >= 4 && lua_toboolean(L, 4);
    // Also the answer when there is no root, nothing lies under the point, or the child found
    // there is of another kind.
    ystr result = "000000";
    if (from) {
        if (auto* map = dynamic_cast<ActionMapObject*>(from->getChildUnderPoint(window))) {
            const uint32_t c = raw ? map->getRawColorAt(window.x, window.y) : map->getColorAt(window.x, window.y);
            // The colour is unpacked from the highest byte down: 0x11223344 gives 0x11, 0x22, 0x33
            // and 0x44 as the four components.
            result = tarvo::Color((c >> 24) & 0xFF, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF).hex(true);
        }
    }
    return LuaInterface::pushString(L, result);
}

int sceneDelayedCall(lua_State* L)
{
    if (!activeScene() || !activeScene()->getRootObject())
        LuaInterface::raiseError(L, "Unable to execute scene.delayedCall, scene root object is NULL.");
    // The arguments are still on the stack untouched; the shared delayedCall reads them itself.
    return LuaInterface::delayedCall(L, true);
}

int addDelayedCall(lua_State* L)
{
    // Calls 1 to 99 write the notice and later ones are silent, so a script calling this every
    // frame does not flood the log.
    if (++bindingsState().addDelayedCallWarnings < 100)
        yktypes::Log::write("vorn",
                            "scene.addDelayedCall is deprecated as of VORN 3.4.0 and will be removed soon, use "
                            "scene.delayedCall or vorn.delayedCall!",
                            2);
    // Checked here so that the error names the function the script called; sceneDelayedCall would
    // name scene.delayedCall.
    requireScene(L, "scene.addDelayedCall");
    return sceneDelayedCall(L);
}

// scene._queued_reset(name): resets the scene of that name in the active scene's chapter, when it is
// still the active scene. A scene left meanwhile (its OnDeactivate asked for the reset, a hidden object
// was found in the frame of the switch) is not reset: its reset is dropped with a log line.
//
// Both queued functions act at once only for the statement the session's queue runs. Called from
// anywhere else (a hook or handler inside the engine's own calls, a scene's script), they queue
// themselves as scene.reset and scene.switch do: done at once, they would delete the scene, or unload
// the chapter, that the engine code running the caller still works on.
int queuedReset(lua_State* L)
{
    const ystr name = lua_gettop(L) >= 1 ? ystr(LuaInterface::toString(L, 1)) : ystr();
    if (!takeQueuedCommandTurn()) {
        queueLuaStatement("scene._queued_reset(" + LuaInterface::stringLiteral(name) + ")");
        return 0;
    }
    // Stays null without an active scene; the lookup is then skipped and the log line below shows
    // an empty chapter name.
    Chapter* chapter = activeScene() ? activeScene()->getChapter() : nullptr;
    Scene* scene = nullptr;
    if (chapter) {
        auto it = chapter->getScenes().find(name);
        if (it != chapter->getScenes().end())
            scene = it->second;
    }
    if (!scene) {
        yktypes::Log::write("vorn", "queued_reset: failed to reset scene '" + name + "', scene not found in chapter '" +
                                        (chapter ? chapter->getName() : ystr()) + "'",
                            4);
        return 0;
    }
    // Past this point an active scene is certain, since the chapter was taken from it. For
    // example, a reset asked for in one scene is dropped after a switch to another scene of the
    // same chapter.
    if (scene != activeScene()) {
        yktypes::Log::write("vorn", "queued_reset: dropped the reset of scene '" + scene->getFullName() +
                                        "', no longer the active scene ('" + activeScene()->getFullName() + "')",
                            4);
        return 0;
    }
    // Must remain the last use of the pointer, as the reset may delete the scene.
    scene->reset();
    return 0;
}

// scene._queued_switchScene(name, time, effect): the switch request the queued command makes.
int queuedSwitchScene(lua_State* L)
{
    const ystr name = lua_gettop(L) >= 1 ? LuaInterface::toName(L, 1) : ystr();
    // A missing or non-numeric time reads 0, and a missing or nil effect below becomes an empty
    // string.
    const double seconds = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0.0;
    const ystr effect = lua_gettop(L) >= 3 && !lua_isnil(L, 3) ? ystr(LuaInterface::toString(L, 3)) : ystr();
    if (!takeQueuedCommandTurn()) {
        // Should the switch fail when it runs, the error names this call.
        queueSwitchStatement(switchStatement(name, seconds, effect), LuaInterface::callerTraceback(L));
        return 0;
    }
    // Copied before the switch starts, so the handler below still has the request whatever the
    // switch does to the session.
    const ystr request = session().runningSwitchRequest;
    return LuaInterface::guard(L, "Error while switching scene: ", [&] {
        try {
            switchScene(name, effect, float(seconds), "", request);
        } catch (const yktypes::exception& e) {
            // With no script request to blame, or no host to show the error, the exception goes on
            // to the surrounding guard. Otherwise a Lua error is shown with its own message, and
            // other exceptions are first tied to the request.
            if (request.empty() || !scriptHost())
                throw;
            // A switch a script asked for fails as an error of that script, with its place and
            // traceback, not as one of this queued statement.
            scriptHost()->showError(dynamic_cast<const _LuaError*>(&e)
                                        ? e.getMessage()
                                        : scriptRequestError(e, request, "the switch to '" + name + "'").getMessage());
        }
        // Also reached after an error has been shown, so the queued statement itself ends
        // normally.
        return 0;
    });
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"scene.reset", reset, noArguments(), "resets the active scene"},
    {"scene.switch", switchFunction, anyArguments("scene or {scene=, time=, effect=}"),
     "switches to a scene (a bare name: of the active chapter): a name alone fades for 0.5 s; a table needs all "
     "three, the effect (\"fade\" or \"none\") lasting time seconds"},
    {"scene.focusPoint", focusPoint, argumentRange(2, 5, "nnnnb", "x, y, speed, scale, by distance"),
     "zooms the scene onto a point; speed in units per second (default: the view's diagonal), or a rate when not "
     "by distance; scale kept when not given"},
    {"scene.zoomOut", zoomOut, argumentRange(0, 1, "n", "speed"), "zooms the scene out (speed 2 when not given)"},
    {"scene.lock", lock, noArguments(), "locks the scene against input"},
    {"scene.isLocked", isLocked, noArguments(), "whether the scene is locked"},
    {"scene.isTransitionActive", isTransitionActive, noArguments(), "whether a scene transition runs"},
    {"scene.unlock", unlock, noArguments(), "unlocks the scene"},
    {"scene.setBackground", setBackground, anyArguments("image"), "sets the scene's background"},
    {"scene.ActionMap", actionMap, anyArguments("map, [{parent=, x=, y=, w=, h=, zorder=, environment=}]"),
     "makes an object of an action map, under the scene's root or the parent given"},
    {"scene.getName", getName, noArguments(), "the active scene's name"},
    {"scene.getFullName", getFullName, noArguments(), "the active scene's full name"},
    {"scene.getChapterName", getChapterName, noArguments(), "the active scene's chapter"},
    {"scene.getActionMapColorAt", getActionMapColorAt, argumentRange(2, 4, "nnob", "x, y, object, raw"),
     "the action map's colour \"RRGGBB\" at a point of the view, or of an object; raw: also while another colour "
     "is pressed"},
    {"scene.addDelayedCall", addDelayedCall, anyArguments("code or function, delay s, ..."),
     "kept for older scripts: scene.delayedCall"},
    {"scene.delayedCall", sceneDelayedCall, anyArguments("code or function, delay s, ..."),
     "runs code, or calls a function with the further values, after a delay, in the scene"},
    {"scene._queued_reset", queuedReset, anyArguments("scene"), "the reset a queued command makes"},
    {"scene._queued_switchScene", queuedSwitchScene, anyArguments("scene, time s, effect"),
     "the switch a queued command makes"},
};

} // namespace luascene
} // namespace

void LuaInterface::registerSceneFunctions()
{
    // The names in the table are also used from queued text: scene.reset writes a call to
    // scene._queued_reset, so renaming that entry means changing the statements that call it.
    registerFunctions(luascene::scriptFunctions);
}

} // namespace vorn
