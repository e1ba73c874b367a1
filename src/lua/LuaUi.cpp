// The script namespace ui.

#include <vorn/LuaInterface.h>
#include <vorn/UI.h>

UI* LuaInterface::getUI(lua_State* L)
{
    if (!ui)
        raiseError(L, "Lua function needs to access the UI instance, but UI hasn't been initialised yet.");
    return ui;
}

namespace {

using namespace LuaInterface;

// ---- the selected inventory item ----

// ui.selectItem(item): "" deselects. The item need not be carried.
int selectItem(lua_State* L)
{
    luaAssertCallArgs(L, 1, "selectItem", "s");
    getUI(L)->setSelectedItem(toString(L, 1));
    return 0;
}

// ui.getSelectedItem(): "" when none is selected.
int getSelectedItem(lua_State* L)
{
    return pushString(L, getUI(L)->getSelectedItem());
}

// ---- the message-box queue ----

// ui.messageBox(params): "type" names the kind of box, every other entry is a parameter; strings and
// numbers as text, any other value held by its registry reference, which the queue owns from here.
int messageBox(lua_State* L)
{
    luaAssertCallArgs(L, 1, "ui.messageBox", "t");
    UI* root = getUI(L);
    struct Params {
        ymap<ystr, MessageBoxParam> entries;
        // Released unless the queue took them over.
        ~Params()
        {
            for (auto& entry : entries)
                if (entry.second.isLuaValue())
                    luaL_unref(luaState, LUA_REGISTRYINDEX, entry.second.ref);
        }
    } params;
    ystr type;
    lua_settop(L, 1);
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        // The key is converted on a copy, so that the walk goes on from the original.
        lua_pushvalue(L, -2);
        const ystr key = toString(L, lua_gettop(L));
        lua_pop(L, 1);
        MessageBoxParam param;
        const int valueType = lua_type(L, -1);
        if (valueType == LUA_TSTRING || valueType == LUA_TNUMBER) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            param.text.assign(text, length);
            lua_pop(L, 1);
        } else {
            param.ref = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        if (key == "type") {
            type = param.text;
            if (param.isLuaValue())
                luaL_unref(L, LUA_REGISTRYINDEX, param.ref);
            continue;
        }
        auto it = params.entries.find(key);
        if (it != params.entries.end() && it->second.isLuaValue())
            luaL_unref(L, LUA_REGISTRYINDEX, it->second.ref);
        params.entries[key] = param;
    }
    ymap<ystr, MessageBoxParam> entries;
    entries.swap(params.entries);
    root->queueMessageBox(type, entries);
    lua_pushboolean(L, !root->isMessageBoxActive());
    return 1;
}

int isMessageBoxActive(lua_State* L)
{
    lua_pushboolean(L, getUI(L)->isMessageBoxActive());
    return 1;
}

// nil when no box is showing (also for a box whose type is the text "nil").
int getActiveMessageBoxType(lua_State* L)
{
    const ystr type = getUI(L)->getCurrentMessageBoxType();
    if (type == "nil") {
        lua_pushnil(L);
        return 1;
    }
    return pushString(L, type);
}

int getNumQueuedMessageBoxTypes(lua_State* L)
{
    luaAssertCallArgs(L, 1, "ui.getNumQueuedMessageBoxTypes", "s");
    lua_pushnumber(L, getUI(L)->getNumQueuedMessageBoxTypes(toString(L, 1)));
    return 1;
}

int cancelActiveMessageBox(lua_State* L)
{
    getUI(L)->dismissMessageBox();
    return 0;
}

int clearQueuedMessageBoxes(lua_State* L)
{
    getUI(L)->clearMessageBoxes();
    return 0;
}

} // namespace

void LuaInterface::registerUiFunctions()
{
    // The selected inventory item.
    registerFunction(guarded<selectItem>, "ui.selectItem");
    registerFunction(guarded<getSelectedItem>, "ui.getSelectedItem");
    // The message-box queue.
    registerFunction(guarded<messageBox>, "ui.messageBox");
    registerFunction(guarded<isMessageBoxActive>, "ui.isMessageBoxActive");
    registerFunction(guarded<getActiveMessageBoxType>, "ui.getActiveMessageBoxType");
    registerFunction(guarded<getNumQueuedMessageBoxTypes>, "ui.getNumQueuedMessageBoxTypes");
    registerFunction(guarded<cancelActiveMessageBox>, "ui.cancelActiveMessageBox");
    registerFunction(guarded<clearQueuedMessageBoxes>, "ui.clearQueuedMessageBoxes");
}
