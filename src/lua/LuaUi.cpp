// The script namespace ui.

#include <tarvoui/container.h>
#include <tarvoui/tarvoui.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/ui/UI.h>

namespace vorn {

UI* LuaInterface::getUI(lua_State* L)
{
    if (!ui())
        raiseError(L, "Lua function needs to access the UI instance, but UI hasn't been initialised yet.");
    return ui();
}

namespace {
namespace luaui {

using namespace LuaInterface;

// ui.getUIIdiom(): the idiom's name, "unknown" for a value that has none.
int getUIIdiom(lua_State* L)
{
    switch (getUI(L)->getUIIdiom()) {
    case UIIdiomPc:
        return pushString(L, "pc");
    case UIIdiomMobile:
        return pushString(L, "mobile");
    case UIIdiomTablet:
        return pushString(L, "tablet");
    case UIIdiomGamepad:
        return pushString(L, "gamepad");
    default:
        return pushString(L, "unknown");
    }
}

// ---- the selected inventory item ----

// ui.selectItem(item): "" deselects. The item need not be carried.
int selectItem(lua_State* L)
{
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
    // The check lets nil and userdata through to the function's own conversion: here there is none.
    if (!lua_istable(L, 1))
        raiseError(L, ystr("ui.messageBox(): the parameters must be a table, got ") + luaL_typename(L, 1));
    UI* root = getUI(L);
    struct Params {
        ymap<ystr, MessageBoxParam> entries;
        // Released unless the queue took them over.
        ~Params()
        {
            for (auto& entry : entries)
                if (entry.second.isLuaValue())
                    luaL_unref(luaState(), LUA_REGISTRYINDEX, entry.second.ref);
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

// ---- the cursor ----

// ui.getCursorPos(): the cursor in the root object's space.
int getCursorPos(lua_State* L)
{
    const vtypes::Vector2 position = getUI(L)->getCursorPosition();
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    return 2;
}

// ui.setCursorPos(x, y): the framework's cursor position, from a root-space point with the root's
// offset added before the scaling. An argument that is not a number (or a text of one) reads as 0.
// The platform cursor stays where it is.
int setCursorPos(lua_State* L)
{
    UI* root = getUI(L);
    const float x = float(lua_tonumber(L, 1));
    const float y = float(lua_tonumber(L, 2));
    vtypes::Vector2 point(x, y);
    if (tarvoui::Container* object = root->getRootObject()) {
        const vtypes::Rectangle bounds = object->getBoundingRect(nullptr);
        const vtypes::Vector2 size = object->getSize();
        point.x = size.x != 0.0f ? (x + bounds.x) * bounds.w / size.x : x + bounds.x;
        point.y = size.y != 0.0f ? (y + bounds.y) * bounds.h / size.y : y + bounds.y;
    }
    tarvoui::setCursorPosition(point);
    return 0;
}

// ui.isPointerPressed(): pointer button 1 is held.
int isPointerPressed(lua_State* L)
{
    lua_pushboolean(L, getUI(L)->isLeftPointerPressed());
    return 1;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"ui.getUIIdiom", getUIIdiom, noArguments(), "the device idiom: \"pc\", \"mobile\", \"tablet\" or \"gamepad\""},
    // The selected inventory item.
    // Checked as "selectItem", the name its errors have always shown: kept on purpose.
    {"ui.selectItem", selectItem, arguments(1, "s", "item").reportedAs("selectItem"),
     "selects an inventory item (\"\": none)"},
    {"ui.getSelectedItem", getSelectedItem, noArguments(), "the selected inventory item"},
    // The message-box queue.
    {"ui.messageBox", messageBox, arguments(1, "t", "{type=, text=, priority=, <name>_button=code, ...}"),
     "queues a message box; whether none shows after the call"},
    {"ui.isMessageBoxActive", isMessageBoxActive, noArguments(), "whether a message box shows"},
    {"ui.getActiveMessageBoxType", getActiveMessageBoxType, noArguments(), "the showing message box's type"},
    {"ui.getNumQueuedMessageBoxTypes", getNumQueuedMessageBoxTypes, arguments(1, "s", "type"),
     "how many message boxes of a type (\"\": any) wait or show"},
    {"ui.cancelActiveMessageBox", cancelActiveMessageBox, noArguments(), "closes the showing message box"},
    {"ui.clearQueuedMessageBoxes", clearQueuedMessageBoxes, noArguments(), "drops the waiting message boxes"},
    // The cursor.
    {"ui.getCursorPos", getCursorPos, noArguments(), "the cursor in the root's space"},
    {"ui.setCursorPos", setCursorPos, anyArguments("x, y"), "moves the cursor, in the root's space"},
    {"ui.isPointerPressed", isPointerPressed, noArguments(), "whether the pointer button is held"},
};

} // namespace luaui
} // namespace

void LuaInterface::registerUiFunctions()
{
    registerFunctions(luaui::scriptFunctions);
}

} // namespace vorn
