// The script namespace sys: the game's data folders and files, texture settings, the window, a native
// message box, memory cleaning, URLs, the socket library and the read-only table sys.info.

#include <memory>

#include <lauxlib.h>

#include <nims/desktop.h>
#include <tarvo/delegates.h>
#include <tarvo/messagebox.h>
#include <tarvo/rendersystem.h>
#include <tarvo/systeminfo.h>
#include <tarvo/tarvo.h>
#include <tarvo/window.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Engine.h>
#include <vorn/core/LuaCallbackEvent.h>
#include <vorn/core/Session.h>
#include <vorn/lua/BindingsState.h>
#include <vorn/lua/LuaInterface.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

// LuaSocket's core, linked from Debian's lua-socket.
extern "C" int luaopen_socket_core(lua_State* L);

namespace vorn {

namespace {
namespace luasys {

using LuaInterface::raiseError;

int listdir(lua_State* L)
{
    const ystr path = LuaInterface::toString(L, 1);
    // A folder that does not exist lists nothing.
    const yarray<ystr> entries = yktypes::ResourceDir::entries(path, false);
    // The size is only a hint that spares Lua from growing the array while it is filled.
    lua_createtable(L, int(entries.size()), 0);
    int index = 0;
    for (const ystr& entry : entries) {
        LuaInterface::pushString(L, entry);
        // Takes the text off the stack and stores it in the table below it. The index is raised
        // first, so the array starts at 1 as Lua expects.
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

int resourceExists(lua_State* L)
{
    const ystr path = luaL_checkstring(L, 1);
    // The file test needs the full path made from the resource path, while the folder test takes
    // the resource path itself.
    lua_pushboolean(L, yktypes::FileBase::exists(yktypes::Resource::makeFullPath(path), true) ||
                           yktypes::ResourceDir::exists(path, true));
    return 1;
}

// The suffix in the name keeps this function from hiding vorn's own setTextureExtensions, which it
// calls.
int setTextureExtensionsFunction(lua_State* L)
{
    setTextureExtensions(LuaInterface::toString(L, 1));
    return 0;
}

// Kept for older scripts: checks its argument and answers nothing.
int getTextureExtensions(lua_State*)
{
    return 0;
}

int setTextureIdleUnloadTime(lua_State* L)
{
    // Anything that is no number raises a script error here, before the limit is touched.
    const float seconds = static_cast<float>(luaL_checknumber(L, 1));
    yktypes::Log::write("scripting", ystr::format("Setting idle texture unload time to: %.1f seconds", seconds), 4);
    tarvoui::setTextureIdleLimit(seconds);
    return 0;
}

int isFullscreen(lua_State* L)
{
    lua_pushboolean(L, tarvo::window && tarvo::window->isFullscreen());
    return 1;
}

int setFullscreen(lua_State* L)
{
    const bool fullscreen = lua_toboolean(L, 1) != 0;
    // Switches only on a real change, so repeating a call with the same value does nothing;
    // without a window the call has no effect.
    if (tarvo::window && fullscreen != tarvo::window->isFullscreen())
        tarvo::setFullscreen(fullscreen);
    return 0;
}

// ---- the native message box ----

void onMessageBoxResult(int button)
{
    // The box takes a plain function without any context, so the answer travels through the shared
    // bindings state to messageBox.
    bindingsState().messageBoxAnswer = button;
}

// Returns 0 for a key that stands for no button; messageBox relies on that to skip such titles.
int buttonOf(const ystr& key)
{
    if (key == "ok")
        return tarvo::MessageBoxButton::OK;
    if (key == "cancel")
        return tarvo::MessageBoxButton::CANCEL;
    if (key == "yes")
        return tarvo::MessageBoxButton::YES;
    if (key == "no")
        return tarvo::MessageBoxButton::NO;
    return 0;
}

// The string or number at index as text, the value itself left as it is (a key stays usable for
// lua_next).
ystr textAt(lua_State* L, int index)
{
    // Lua's own text conversion turns a number on the stack into a string in place, and a key
    // changed that way would confuse the next lua_next. Strings and numbers are therefore copied
    // out, and other types are converted on a pushed duplicate.
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return LuaInterface::detail::copyText(L, index);
    lua_pushvalue(L, index);
    // The duplicate is addressed by the stack top, because the push has shifted what a negative
    // index such as -2 refers to.
    const ystr text = LuaInterface::toString(L, lua_gettop(L));
    lua_pop(L, 1);
    return text;
}

// sys.messageBox(title, text, events[, titles]): each event is a Lua text run globally when its button
// is chosen. The events belong to this call, so a box opened from a button's code keeps its own.
int messageBox(lua_State* L)
{
    const ystr title = LuaInterface::toString(L, 1);
    const ystr text = LuaInterface::toString(L, 2);
    if (!lua_istable(L, 3))
        raiseError(L, ystr("sys.messageBox(): the events must be a table, got ") + luaL_typename(L, 3));

    // Owns the callbacks for the length of this call. Their texts are taken from the Lua table
    // now, before the box opens.
    ymap<ystr, std::unique_ptr<LuaInterface::LuaCallbackEvent>> events;
    lua_pushnil(L);
    while (lua_next(L, 3)) {
        const ystr key = textAt(L, -2);
        events[key].reset(new LuaInterface::LuaCallbackEvent(textAt(L, -1), nullptr));
        // Drops the value only; lua_next needs the key left on the stack to find the next pair.
        lua_pop(L, 1);
    }

    int buttons = 0;
    // A lone "yes", "no" or "cancel" matches neither layout and raises the error.
    if (events.count("yes") && events.count("no"))
        buttons = tarvo::MessageBoxButton::YES | tarvo::MessageBoxButton::NO;
    else if (events.count("ok"))
        buttons = tarvo::MessageBoxButton::OK;
    else
        raiseError(L, "sys.messageBox(): invalid button configuration, allowed combinations are: yes-no-cancel, "
                      "yes-no, ok-cancel, ok");
    // Cancel is an optional addition to either layout: "ok" and "cancel" together give OK |
    // CANCEL.
    if (events.count("cancel"))
        buttons |= tarvo::MessageBoxButton::CANCEL;

    ymap<int, ystr> titles;
    // Every title key must be an event key and the counts must match, so the two tables end up
    // with the same keys. Events for yes, no and cancel with titles for yes and no pass the key
    // test but fail on 2 against 3.
    if (lua_gettop(L) >= 4 && lua_istable(L, 4)) {
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, 4)) {
            const ystr key = textAt(L, -2);
            if (!events.count(key))
                raiseError(L, "sys.messageBox(): invalid button title given: '" + key +
                                  "', button not defined in event table.");
            // Keys without a button of their own take part only in the count.
            if (const int button = buttonOf(key))
                titles[button] = textAt(L, -1);
            ++count;
            lua_pop(L, 1);
        }
        if (count != int(events.size()))
            raiseError(L, "sys.messageBox(): event table and title table must have the same number of elements.");
    } else {
        // Defaults for all four buttons, whichever of them are shown.
        titles[tarvo::MessageBoxButton::OK] = "OK";
        titles[tarvo::MessageBoxButton::CANCEL] = "Cancel";
        titles[tarvo::MessageBoxButton::YES] = "Yes";
        titles[tarvo::MessageBoxButton::NO] = "No";
    }

    // Only the call that paused the session resumes it. A box opened from a button's code finds it
    // already paused and leaves it so, and the outer call lifts the pause at its end.
    const bool pausedBefore = session().paused;
    if (!pausedBefore)
        setSessionPaused(true);
    // Cleared first so that an earlier box's answer cannot be taken for this one's.
    bindingsState().messageBoxAnswer = 0;
    tarvo::showPlatformMessageBox(buttons, 0, onMessageBoxResult, titles, title, text);
    // Copied at once, since a box opened from the chosen button's code overwrites the shared
    // field. The callback must have run by the time the box call returns for its answer to count.
    const int answer = bindingsState().messageBoxAnswer;
    // Leads from the button number back to the event key. An answer that matches no key with an
    // event runs nothing.
    for (const char* key : {"ok", "cancel", "yes", "no"}) {
        if (buttonOf(key) != answer || !events.count(key))
            continue;
        // The chosen callback is moved out so that it outlives the clearing of the map, and the
        // others are freed before its code runs. The loop must end after that, as the map is
        // empty.
        const std::unique_ptr<LuaInterface::LuaCallbackEvent> event = std::move(events[key]);
        events.clear();
        event->execute(nullptr);
        break;
    }
    if (!pausedBefore)
        setSessionPaused(false);
    return 0;
}

// Named apart from vorn's cleanMemory so that the call inside reaches that function and not this
// one.
int cleanMemoryFunction(lua_State*)
{
    yktypes::Log::write("scripting", "executing manual cleanMemory()", 4);
    cleanMemory();
    return 0;
}

int isWindowFocused(lua_State* L)
{
    lua_pushboolean(L, tarvo::window && tarvo::window->isFocused());
    return 1;
}

// Only web addresses open; anything else is refused with a warning.
int openUrl(lua_State* L)
{
    const ystr url = luaL_checkstring(L, 1);
    // A refusal is no script error and returns nothing to the script. The address is logged as a
    // Lua literal, which keeps unusual characters readable in the log.
    if (!nims::openUrl(url))
        yktypes::Log::warn("scripting", "sys.openUrl: " + LuaInterface::stringLiteral(url) +
                                            " was not opened (only http and https addresses open)");
    return 0;
}

// The game's data first, then the path as it stands.
int readDataFile(lua_State* L)
{
    const ystr path = luaL_checkstring(L, 1);
    ystr text;
    // When both places hold the file, the game's data wins. The test uses the full path, but
    // Resource is given the path as the script wrote it.
    if (yktypes::FileBase::exists(yktypes::Resource::makeFullPath(path), true)) {
        yktypes::Resource file(path);
        file.open(path);
        text = file.readToEnd();
    } else if (yktypes::FileBase::exists(path, true)) {
        yktypes::File file(path, yktypes::File::READ);
        text = file.readToEnd();
    } else {
        // Does not return, so the push below is reached only after one of the two reads.
        raiseError(L, "sys.readFile(): unable to open file '" + path + "', file not found.");
    }
    return LuaInterface::pushString(L, text);
}

// Can be called repeatedly: once the global "socket" is a table, later calls return before the
// library is opened again.
int initLuaSocket(lua_State* L)
{
    LuaInterface::pushRawGlobal(L, "socket");
    const bool opened = lua_istable(L, -1);
    lua_pop(L, 1);
    if (opened)
        return 0;
    yktypes::Log::write("vorn", "initializing luasocket", 4);
    lua_pushcfunction(L, luaopen_socket_core);
    // Asks for exactly one result, so a value, possibly nil, is on the stack whatever the library
    // returns.
    lua_call(L, 0, 1);
    // The library makes the global itself; when it does not, its returned table becomes it.
    LuaInterface::pushRawGlobal(L, "socket");
    const bool made = lua_istable(L, -1);
    lua_pop(L, 1);
    // The global looked at above has been popped, so -1 is the library's own result again. It
    // becomes the global only if it is a table and the library made none.
    if (!made && lua_istable(L, -1)) {
        LuaInterface::setRawField(L, LUA_GLOBALSINDEX, "socket");
        return 0;
    }
    lua_pop(L, 1);
    return 0;
}

// Builds a new table on every call, so a script that changes x or y alters only its own copy.
// Returning 1 lets infoIndex return the call directly.
int pushVector(lua_State* L, const vtypes::Vector2& value)
{
    lua_createtable(L, 0, 2);
    LuaInterface::pushFloat(L, value.x);
    lua_setfield(L, -2, "x");
    LuaInterface::pushFloat(L, value.y);
    lua_setfield(L, -2, "y");
    return 1;
}

// sys.info's __index: a fresh answer for every read.
int infoIndex(lua_State* L)
{
    // As an __index handler this gets the table as argument 1 and the key as argument 2.
    const ystr key = LuaInterface::toString(L, 2);
    const tarvo::SystemInfo info = tarvo::getSystemInfo();
    if (key == "name")
        return LuaInterface::pushString(L, info.name);
    if (key == "osVersion")
        return LuaInterface::pushFloat(L, info.osVersion);
    if (key == "arch")
        return LuaInterface::pushString(L, info.cpuArch);
    if (key == "cpuCores") {
        lua_pushinteger(L, info.cpuCores);
        return 1;
    }
    if (key == "ram") {
        lua_pushinteger(L, info.ram);
        return 1;
    }
    if (key == "maxTextureSize") {
        // Gives 0 as long as there is no render system.
        lua_pushinteger(L, tarvo::renderSystem ? tarvo::renderSystem->getCaps().maxTextureSize : 0);
        return 1;
    }
    if (key == "displayDpi") {
        lua_pushinteger(L, static_cast<int>(info.displayDpi));
        return 1;
    }
    if (key == "locale")
        return LuaInterface::pushString(L, info.locale);
    if (key == "localeVariant")
        return LuaInterface::pushString(L, info.localeVariant);
    if (key == "appId")
        return LuaInterface::pushString(L, tarvo::getPackageName());
    if (key == "inputMode") {
        // The -1 stands for a missing window and is reported as "unknown".
        const int mode = tarvo::window ? int(tarvo::window->getInputMode()) : -1;
        return LuaInterface::pushCString(L, mode == tarvo::MOUSE ? "mouse" : mode == tarvo::TOUCH ? "touch" : "unknown");
    }
    if (key == "displayResolution")
        return pushVector(L, info.displayResolution);
    if (key == "windowResolution")
        return pushVector(L, tarvo::window ? tarvo::window->getSize() : vtypes::Vector2(0.0f, 0.0f));
    // Games compare this with the name they were written for.
    if (key == "platform")
        return LuaInterface::pushCString(L, "windows");
    // An unknown key is an error and not nil, so a misspelt name shows up at once. raiseError does
    // not return, which is why no return follows.
    raiseError(L, "Invalid sys.info param: " + key);
}

// Lua calls __newindex for keys the table lacks. sys.info itself stays empty, so ordinary
// assignments to it end up here.
int infoNewIndex(lua_State* L)
{
    raiseError(L, "Setting properties to sys.info is not allowed!");
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"sys.listdir", listdir, arguments(1, "s", "folder"), "the entries of a folder of the game's data"},
    {"sys.resourceExists", resourceExists, anyArguments("path"), "whether a file or folder of the game's data exists"},
    {"sys.setTextureExtensions", setTextureExtensionsFunction, arguments(1, "s", "extensions"),
     "kept for older scripts"},
    {"sys.getTextureExtensions", getTextureExtensions, arguments(1, "s", "extensions"), "kept for older scripts"},
    {"sys.setTextureIdleUnloadTime", setTextureIdleUnloadTime, anyArguments("time s"),
     "how long an unused texture stays loaded"},
    {"sys.isFullscreen", isFullscreen, noArguments(), "whether the window is full screen"},
    {"sys.setFullscreen", setFullscreen, arguments(1, "b", "fullscreen"), "switches full screen on or off"},
    {"sys.messageBox", messageBox, argumentRange(3, 4, "sstt", "title, text, {button=code}, {button=title}"),
     "shows a system message box with the buttons ok, ok and cancel, yes and no, or yes, no and cancel; the "
     "chosen one's code runs"},
    {"sys.cleanMemory", cleanMemoryFunction, noArguments(), "unloads unused textures"},
    {"sys.isWindowFocused", isWindowFocused, noArguments(), "whether the window has the focus"},
    {"sys.openUrl", openUrl, anyArguments("url"), "opens a web address"},
    {"sys.readFile", readDataFile, anyArguments("path"), "a file's whole text"},
    {"sys.initLuaSocket", initLuaSocket, noArguments(), "opens LuaSocket"},
    {"sys._info_index", infoIndex, anyArguments("info, key"), "sys.info's __index: the system's facts"},
    {"sys._info_newindex", infoNewIndex, anyArguments("info, key, value"), "sys.info's __newindex: refuses writes"},
};

} // namespace luasys
} // namespace

void LuaInterface::registerSysFunctions()
{
    registerFunctions(luasys::scriptFunctions);
    // Has to follow the registration, because the script picks up the two handlers from sys. The
    // table is left empty on purpose: Lua asks __index only for missing keys, so a stored value
    // would stop being fresh. Setting the two names to nil afterwards hides the handlers from
    // scripts, while the metatable keeps them alive.
    execute(luaState(),
            "sys.info = {}; setmetatable(sys.info, {__index = sys._info_index, __newindex = sys._info_newindex}); "
            "sys._info_index = nil; sys._info_newindex = nil",
            "", "");
}

} // namespace vorn
