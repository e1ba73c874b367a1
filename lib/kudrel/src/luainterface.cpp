#include "kudrel/luainterface.h"

#include <lua.hpp>

#include <tarvoui/animator.h>
#include <tarvoui/dataset.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <yktypes/exceptions.h>

#include "kudrel/kudrel.h"
#include "kudrel/moregames.h"

namespace kudrel {

namespace {

// Runs a library call; an exception of the libraries becomes a Lua error with its message.
template <typename Call>
void guarded(lua_State* L, Call call)
{
    ystr error;
    try {
        call();
        return;
    } catch (const yktypes::exception& e) {
        error = e.message();
    }
    luaL_error(L, "%s", error.c_str());
}

int luaCreateMoreGamesScreen(lua_State* L)
{
    if (lua_gettop(L) == 0)
        return luaL_error(L, "kudrel.createMoreGamesScreen(): function can only be called with one object table/string argument");
    tarvoui::Object* parent = dynamic_cast<tarvoui::Object*>(luaToBaseObject(L));
    // An animator cannot hold a screen: refused rather than making one that belongs nowhere.
    if (!parent)
        return luaL_error(L, "kudrel.createMoreGamesScreen(): the parent must be a visible object");
    guarded(L, [&] { createMoreGamesScreen(parent); });
    return 0;
}

int luaShowMoreGamesScreen(lua_State* L)
{
    guarded(L, [] { showMoreGamesScreen(); });
    return 0;
}

int luaDestroyMoreGamesScreen(lua_State* L)
{
    guarded(L, [] { destroyMoreGamesScreen(); });
    return 0;
}

int luaGetRateLink(lua_State* L)
{
    ystr link;
    guarded(L, [&] { link = getRateLink(); });
    lua_pushlstring(L, link.c_str(), link.size());
    return 1;
}

int luaRateApp(lua_State* L)
{
    guarded(L, [] { rateApp(); });
    return 0;
}

} // namespace

void registerLuaFunction(lua_State* L, const char* name, int (*function)(lua_State*))
{
    lua_pushstring(L, name);
    lua_pushcfunction(L, function);
    lua_settable(L, -3);
}

void registerLuaInterface(lua_State* L)
{
    lua_newtable(L);
    registerLuaFunction(L, "createMoreGamesScreen", &luaCreateMoreGamesScreen);
    registerLuaFunction(L, "showMoreGamesScreen", &luaShowMoreGamesScreen);
    registerLuaFunction(L, "destroyMoreGamesScreen", &luaDestroyMoreGamesScreen);
    registerLuaFunction(L, "getRateLink", &luaGetRateLink);
    registerLuaFunction(L, "rateApp", &luaRateApp);
    lua_setglobal(L, "kudrel");
}

tarvoui::BaseObject* luaToBaseObject(lua_State* L)
{
    const char* const convertError =
        "C++ interface: Unable to convert %s to BaseObject instance at stack index %d. Objects should be referenced as strings or object tables";
    ystr fullName;
    switch (lua_type(L, 1)) {
    case LUA_TNONE:
        luaL_error(L, convertError, "no value", 1);
        return nullptr;
    case LUA_TSTRING:
        fullName = lua_tostring(L, 1);
        break;
    case LUA_TTABLE:
        lua_getfield(L, 1, "__name");
        if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER)
            luaL_error(L, "C++ interface: Unable to convert table to BaseObject instance at stack index %d. The provided object table is invalid.", 1);
        fullName = lua_tostring(L, -1);
        lua_pop(L, 1);
        break;
    default:
        luaL_error(L, convertError, lua_typename(L, lua_type(L, 1)), 1);
        return nullptr;
    }
    return findObjectByFullName(L, fullName);
}

tarvoui::BaseObject* findObjectByFullName(lua_State* L, const ystr& fullName)
{
    const std::string& text = fullName;
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos) {
        const ystr message = "Unable to get object '" + fullName + "', full object name must be provided.";
        luaL_error(L, "%s", message.c_str());
    }
    const ystr datasetName = text.substr(0, dot);
    const ystr objectName = text.substr(dot + 1);
    ystr error;
    tarvoui::Dataset* dataset = nullptr;
    try {
        dataset = tarvoui::getDataset(datasetName);
    } catch (const tarvoui::_GenericException& e) {
        error = "Unable to get object '" + fullName + "', " + e.message();
    }
    if (dataset) {
        try {
            try {
                return dataset->getObject(objectName);
            } catch (const tarvoui::_ResourceNotExistsException&) {
                return dataset->getAnimator(objectName);
            }
        } catch (const tarvoui::_ResourceNotExistsException& e) {
            error = e.message();
        }
    }
    luaL_error(L, "%s", error.c_str());
    return nullptr;
}

} // namespace kudrel
