// The script namespace text: the localized texts of the chapters.

#include <tarvoui/exceptions.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/Scene.h>
#include <vorn/lua/LuaInterface.h>

namespace vorn {

namespace {
namespace luatext {

// The chapter a text key belongs to; a dotted key is shortened to its part after the last ".".
// Formatted keys ("{...}") are the interface chapter's, bare keys the active scene's chapter's.
Chapter* getTextDataset(lua_State* L, ystr& key, const char* functionName)
{
    if (key.find('{') != ystr::npos) {
        auto it = tarvoui::datasets.find("ui");
        Chapter* chapter = it == tarvoui::datasets.end() ? nullptr : dynamic_cast<Chapter*>(it->second);
        if (!chapter)
            LuaInterface::raiseError(L, ystr(functionName) + ": unable to get text key '" + key +
                                            "', the interface dataset 'ui' is not loaded.");
        return chapter;
    }
    const std::size_t dot = key.rfind('.');
    if (dot == ystr::npos) {
        if (!activeScene())
            LuaInterface::raiseError(L, "Unable to get text key '" + key + "', there's no active scene.");
        if (!activeScene()->getChapter())
            LuaInterface::raiseError(L, "Unable to get text key '" + key + "', active scene's dataset isn't initialised.");
        return activeScene()->getChapter();
    }
    const ystr datasetName = key.substr(0, int(dot));
    ystr failure;
    tarvoui::Dataset* dataset = nullptr;
    try {
        dataset = tarvoui::getDataset(datasetName);
    } catch (const tarvoui::_GenericException& e) {
        failure = e.getMessage();
    }
    if (!dataset)
        LuaInterface::raiseError(L, "Unable to get text key '" + key + "', " + failure);
    Chapter* chapter = dynamic_cast<Chapter*>(dataset);
    if (!chapter)
        LuaInterface::raiseError(L, ystr(functionName) + ": unable to get text key '" + key + "', dataset '" +
                                        datasetName + "' is not a chapter.");
    key = key.substr(int(dot) + 1);
    return chapter;
}

int exists(lua_State* L)
{
    ystr key = LuaInterface::toString(L, 1);
    Chapter* chapter = getTextDataset(L, key, "text.exists");
    lua_pushboolean(L, chapter->textExists(key));
    return 1;
}

int getText(lua_State* L)
{
    ystr key = LuaInterface::toString(L, 1);
    Chapter* chapter = getTextDataset(L, key, "text.getText");
    return LuaInterface::pushString(L, chapter->getText(key));
}

// Kept for scripts written for older engines: takes anything and does nothing.
int table(lua_State*)
{
    return 0;
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"text.exists", exists, arguments(1, "s", "key"), "whether a text key exists"},
    {"text.getText", getText, arguments(1, "s", "key"), "the localized text of a key"},
    {"text.table", table, anyArguments("..."), "kept for older scripts"},
};

} // namespace luatext
} // namespace

void LuaInterface::registerTextFunctions()
{
    registerFunctions(luatext::scriptFunctions);
}

} // namespace vorn
