// The script namespace dialog: starting and stopping conversations, and what a conversation's script
// and the game's interface tell the dialog manager.

#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include <vorn/core/DialogManager.h>
#include <vorn/core/Session.h>
#include <vorn/lua/LuaInterface.h>
#include <yktypes/stream.h>

namespace vorn {

namespace {
namespace luadialog {

using namespace LuaInterface;
using DialogManager::DialogItem;

// A number argument as the dialog functions read it: a number or a numeric string, else 0, cut
// toward zero.
int toIndex(lua_State* L, int index)
{
    const double value = lua_tonumber(L, index);
    if (!(value > -2147483648.0))  // also NaN
        return value < 0.0 ? INT32_MIN : 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return int(std::trunc(value));
}

// A dialog name is one path component.
bool isDialogName(const char* name, size_t length)
{
    const ystr text(name, length);
    return !text.empty() && text != "." && text != ".." && text.find_first_of(ystr("/\\\0", 3)) == ystr::npos;
}

// dialog.start(name): the file must exist before the manager is asked.
int start(lua_State* L)
{
    toString(L, 1);
    size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    if (!isDialogName(name, length)) {
        ystr shown;
        for (size_t i = 0; i < length; ++i)
            shown += name[i] ? ystr(1, name[i]) : ystr("\\0");
        raiseError(L, "dialog.start: '" + shown + "' is not a dialog name");
    }
    const ystr path = "data/chapters/" + getActiveChapterName() + "/dialogs/" + ystr(name, length) + ".dlg";
    if (!yktypes::Resource::exists(path))
        raiseError(L, ystr::format("Dialog file '%s' (%s) not found!", name, path.c_str()));
    DialogManager::start(ystr(name, length));
    return 0;
}

int stop(lua_State*)
{
    DialogManager::stop();
    return 0;
}

// dialog.reply(text, code): the code is read first. Both are read whole, NUL bytes included.
int reply(lua_State* L)
{
    const ystr code = toText(L, 2);
    const ystr text = toText(L, 1);
    DialogManager::addReply(text, code);
    return 0;
}

using Steps = std::vector<std::unique_ptr<DialogItem>>;

// One value of a sequence list as its step; "" or the error text.
ystr buildStep(lua_State* L, int value, Steps& steps)
{
    switch (lua_type(L, value)) {
    case LUA_TSTRING:
    case LUA_TNUMBER: {
        lua_pushvalue(L, value);
        size_t length = 0;
        const char* data = lua_tolstring(L, -1, &length);
        const std::string_view text(data, length);
        // The whole text, NUL bytes included, is compared and cut.
        const std::size_t colon = text.find(':');
        if (text == "__END__")
            steps.emplace_back(new DialogManager::DialogItem_EndSequence());
        else if (colon != std::string_view::npos)
            steps.emplace_back(
                new DialogManager::DialogItem_Talk(ystr(text.substr(0, colon)), ystr(text.substr(colon + 1))));
        else
            steps.emplace_back(new DialogManager::DialogItem_ExecuteString(ystr(text)));
        lua_pop(L, 1);
        return "";
    }
    case LUA_TFUNCTION:
        lua_pushvalue(L, value);
        steps.emplace_back(new DialogManager::DialogItem_Execute(luaL_ref(L, LUA_REGISTRYINDEX), yarray<int>()));
        return "";
    case LUA_TTABLE: {
        lua_rawgeti(L, value, 1);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            return "Error definining sequence item as table, first indexed item must be the callback function, the "
                   "rest are parameters";
        }
        auto* step = new DialogManager::DialogItem_Execute(luaL_ref(L, LUA_REGISTRYINDEX), yarray<int>());
        steps.emplace_back(step);
        for (int i = 2;; ++i) {
            lua_rawgeti(L, value, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            step->arguments.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        }
        return "";
    }
    default:
        return ystr::format("Invalid sequence element type: '%s'", luaL_typename(L, value));
    }
}

// dialog.sequence(steps): every value of the list becomes a step; nothing is installed when one is
// refused.
int sequence(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    ystr failure;
    Steps steps;
    lua_pushnil(L);
    while (failure.empty() && lua_next(L, 1) != 0) {
        failure = buildStep(L, lua_gettop(L), steps);
        lua_pop(L, 1);
    }
    if (!failure.empty()) {
        lua_settop(L, 1);
        // The steps built so far go with their references.
        steps.clear();
        raiseError(L, failure);
    }
    yarray<DialogItem*> items;
    for (auto& step : steps)
        items.push_back(step.release());
    DialogManager::sequence(items);
    return 0;
}

int isActive(lua_State* L)
{
    lua_pushboolean(L, DialogManager::state().active);
    return 1;
}

int getNumReplies(lua_State* L)
{
    lua_pushnumber(L, lua_Number(DialogManager::state().replies.size()));
    return 1;
}

int skipSequence(lua_State* L)
{
    DialogManager::skipSequence(toIndex(L, 1));
    return 0;
}

// dialog.skip(): the next step runs at once, a spoken line shown.
int skip(lua_State*)
{
    if (!DialogManager::state().steps.empty())
        DialogManager::runNextStep();
    return 0;
}

int chooseReply(lua_State* L)
{
    DialogManager::chooseReply(toIndex(L, 1));
    return 0;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"dialog.start", start, anyArguments("name"), "starts the dialog of `data/chapters/<chapter>/dialogs/<name>.dlg`"},
    {"dialog.stop", stop, noArguments(), "ends the running dialog"},
    {"dialog.reply", reply, anyArguments("text, code"), "offers a reply and the code its choice runs"},
    {"dialog.sequence", sequence, anyArguments("{step, ...}"),
     "runs a list of steps: \"Speaker:line\" says a line, \"__END__\" ends the list, other text runs as code, "
     "a function or {function, arguments...} is called"},
    {"dialog.isActive", isActive, noArguments(), "whether a dialog runs"},
    {"dialog.getNumReplies", getNumReplies, noArguments(), "how many replies are offered"},
    {"dialog.skipSequence", skipSequence, anyArguments("[count]"),
     "runs the sequence's steps at once, unshown; with a count, stops when count - 1 spoken lines are left"},
    {"dialog.skip", skip, noArguments(), "runs the next step at once"},
    {"dialog.chooseReply", chooseReply, arguments(1, "n", "reply"), "chooses a reply, counted from 0"},
};

} // namespace luadialog
} // namespace

void LuaInterface::registerDialogFunctions()
{
    registerFunctions(luadialog::scriptFunctions);
}

} // namespace vorn
