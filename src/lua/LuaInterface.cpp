/*
 * Creates, feeds and closes the program's Lua interpreter, held in the global luaState. initLua
 * must come first: it opens the libraries, makes the script tables, registers the bindings, then
 * runs the start code and the scripts under data/lib. Lua text goes through execute or
 * executeWithResults, which put a traceback handler on the stack, compile through loadChunk, call
 * the chunk protected and turn a failure into a thrown _LuaError with the stack back at its
 * earlier height. loadFolder feeds files to execute in name order, and destroyLua closes the
 * interpreter.
 */
#include <vorn/lua/LuaInterface.h>

#include "LuaLookup.h"

#include <algorithm>

#include <lualib.h>

#include <tarvo/messagebox.h>
#include <vorn/core/Config.h>
#include <vorn/core/FatalReport.h>
#include <vorn/ui/UI.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

lua_State* luaState = nullptr;

namespace {

const char* const kLogTag = "vorn";
// Stack slots running a chunk takes: the debug table, the handler, the chunk and its environment look-up.
const int kStackNeeded = 8;

// In debug mode script warnings are raised as errors; without a UI root they are only logged.
bool scriptWarningsRaise()
{
    return ui && ui->isDebugMode();
}

} // namespace

// ---- life cycle ----

void initLua()
{
    yktypes::Log::write(kLogTag, "initializing Lua interpreter", 4);
    luaState = luaL_newstate();
    lua_State* L = luaState;

    static const luaL_Reg libraries[] = {
        {"", luaopen_base},         {LUA_TABLIBNAME, luaopen_table}, {LUA_MATHLIBNAME, luaopen_math},
        {LUA_STRLIBNAME, luaopen_string}, {LUA_DBLIBNAME, luaopen_debug}, {LUA_IOLIBNAME, luaopen_io},
        {LUA_OSLIBNAME, luaopen_os}, {LUA_LOADLIBNAME, luaopen_package},
    };
    // Each opener is called through Lua with the library's name as its argument, as Lua 5.1 asks:
    // some openers replace their own function environment, which a direct C++ call would not give
    // them.
    for (const luaL_Reg& library : libraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        yktypes::Log::write(kLogTag, ystr("initializing lua package: ") + library.name, 4);
        lua_call(L, 1, 0);
    }

    yktypes::Log::write(kLogTag, "creating lua-vorn namespaces", 4);
    LuaInterface::execute(L, "vorn = {}; ui = {}; cfg = {}; setmetatable(ui, {__index = _G})", "", "");

    yktypes::Log::write(kLogTag, "registering lua-vorn interface functions", 4);
    LuaInterface::registerFunction(LuaInterface::guarded<LuaInterface::callErrorFunction>, "error");

    using namespace LuaInterface;
    registerStringFunctions();
    registerObjectFunctions();
    registerImageFunctions();
    registerUiFunctions();
    registerSoundFunctions();
    registerSceneFunctions();
    registerInventoryFunctions();
    registerDialogFunctions();
    registerVornFunctions();
    registerSysFunctions();
    registerCfgFunctions();
    registerUtilFunctions();
    registerFontFunctions();
    registerVarsFunctions();
    registerProfileFunctions();
    registerTextFunctions();
    registerDebugFunctions();
    registerVvec2Class();
    registerVsplineClass();
    registerVideoObjectFunctions();
    registerParticleFunctions();
    registerParticleSystemFunctions();

    const ystr startCode = getCfgValue("-e");
    if (!startCode.empty()) {
        try {
            LuaInterface::execute(L, startCode, "", "");
        } catch (const yktypes::exception& e) {
            reportFatalException(e);
        }
    }

    yktypes::Log::write(kLogTag, "loading scripts from data/lib", 4);
    LuaInterface::loadFolder("data/lib/", "");
}

void destroyLua()
{
    if (!luaState)
        return;
    yktypes::Log::write(kLogTag, "destroying Lua interpreter", 4);
    lua_close(luaState);
    // Cleared after lua_close, not before: closing runs pending finalizers, and code they reach
    // still finds luaState set. The null then makes a second destroyLua do nothing.
    luaState = nullptr;
}

ystr getLuaVersion()
{
    return LUA_RELEASE;
}

namespace LuaInterface {

// ---- running Lua text ----

int pushTraceback(lua_State* L)
{
    // Raw look-ups: a metamethod of the globals never runs here.
    lua_pushliteral(L, "debug");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "traceback");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    // Both branches leave exactly two slots, the value of debug and then traceback or nil, which
    // callers drop with lua_settop. The result is an absolute index, still right once the chunk is
    // pushed above it, and 0 tells lua_pcall to use no handler.
    return lua_isfunction(L, -1) ? lua_gettop(L) : 0;
}

ystr makeChunkName(const ystr& chunkName, const ystr& code)
{
    if (!chunkName.empty())
        return chunkName;
    if (code.compare(0, 4, LUA_SIGNATURE) == 0)
        return "pre-compiled code";
    // Up to 199 bytes are shown whole; code of 200 or more is cut to its first 199 and gets dots.
    if (code.size() >= 200)
        return "string '" + code.substr(0, 199) + "...'";
    return "string '" + code + "'";
}

ystr getErrorMessage(lua_State* L)
{
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return detail::copyText(L, -1);
    return "Lua Internal Error";
}

void loadChunk(lua_State* L, const ystr& code, const ystr& environment, const ystr& chunkName)
{
    // Compiles without running. On success the function stays on top of the stack; each throw
    // below first pops what this function pushed.
    const int status = luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str());
    if (status == LUA_ERRSYNTAX) {
        ystr text = getErrorMessage(L);
        lua_pop(L, 1);
        throw _LuaError(text, makeChunkName(chunkName, code), __FILE__, __LINE__);
    }
    if (status != 0) {
        lua_pop(L, 1);
        throw _LuaError("Memory allocation error", makeChunkName(chunkName, code), __FILE__, __LINE__);
    }
    if (environment.empty())
        return;

    // An environment path has at most two levels: "table" or "table.field" (the field may hold dots).
    ystr tableName = environment, fieldName;
    const bool hasField = environment.split(".", tableName, fieldName);
    ystr failure;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // The globals table is replaced step by step: for "ui.menu" by ui, then by its field menu.
    // Each step leaves one value above the chunk, found or not, so the failure path pops two.
    bool found = detail::getFieldProtected(L, tableName, failure) && lua_istable(L, -1);
    if (found && hasField)
        found = detail::getFieldProtected(L, fieldName, failure) && lua_istable(L, -1);
    if (!found) {
        lua_pop(L, 2);
        throw _LuaError("Unable to find environment '" + environment + "'", makeChunkName(chunkName, code), __FILE__,
                        __LINE__);
    }
    lua_setfenv(L, -2);
}

int execute(lua_State* L, const ystr& code, const ystr& environment, const ystr& chunkName)
{
    const int top = lua_gettop(L);
    // Checked before the first push, so this throw has nothing to undo.
    if (!lua_checkstack(L, kStackNeeded))
        throw _LuaError("Lua stack overflow", makeChunkName(chunkName, code), __FILE__, __LINE__);
    const int handler = pushTraceback(L);
    try {
        loadChunk(L, code, environment, chunkName);
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    if (lua_pcall(L, 0, 0, handler) != 0) {
        ystr text = getErrorMessage(L);
        lua_settop(L, top);
        throw _LuaError(text, makeChunkName(chunkName, code), __FILE__, __LINE__);
    }
    lua_settop(L, top);
    return 0;
}

void executeWithResults(const ystr& code, const ystr& environment, yarray<ystr>& results, const ystr& chunkName)
{
    lua_State* L = luaState;
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, kStackNeeded))
        throw _LuaError("Lua stack overflow", makeChunkName(chunkName, code), __FILE__, __LINE__);
    const int handler = pushTraceback(L);
    try {
        loadChunk(L, code, environment, "");
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    // The index just below the chunk. lua_pcall puts the results where the chunk was: starting
    // from an empty stack, the handler slots are 1 and 2, the chunk is 3, base is 2, and two
    // results are read from 3 and 4.
    const int base = lua_gettop(L) - 1;
    if (lua_pcall(L, 0, LUA_MULTRET, handler) != 0) {
        ystr text = getErrorMessage(L);
        lua_settop(L, top);
        throw _LuaError(text, makeChunkName(chunkName, code), __FILE__, __LINE__);
    }
    // Reached only after a successful call, so a failing chunk leaves the caller's array
    // untouched.
    results.clear();
    for (int index = base + 1; index <= lua_gettop(L); ++index)
        results.push_back(valueToString(L, index));
    lua_settop(L, top);
}

ystr stringLiteral(const ystr& text)
{
    ystr literal;
    literal.reserve(text.size() + 2);
    literal.push_back('\'');
    for (const char c : text) {
        // Unsigned, or bytes from 0x80 up could count as negative and be taken for control
        // characters; they are copied unchanged.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\'' || c == '"' || c == '\\') {
            literal.push_back('\\');
            literal.push_back(c);
        } else if (byte < 0x20 || byte == 0x7f) {
            // Three digits always, so that a digit after the escape cannot extend it.
            literal.push_back('\\');
            // Decimal digits, as Lua reads them: a newline (10) followed by "5" gives \0105, read
            // back as a newline and a 5.
            literal.push_back(char('0' + byte / 100));
            literal.push_back(char('0' + byte / 10 % 10));
            literal.push_back(char('0' + byte % 10));
        } else {
            literal.push_back(c);
        }
    }
    literal.push_back('\'');
    return literal;
}

// Builds a Lua expression that is evaluated later, by the chunk it is put into. `table` goes in as
// code, so it must be an expression giving a table, while `name` is quoted. A nil or false entry
// in the table falls through to the global.
ystr rawHookLookup(const ystr& table, const ystr& name)
{
    const ystr key = stringLiteral(name);
    return "(rawget(" + table + ", " + key + ") or rawget(_G, " + key + "))";
}

// ---- script files ----

ystr readFile(const ystr& path)
{
    if (!yktypes::Resource::exists(path))
        throw yktypes::exception("Lua file '" + path + "' not found", __FILE__, __LINE__);
    yktypes::Resource file(path);
    file.open(path);
    ystr text;
    char block[65536];
    for (;;) {
        // A short read marks the end: a file of 70000 bytes gives 65536 and then 4464. One of
        // exactly 65536 bytes takes a second read, which adds nothing.
        const int count = file.readData(block, 1, sizeof(block));
        if (count > 0)
            text.append(block, size_t(count));
        if (count < int(sizeof(block)))
            break;
    }
    return text;
}

void loadFolder(const ystr& folder, const ystr& environment)
{
    yarray<ystr> names = yktypes::ResourceDir::entries(folder, false);
    // Fixes the load order, with files and folders mixed: folder "b" loads after "a.lua" and
    // before "c.lua".
    std::sort(names.begin(), names.end());
    for (const ystr& name : names) {
        if (name.size() > 3 && name.endsWith(".lua")) {
            const ystr path = folder + name;
            try {
                yktypes::Log::write(kLogTag, "loading " + path, 4);
                execute(luaState, readFile(path), environment, path);
            } catch (const yktypes::exception& e) {
                const ystr message = e.getMessage();
                yktypes::Log::write(kLogTag, "ERROR: " + message, 4);
                // Ends the program once answered.
                tarvo::messageBox("Scripting Error!", message, tarvo::MessageBoxButton::OK,
                                  tarvo::MessageBoxStyle::TERMINATE, nullptr, ymap<int, ystr>());
                return;
            }
        } else if (name.find('.') == ystr::npos) {
            // A name without a dot is taken for a folder; other names, such as "notes.txt", are
            // skipped.
            loadFolder(folder + name + "/", environment);
        }
    }
}

// ---- script-level reports ----

void warning(lua_State* L, const ystr& message)
{
    if (scriptWarningsRaise())
        raiseError(L, "WARNING: " + message);
    yktypes::Log::write("scripting warning", message, 4);
}

void logScripting(const ystr& message)
{
    yktypes::Log::write("scripting", message, 4);
}

// ---- the replacement error ----

int callErrorFunction(lua_State* L)
{
    // Taken before anything is pushed, so error() and error(nil) stay apart: 0 and 1.
    const int count = lua_gettop(L);
    ystr text;
    if (count == 0) {
        text = "Unknown error occured!\n(error() called without an argument)";
    } else {
        switch (lua_type(L, 1)) {
        case LUA_TSTRING:
        case LUA_TNUMBER:
            text = toString(L, 1);
            break;
        case LUA_TTABLE:
            text = "$table$ argument provided to 'error()'";
            break;
        default:
            text = ystr("Unknown error occured!\n(error() called with '") + luaL_typename(L, 1) + "' argument)";
            break;
        }
    }
    if (count >= 2)
        text += "\n<WARNING> error() called with more then one argument, additional arguments ignored.";
    raiseError(L, text);
}

} // namespace LuaInterface
