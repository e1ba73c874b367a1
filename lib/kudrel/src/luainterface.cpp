/*
 * Gives Lua scripts a global table "kudrel" whose functions forward to the More-Games screen and
 * the rating link. The create function also needs a parent object: luaToBaseObject takes its full
 * name from the first argument, and findObjectByFullName turns that name into an object by way of
 * its dataset. Names that lead nowhere become Lua errors.
 */
#include "kudrel/luainterface.h"

#include <lua.hpp>

#include <tarvoui/animator.h>
#include <tarvoui/dataset.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <tarvolua/boundary.h>
#include <yktypes/exceptions.h>

#include "kudrel/kudrel.h"
#include "kudrel/moregames.h"

namespace kudrel {

namespace {

using tarvolua::raiseError;

int luaCreateMoreGamesScreen(lua_State* L)
{
    // Checked before luaToBaseObject reads argument 1, so that a call without arguments gets a
    // message naming this function.
    if (lua_gettop(L) == 0)
        raiseError(L, "kudrel.createMoreGamesScreen(): function can only be called with one object table/string argument");
    tarvoui::Object* parent = dynamic_cast<tarvoui::Object*>(luaToBaseObject(L));
    // An animator cannot hold a screen: refused rather than making one that belongs nowhere.
    if (!parent)
        raiseError(L, "kudrel.createMoreGamesScreen(): the parent must be a visible object");
    // The result is not handed to the script. When no screen can be made for lack of games or a
    // system path, for instance, the log is the one place that tells.
    createMoreGamesScreen(parent);
    return 0;
}

int luaShowMoreGamesScreen(lua_State*)
{
    showMoreGamesScreen();
    return 0;
}

int luaDestroyMoreGamesScreen(lua_State*)
{
    destroyMoreGamesScreen();
    return 0;
}

int luaGetRateLink(lua_State* L)
{
    const ystr link = getRateLink();
    // Pushed with its length; Lua makes its own copy, so the local string may go out of scope.
    lua_pushlstring(L, link.c_str(), link.size());
    return 1;
}

int luaRateApp(lua_State*)
{
    rateApp();
    return 0;
}

using tarvolua::anyArguments;
using tarvolua::noArguments;

const tarvolua::Function functions[] = {
    {"createMoreGamesScreen", luaCreateMoreGamesScreen, anyArguments("parent"),
     "makes the More-Games screen under the object given, hidden"},
    {"showMoreGamesScreen", luaShowMoreGamesScreen, noArguments(), "shows the More-Games screen"},
    {"destroyMoreGamesScreen", luaDestroyMoreGamesScreen, noArguments(), "removes the More-Games screen"},
    {"getRateLink", luaGetRateLink, noArguments(), "the current game's rating link"},
    {"rateApp", luaRateApp, noArguments(), "opens the current game's rating link"},
};

} // namespace

void registerLuaInterface(lua_State* L)
{
    // The new table is on top of the stack, hence index -1 below, and lua_setglobal pops it,
    // leaving the stack as it was.
    lua_newtable(L);
    tarvolua::setFunctions(L, -1, functions);
    lua_setglobal(L, "kudrel");
}

tarvoui::BaseObject* luaToBaseObject(lua_State* L)
{
    return findObjectByFullName(L, tarvolua::objectNameArg(L, 1, "BaseObject"));
}

// The result is not null: a name that cannot be resolved leaves through raiseError, so callers
// need no check.
tarvoui::BaseObject* findObjectByFullName(lua_State* L, const ystr& fullName)
{
    // The last dot separates the parts: "a.b.c" means object "c" in dataset "a.b".
    const size_t dot = fullName.rfind('.');
    if (dot == std::string::npos)
        raiseError(L, "Unable to get object '" + fullName + "', full object name must be provided.");
    const ystr objectName = fullName.substr(dot + 1);
    ystr failure;
    tarvoui::Dataset* dataset = tarvolua::findDataset(fullName.substr(0, dot), failure);
    if (!dataset)
        raiseError(L, "Unable to get object '" + fullName + "', " + failure);
    if (tarvoui::BaseObject* object = tarvolua::findInDataset(dataset, objectName))
        return object;
    // Worded as the dataset's own look-up words a missing animator.
    try {
        // Called for the message of its exception; a returned animator would be dropped.
        dataset->getAnimator(objectName);
    } catch (const tarvoui::_ResourceNotExistsException& e) {
        failure = e.getMessage();
    }
    raiseError(L, failure);
}

} // namespace kudrel
