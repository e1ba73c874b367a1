// The script namespace object: references to objects and their look-up.

#include <tarvoui/animator.h>
#include <tarvoui/baseobject.h>
#include <tarvoui/dataset.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <vorn/Chapter.h>
#include <vorn/LuaInterface.h>
#include <vorn/Scene.h>

namespace {

// The object or animator of that name in the dataset, or null.
tarvoui::BaseObject* lookUp(tarvoui::Dataset* dataset, const ystr& name)
{
    if (tarvoui::BaseObject* object = dataset->tryGetObject(name))
        return object;
    return dataset->tryGetAnimator(name);
}

// The dataset of that name; a missing one leaves its lookup's message in `failure`.
tarvoui::Dataset* findDataset(const ystr& name, ystr& failure)
{
    try {
        return tarvoui::getDataset(name);
    } catch (const tarvoui::_GenericException& e) {
        failure = e.getMessage();
    }
    return nullptr;
}

int getObject(lua_State* L)
{
    // Names and references both: the check letter for objects, which, like "s", lets nil through to
    // the conversion's own text.
    luaAssertCallArgs(L, 1, "object.getObject", "o");
    return LuaInterface::pushObject(L, LuaInterface::getObjectArg(L, 1));
}

int exists(lua_State* L)
{
    luaAssertCallArgs(L, 1, "object.exists", "?");
    ystr name;
    const int type = lua_type(L, 1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        name = LuaInterface::toString(L, 1);
    } else if (type == LUA_TTABLE) {
        if (!LuaInterface::tryGetTableString(L, "__name", name))
            LuaInterface::raiseError(L, "object.exists(): can't verify object existance, argument given as table, "
                                        "but table is not a valid object table.");
    } else {
        LuaInterface::raiseError(L, ystr("Wrong argument given to object.exists(), string or object table expected, "
                                         "got ") +
                                        (type == LUA_TNONE ? "no value" : lua_typename(L, type)));
    }
    ystr datasetName;
    ystr objectName;
    tarvoui::Dataset* dataset = nullptr;
    if (!name.split(".", datasetName, objectName)) {
        if (!activeScene || !activeScene->getChapter())
            LuaInterface::raiseError(L, "Unable to verify existance of scene object '" + name +
                                            "', chapter dataset not initialised. Did you forget to add a dataset "
                                            "prefix to the object name argument?");
        dataset = activeScene->getChapter();
        objectName = name;
    } else {
        ystr failure;
        dataset = findDataset(datasetName, failure);
        if (!dataset)
            LuaInterface::raiseError(L, "Unable to verify object '" + objectName + "' existance: " + failure);
    }
    lua_pushboolean(L, lookUp(dataset, objectName) != nullptr);
    return 1;
}

int index(lua_State* L)
{
    const ystr key = LuaInterface::toString(L, 2);
    const int top = lua_gettop(L);
    // Functions of the namespace first: ref:moveX(...) is object.moveX(ref, ...).
    lua_getglobal(L, "object");
    const int objectTable = lua_gettop(L);
    lua_getfield(L, objectTable, key.c_str());
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    // Then the functions of the object's class.
    const ystr className = LuaInterface::getObjectArg(L, 1)->getClassName();
    lua_getfield(L, objectTable, className.c_str());
    if (!lua_isnil(L, -1)) {
        lua_getfield(L, -1, key.c_str());
        if (!lua_isnil(L, -1))
            return 1;
    }
    lua_settop(L, objectTable);
    // Everything else is a property.
    lua_getfield(L, objectTable, "getProperty");
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
    return 1;
}

int serialize(lua_State* L)
{
    tarvoui::BaseObject* object = LuaInterface::getObjectArg(L, 1);
    lua_newtable(L);
    for (const char* property : {"name", "x", "y", "w", "h"}) {
        LuaInterface::pushString(L, object->getProperty(property));
        lua_setfield(L, -2, property);
    }
    return 1;
}

}  // namespace

int LuaInterface::pushObject(lua_State* L, tarvoui::BaseObject* object)
{
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    pushString(L, object->getFullName());
    lua_setfield(L, -2, "__name");
    lua_getglobal(L, "__object__metatable");
    // Anything but a table leaves the reference without metatable.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_setmetatable(L, -2);
    return 1;
}

tarvoui::BaseObject* LuaInterface::findObject(lua_State* L, const ystr& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == ystr::npos) {
        if (!activeScene)
            raiseError(L, "Unable to get scene object '" + name + "', there's no active scene.");
        if (!activeScene->getChapter())
            raiseError(L, "Unable to get scene object '" + name + "', active scene's dataset isn't initialised.");
        if (tarvoui::BaseObject* object = lookUp(activeScene->getChapter(), name))
            return object;
        raiseError(L, ystr::format("Scene object '%s' not found.", name.c_str()));
    }
    const ystr datasetName = name.substr(0, int(dot));
    const ystr objectName = name.substr(int(dot) + 1);
    ystr failure;
    tarvoui::Dataset* dataset = findDataset(datasetName, failure);
    if (!dataset)
        raiseError(L, "Unable to get scene object '" + name + "', " + failure);
    if (tarvoui::BaseObject* object = lookUp(dataset, objectName))
        return object;
    raiseError(L, "Object '" + objectName + "' not found in '" + dataset->getName() + "' dataset.");
}

tarvoui::BaseObject* LuaInterface::getObjectArg(lua_State* L, int index)
{
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    const int type = lua_type(L, index);
    ystr name;
    if (type == LUA_TSTRING) {
        name = toString(L, index);
    } else if (type == LUA_TTABLE) {
        lua_pushstring(L, "__name");
        lua_rawget(L, index);
        const int fieldType = lua_type(L, -1);
        if (fieldType != LUA_TSTRING && fieldType != LUA_TNUMBER) {
            lua_pop(L, 1);
            raiseError(L, ystr::format("C++ interface: Unable to convert table to Object instance at stack index %d. "
                                       "The provided object table is invalid.",
                                       index));
        }
        // A copy: the number in the table stays a number.
        lua_pushvalue(L, -1);
        name = toString(L, -1);
        lua_pop(L, 2);
    } else {
        raiseError(L, ystr::format("C++ interface: Unable to convert %s to Object instance at stack index %d. Objects "
                                   "should be referenced as strings or object tables",
                                   type == LUA_TNONE ? "no value" : lua_typename(L, type), index));
    }
    return findObject(L, name);
}

void LuaInterface::registerObjectFunctions()
{
    registerFunction(guarded<getObject>, "object.getObject");
    registerFunction(guarded<exists>, "object.exists");
    registerFunction(guarded<index>, "object.___index");
    registerFunction(guarded<serialize>, "object.___serialize");
    execute(luaState,
            "__object__metatable = { __index = object.___index, __newindex = object.setProperty, __serialize = "
            "object.___serialize }",
            "", "");
}
