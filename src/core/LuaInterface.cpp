// The interpreter: its state, running Lua text and the game's script files, the literal writer, the
// raw hook look-ups and a value's printable form. The file keeps its name: the error texts of the
// failures it reports show the throwing source file ("C++ file: LuaInterface.cpp:<line>").

#include <vorn/core/LuaInterpreter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>

#include <lauxlib.h>
#include <lualib.h>

#include <tarvo/messagebox.h>
#include <tarvolua/boundary.h>
#include <tarvolua/state.h>
#include <tarvoui/baseobject.h>
#include <vorn/core/CoreState.h>
#include <vorn/core/ErrorLine.h>
#include <vorn/core/Session.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>
namespace vorn {
using LuaInterface::detail::copyText;
using LuaInterface::detail::getFieldProtected;

namespace {

const char* const kLogTag = "vorn";
// Stack slots running a chunk takes: the debug table, the handler, the chunk and its environment look-up.
const int kStackNeeded = 8;

// A number as valueToString prints it: taken as a float, an integer when it is one.
ystr numberText(lua_Number number)
{
    const float value = static_cast<float>(number);
    if (value >= -2147483648.0f && value < 2147483648.0f) {
        const int whole = static_cast<int>(value);
        if (static_cast<float>(whole) == value)
            return ystr(whole);
    }
    return ystr::format("%f", static_cast<double>(value));
}

// A number, or a string Lua reads as a number, whose float is a whole 32-bit integer.
bool isIntegerKey(lua_State* L, int index)
{
    if (!lua_isnumber(L, index))
        return false;
    const float value = static_cast<float>(lua_tonumber(L, index));
    return value >= -2147483648.0f && value < 2147483648.0f &&
           static_cast<float>(static_cast<int>(value)) == value;
}

ystr userdataText(lua_State* L, int index)
{
    if (!luaL_getmetafield(L, index, "__tostring"))
        return "userdata";
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return "userdata";
    }
    lua_pushvalue(L, index);
    ystr text = "userdata";
    if (LuaInterface::protectedCall(L, 1, 1, 0) == 0) {
        const int type = lua_type(L, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER)
            text = copyText(L, -1);
        else if (type == LUA_TBOOLEAN)
            text = lua_toboolean(L, -1) ? "true" : "false";
    }
    lua_pop(L, 1);
    return text;
}

ystr tableText(lua_State* L, int index)
{
    // The first ten entries are taken first, then turned into text: a userdata's __tostring is game code,
    // which may change the table, and the walk does not go on across it.
    const int kShown = 10;
    if (!lua_checkstack(L, 2 * kShown + 4))
        return "table";
    const int base = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (++count == kShown)
            break;
        lua_pushvalue(L, -2);
    }
    ystr entries;
    for (int entry = 0; entry < count; ++entry) {
        const int key = base + 1 + 2 * entry;
        const int value = key + 1;
        // Nested tables are not walked: a table value, or key, prints as "table".
        const ystr valueText = lua_istable(L, value) ? ystr("table") : LuaInterface::valueToString(L, value);
        if (isIntegerKey(L, key))
            entries += ", " + valueText;
        else
            entries += ", " + (lua_istable(L, key) ? ystr("table") : LuaInterface::valueToString(L, key)) + ": " +
                       valueText;
    }
    lua_settop(L, base);
    if (count == kShown)
        entries += " ...";
    if (entries.compare(0, 2, ", ") == 0)
        entries.erase(0, 2);
    return "{ " + entries + " }";
}

} // namespace

void destroyLua()
{
    if (!luaState())
        return;
    yktypes::Log::write(kLogTag, "destroying Lua interpreter", 4);
    tarvolua::closeState(luaState());
    luaState() = nullptr;
}

ystr getLuaVersion()
{
    return LUA_RELEASE;
}

namespace LuaInterface {

// ---- running Lua text ----

namespace {

// The registry key of Lua's own debug.traceback, kept when the debug library opens, and that C function:
// a value the game put in its place is not used.
const char kLuaTracebackKey = 0;
lua_CFunction luaTraceback = nullptr;
// The registry key of the message handler made for the game's traceback (pushTraceback).
const char kHandlerKey = 0;

// Pushes the engine's table kept in the registry under `key`, made (raw, in the registry) when there is none.
void pushRegistryTable(lua_State* L, const char* key)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool isText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// Calls the traceback function on top of the stack with the message at `message` and the level (a
// message that is a thread is the thread to trace, without a level); true when it gave text, left on
// top. Otherwise nothing is left.
bool callTraceback(lua_State* L, int message, int level)
{
    lua_pushvalue(L, message);
    int arguments = 1;
    if (lua_type(L, message) != LUA_TTHREAD) {
        lua_pushinteger(L, level);
        ++arguments;
    }
    if (protectedCall(L, arguments, 1, 0) == 0 && isText(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// The message handler: the game's debug.traceback (upvalue 1, fetched by name when the handler was
// pushed) from the place of the error, then Lua's own when the game's gives no text (raises, or
// returns something else), and the message as it came when neither does.
int runTraceback(lua_State* L)
{
    lua_settop(L, 1);
    if (!lua_checkstack(L, 4))
        return 1;
    // Level 2: the function that raised the error, below this handler.
    lua_pushvalue(L, lua_upvalueindex(1));
    if (callTraceback(L, 1, 2))
        return 1;
    lua_pushlightuserdata(L, const_cast<char*>(&kLuaTracebackKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (luaTraceback && lua_tocfunction(L, -1) == luaTraceback && callTraceback(L, 1, 2))
        return 1;
    lua_settop(L, 1);
    return 1;
}

// The string at index is exactly `text`; read without converting anything (no allocation).
bool isString(lua_State* L, int index, const char* text)
{
    if (lua_type(L, index) != LUA_TSTRING)
        return false;
    size_t length = 0;
    const char* value = lua_tolstring(L, index, &length);
    return length == std::strlen(text) && std::memcmp(value, text, length) == 0;
}

// Makes the handler for the game's debug.traceback read now and keeps it (run by lua_cpcall: the
// closure and the names allocate). Its upvalues: the traceback function, then the names "debug" and
// "traceback", which the next pushes read the globals with without making a string.
int keepHandler(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kHandlerKey));
    lua_pushliteral(L, "debug");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "traceback");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    lua_remove(L, -2);
    lua_pushliteral(L, "debug");
    lua_pushliteral(L, "traceback");
    lua_pushcclosure(L, runTraceback, 3);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

// Makes the handler (keepHandler) protected: the closure allocates, and a finalizer of the game's that
// raises there is logged and the handler made once more (takeStep). False when that fails too.
bool makeHandler(lua_State* L)
{
    ystr failure;
    return detail::takeStep("making the error handler", failure, [&] {
        if (lua_cpcall(L, keepHandler, nullptr) == 0)
            return true;
        failure = getErrorMessage(L);
        lua_pop(L, 1);
        return false;
    });
}

// Pushes the kept handler when it serves the game's debug.traceback read now (raw): 1, the handler on
// top. 0, nothing pushed: debug or its traceback is not a function. -1, nothing pushed: there is no kept
// handler, it was made for another function, or the game changed it. Allocates nothing.
int pushKeptHandler(lua_State* L)
{
    const int top = lua_gettop(L);
    const int handler = top + 1;
    lua_pushlightuserdata(L, const_cast<char*>(&kHandlerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_tocfunction(L, handler) != runTraceback || !lua_getupvalue(L, handler, 2) ||
        !lua_getupvalue(L, handler, 3) || !isString(L, top + 2, "debug") || !isString(L, top + 3, "traceback")) {
        lua_settop(L, top);
        return -1;
    }
    lua_pushvalue(L, top + 2);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, top + 4)) {
        lua_pushvalue(L, top + 3);
        lua_rawget(L, top + 4);
    } else {
        lua_pushnil(L);
    }
    if (!lua_isfunction(L, top + 5)) {
        lua_settop(L, top);
        return 0;
    }
    lua_getupvalue(L, handler, 1);
    const bool serves = lua_rawequal(L, top + 5, top + 6);
    lua_settop(L, serves ? handler : top);
    return serves ? 1 : -1;
}

} // namespace

void keepLuaTraceback(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kLuaTracebackKey));
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "traceback");
    else
        lua_pushnil(L);
    lua_remove(L, -2);
    luaTraceback = lua_tocfunction(L, -1);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int callLevel()
{
    return tarvolua::level(luaState());
}

int protectedCall(lua_State* L, int arguments, int results, int handler)
{
    int status = 0;
    {
        const tarvolua::GameCall call(L);
        status = lua_pcall(L, arguments, results, handler);
    }
    // Where this was the outermost call of game code, its statement has run: a sync it asked for (a
    // dialog's start or end, a pause) is taken now. The values or the error stay on the stack.
    takeAskedProfileSync(status != 0);
    return status;
}

int pushTraceback(lua_State* L)
{
    if (!lua_checkstack(L, 8))
        return 0;
    // Made anew only when the game's traceback changed. A finalizer of the game's run while it is made may
    // change debug.traceback once more: this push then has no handler, the next makes one.
    int kept = pushKeptHandler(L);
    if (kept < 0 && makeHandler(L))
        kept = pushKeptHandler(L);
    return kept > 0 ? lua_gettop(L) : 0;
}

ystr callerTraceback(lua_State* L)
{
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 4))
        return ystr();
    luaL_where(L, 1);
    ystr text = detail::copyText(L, -1);
    if (pushTraceback(L)) {
        // Called from here, the handler traces from the C function itself, as for an error raised in it.
        lua_pushvalue(L, top + 1);
        if (protectedCall(L, 1, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING)
            text = detail::copyText(L, -1);
    }
    lua_settop(L, top);
    return text;
}

ystr makeChunkName(const ystr& chunkName, const ystr& code)
{
    if (!chunkName.empty())
        return chunkName;
    if (code.compare(0, 4, LUA_SIGNATURE) == 0)
        return "pre-compiled code";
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

namespace {

// Throws the failure of loadStatement's `status` (its message on top, popped).
[[noreturn]] void throwLoadFailure(lua_State* L, int status, const ystr& code, const ystr& chunkName)
{
    // A syntax error, or the error of a finalizer of the game's that the compiler's allocations ran.
    if (status != LUA_ERRMEM) {
        ystr text = getErrorMessage(L);
        lua_pop(L, 1);
        throw _LuaError(text, makeChunkName(chunkName, code), __FILE__, __LINE__);
    }
    lua_pop(L, 1);
    throw _LuaError("Memory allocation error", makeChunkName(chunkName, code), __FILE__, __LINE__);
}

// Sets the environment of the chunk on top (nothing for an empty one); throws _LuaError, the chunk popped,
// when it cannot be found.
void setEnvironment(lua_State* L, const ystr& code, const ystr& environment, const ystr& chunkName)
{
    if (environment.empty())
        return;
    // An environment path has at most two levels: "table" or "table.field" (the field may hold dots).
    ystr tableName = environment, fieldName;
    const bool hasField = environment.split(".", tableName, fieldName);
    ystr failure;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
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

// The names of an environment's tables ("table" or "table.field"), their strings kept at these places of
// a table of the registry's, so that a statement's environment is found without making a string: nothing
// allocates there, no game code runs. A kept string is used only while it is that very text (the game
// can reach the registry, and a state made anew has none).
struct EnvironmentNames {
    ystr table;
    ystr field;
    bool hasField = false;
    int tablePlace = 0;
    int fieldPlace = 0;
};
std::unordered_map<std::string, EnvironmentNames> environmentNames;
int environmentPlaces = 0;
const char kEnvironmentNamesKey = 0;

bool pushKeptName(lua_State* L, int place, const ystr& name)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kEnvironmentNamesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, -1, place);
    lua_remove(L, -2);
    size_t length = 0;
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    if (text && length == name.size() && std::memcmp(text, name.data(), length) == 0)
        return true;
    lua_pop(L, 1);
    return false;
}

// Replaces the table on top by its field named by the kept string; false, the table left, when the name
// is not kept or the field is nil in a table with a metatable (its __index is game code).
bool replaceByKeptField(lua_State* L, int place, const ystr& name)
{
    if (!pushKeptName(L, place, name))
        return false;
    lua_rawget(L, -2);
    if (lua_isnil(L, -1) && lua_getmetatable(L, -2)) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    return true;
}

// Sets the environment of the chunk on top through the kept names, allocating nothing; false, nothing
// changed, when that cannot settle it (names not kept yet, a step that is not a table, a field that only
// a metamethod could give).
bool setKeptEnvironment(lua_State* L, const ystr& environment)
{
    const auto kept = environmentNames.find(environment);
    if (kept == environmentNames.end())
        return false;
    const EnvironmentNames& names = kept->second;
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    bool found = replaceByKeptField(L, names.tablePlace, names.table) && lua_istable(L, -1);
    if (found && names.hasField)
        found = replaceByKeptField(L, names.fieldPlace, names.field) && lua_istable(L, -1);
    if (!found) {
        lua_settop(L, top);
        return false;
    }
    lua_setfenv(L, top);
    return true;
}

// Keeps the environment's names unless they are kept already (their strings allocate: run protected).
void keepEnvironmentNames(lua_State* L, const ystr& environment)
{
    EnvironmentNames& names = environmentNames[environment];
    if (names.tablePlace == 0) {
        names.table = environment;
        names.hasField = environment.split(".", names.table, names.field);
        names.tablePlace = ++environmentPlaces;
        names.fieldPlace = ++environmentPlaces;
    }
    const int top = lua_gettop(L);
    const bool held = pushKeptName(L, names.tablePlace, names.table) &&
                      (!names.hasField || pushKeptName(L, names.fieldPlace, names.field));
    lua_settop(L, top);
    if (held)
        return;
    pushRegistryTable(L, &kEnvironmentNamesKey);
    pushString(L, names.table);
    lua_rawseti(L, -2, names.tablePlace);
    pushString(L, names.field);
    lua_rawseti(L, -2, names.fieldPlace);
    lua_settop(L, top);
}

} // namespace

void loadChunk(lua_State* L, const ystr& code, const ystr& environment, const ystr& chunkName, const KeptStatement* kept)
{
    const int status = detail::loadStatement(L, code, chunkName, kept);
    if (status != 0)
        throwLoadFailure(L, status, code, chunkName);
    setEnvironment(L, code, environment, chunkName);
}

namespace {

// Makes the statement ready above the handler: its chunk, its environment set, and the kept statement's
// arguments. True when done; false, with the error's text in `failure` and nothing left, when game code
// raised meanwhile (a finalizer of the game's at an allocation). The statement's own failures (a syntax
// error, no environment, too many arguments) throw _LuaError.
bool readyStatement(lua_State* L, const ystr& code, const ystr& environment, const ystr& chunkName,
                    const KeptStatement* kept, ystr& failure)
{
    if (!kept) {
        // The compiler runs protected itself: a finalizer's error comes back as LUA_ERRRUN. The
        // environment, once its names are kept, is found without allocating.
        const int status = detail::loadStatement(L, code, chunkName, nullptr);
        if (status == LUA_ERRRUN) {
            failure = getErrorMessage(L);
            lua_pop(L, 1);
            return false;
        }
        if (status != 0)
            throwLoadFailure(L, status, code, chunkName);
        if (environment.empty() || setKeptEnvironment(L, environment))
            return true;
        lua_pop(L, 1);
    }
    return runProtected(
        L, 0, LUA_MULTRET,
        [&](lua_State* L) {
            const int status = detail::loadStatement(L, code, chunkName, kept);
            if (status == LUA_ERRRUN)
                lua_error(L);
            if (status != 0)
                throwLoadFailure(L, status, code, chunkName);
            if (!environment.empty() && !setKeptEnvironment(L, environment)) {
                setEnvironment(L, code, environment, chunkName);
                keepEnvironmentNames(L, environment);
            }
            if (kept && !lua_checkstack(L, int(kept->arguments.size())))
                throw _LuaError("Lua stack overflow", makeChunkName(chunkName, code), __FILE__, __LINE__);
            detail::pushArguments(L, kept);
            return lua_gettop(L);
        },
        failure);
}

// Runs the statement as execute and executeWithResults do: the handler pushed (pushTraceback), the
// statement made ready (readyStatement, once more after game code raised there), then, when the stack
// holds the handler, the chunk and the kept statement's arguments, its chunk called from this frame
// through protectedCall, so the game's traceback ends with the statement. With `results`, the returned
// values as text, read protected as well: a value's __tostring is game code, and turning a number into
// text allocates.
void runStatement(lua_State* L, const ystr& code, const ystr& environment, const ystr& chunkName,
                  const KeptStatement* kept, yarray<ystr>* results)
{
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, kStackNeeded))
        throw _LuaError("Lua stack overflow", makeChunkName(chunkName, code), __FILE__, __LINE__);
    static const ystr unnamed;
    const ystr& name = results ? unnamed : chunkName;
    const int handler = pushTraceback(L);
    const int base = lua_gettop(L);
    const int arguments = kept ? int(kept->arguments.size()) : 0;
    ystr failure;
    bool ready = false;
    try {
        ready = detail::takeStep("making a statement ready", failure,
                                 [&] { return readyStatement(L, code, environment, name, kept, failure); });
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    if (ready && lua_gettop(L) != base + 1 + arguments) {
        failure = detail::kWorkDidNotRun;
        ready = false;
    }
    if (!ready) {
        lua_settop(L, top);
        throw _LuaError(failure, makeChunkName(chunkName, code), __FILE__, __LINE__);
    }
    if (protectedCall(L, arguments, results ? LUA_MULTRET : 0, handler) != 0) {
        failure = getErrorMessage(L);
        lua_settop(L, top);
        throw _LuaError(failure, makeChunkName(chunkName, code), __FILE__, __LINE__);
    }
    if (!results) {
        lua_settop(L, top);
        return;
    }
    if (handler)
        lua_remove(L, handler);
    // Into a list of its own first. The values stay on the stack until read: the work reads copies.
    const int count = lua_gettop(L) - top;
    yarray<ystr> texts;
    bool read = false;
    if (!lua_checkstack(L, count + 4)) {
        failure = "Lua stack overflow";
    } else {
        read = detail::takeStep("reading a statement's results", failure, [&] {
            for (int index = top + 1; index <= top + count; ++index)
                lua_pushvalue(L, index);
            texts.clear();
            return runProtected(
                L, count, 0,
                [&](lua_State* L) {
                    for (int index = 1; index <= count; ++index)
                        texts.push_back(valueToString(L, index));
                    return 0;
                },
                failure);
        });
    }
    lua_settop(L, top);
    if (!read)
        throw _LuaError(failure, makeChunkName(chunkName, code), __FILE__, __LINE__);
    results->swap(texts);
}

} // namespace

int execute(lua_State* L, const ystr& code, const ystr& environment, const ystr& chunkName, const KeptStatement* kept)
{
    runStatement(L, code, environment, chunkName, kept, nullptr);
    return 0;
}

void executeWithResults(const ystr& code, const ystr& environment, yarray<ystr>& results, const ystr& chunkName, const KeptStatement* kept)
{
    runStatement(luaState(), code, environment, chunkName, kept, &results);
}

ystr stringLiteral(const ystr& text)
{
    ystr literal;
    literal.reserve(text.size() + 2);
    literal.push_back('\'');
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\'' || c == '"' || c == '\\') {
            literal.push_back('\\');
            literal.push_back(c);
        } else if (byte < 0x20 || byte == 0x7f) {
            // Three digits always, so that a digit after the escape cannot extend it.
            literal.push_back('\\');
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
    return ystr(file.readToEnd());
}

void loadFolder(const ystr& folder, const ystr& environment)
{
    yarray<ystr> names = yktypes::ResourceDir::entries(folder, false);
    std::sort(names.begin(), names.end());
    for (const ystr& name : names) {
        if (name.size() > 3 && name.endsWith(".lua")) {
            const ystr path = folder + name;
            try {
                yktypes::Log::write(kLogTag, "loading " + path, 4);
                execute(luaState(), readFile(path), environment, path);
            } catch (const yktypes::exception& e) {
                const ystr message = e.getMessage();
                yktypes::Log::write(kLogTag, "ERROR: " + message, 4);
                // Ends the program once answered.
                tarvo::messageBox("Scripting Error!", message, tarvo::MessageBoxButton::OK,
                                  tarvo::MessageBoxStyle::TERMINATE, nullptr, ymap<int, ystr>());
                return;
            }
        } else if (name.find('.') == ystr::npos) {
            loadFolder(folder + name + "/", environment);
        }
    }
}

// ---- raw reads ----

namespace {

// Replaces the table on top of the stack by its field read raw, following the __index tables; the key
// pushed by pushKey.
template <class PushKey>
void replaceByRawRead(lua_State* L, PushKey&& pushKey)
{
    // Enough for any real chain; a loop of __index tables ends here.
    for (int step = 0; step < 64 && lua_istable(L, -1); ++step) {
        pushKey();
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
            lua_remove(L, -2);
            return;
        }
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        lua_replace(L, -4);
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
}

} // namespace

void replaceByRawField(lua_State* L, const ystr& key)
{
    replaceByRawRead(L, [L, &key] { lua_pushlstring(L, key.data(), key.size()); });
}

void replaceByRawKey(lua_State* L, int keyIndex)
{
    keyIndex = detail::absoluteIndex(L, keyIndex);
    replaceByRawRead(L, [L, keyIndex] { lua_pushvalue(L, keyIndex); });
}

void pushRawGlobal(lua_State* L, const ystr& name)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    replaceByRawField(L, name);
}

void setRawField(lua_State* L, int index, const ystr& key)
{
    index = detail::absoluteIndex(L, index);
    pushString(L, key);
    lua_insert(L, -2);
    lua_rawset(L, index);
}

// ---- hooks ----

namespace {

// A look-up's work run protected. A finalizer of the game's that raises at one of its allocations does
// not make the look-up find nothing: its error is logged as the game's, and the look-up made once more
// (takeStep). A second such error makes it find nothing, logged as a scripting warning, as a look-up's
// raising metamethod is.
template <class Work>
int lookUp(lua_State* L, const ystr& what, Work&& work)
{
    int type = LUA_TNIL;
    ystr failure;
    if (detail::takeStep("looking up a hook", failure, [&] {
            return runProtected(
                L, 0, 0,
                [&](lua_State* L) {
                    type = work(L);
                    return 0;
                },
                failure);
        }))
        return type;
    yktypes::Log::write("scripting warning", "looking up '" + what + "': " + failure, 4);
    return LUA_TNONE;
}

} // namespace

bool isGlobalFunction(const ystr& name)
{
    lua_State* L = luaState();
    if (!L)
        return false;
    return lookUp(L, name, [&](lua_State* L) {
               lua_pushlstring(L, name.c_str(), name.size());
               lua_rawget(L, LUA_GLOBALSINDEX);
               return lua_type(L, -1);
           }) == LUA_TFUNCTION;
}

namespace {

int hookType(const ystr& path)
{
    lua_State* L = luaState();
    if (!L)
        return LUA_TNIL;
    const int type = lookUp(L, path, [&](lua_State* L) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        for (const ystr& part : path.split(".")) {
            if (!lua_istable(L, -1))
                return LUA_TNIL;
            replaceByRawField(L, part);
        }
        return lua_type(L, -1);
    });
    return type == LUA_TNONE ? LUA_TNIL : type;
}

} // namespace

bool isHookFunction(const ystr& path)
{
    return hookType(path) == LUA_TFUNCTION;
}

bool hookExists(const ystr& path)
{
    return hookType(path) != LUA_TNIL;
}

// ---- values ----

ystr valueToString(lua_State* L, int index)
{
    index = detail::absoluteIndex(L, index);
    const int type = lua_type(L, index);
    switch (type) {
    case LUA_TNUMBER:
        return numberText(lua_tonumber(L, index));
    case LUA_TSTRING:
        return lua_isnumber(L, index) ? numberText(lua_tonumber(L, index)) : copyText(L, index);
    case LUA_TNONE:
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TFUNCTION:
        return "function";
    case LUA_TTHREAD:
        return "unknown";
    default:
        break;
    }
    // Tables and userdata push a few values of their own.
    if (!lua_checkstack(L, 4))
        return lua_typename(L, type);
    return type == LUA_TTABLE ? tableText(L, index) : userdataText(L, index);
}

ystr storedNumberText(double value)
{
    // Beyond 2^53 a double no longer holds every whole number; below 0.0001 fixed notation is mostly
    // zeros. to_chars writes the shortest digits that read back and never the locale's decimal point.
    const double magnitude = std::fabs(value);
    const bool fixed = value == 0.0 || (magnitude >= 1e-4 && magnitude <= 9007199254740992.0);
    char buffer[64];
    const std::to_chars_result written =
        std::isfinite(value)
            ? std::to_chars(buffer, buffer + sizeof buffer, value,
                            fixed ? std::chars_format::fixed : std::chars_format::scientific)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
    return ystr(std::string(buffer, written.ptr));
}

bool readStoredNumber(const ystr& text, double& value)
{
    if (text.empty())
        return false;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    if (*p == '-')
        ++p;
    const char* const body = p;
    long digits = 0;
    long integerDigits = 0;
    long firstNonZero = -1;
    bool point = false;
    for (; p != end; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9')
            break;
        if (*p != '0' && firstNonZero < 0)
            firstNonZero = digits;
        ++digits;
        if (!point)
            ++integerDigits;
    }
    long exponent = 0;
    if (p != end && digits > 0 && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        const char* const exponentDigits = p;
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1000000L);
        if (p == exponentDigits)
            return false;
        if (negative)
            exponent = -exponent;
    }
    if (p != end)
        return false;
    // A sign or a point without digits has always read as 0.
    double magnitude = 0.0;
    if (digits > 0) {
        const std::from_chars_result read = std::from_chars(body, end, magnitude);
        if (read.ec == std::errc::result_out_of_range) {
            // Beyond the range either way: the power of ten of the first digit that is not zero tells which.
            const long power = integerDigits - 1 - firstNonZero + exponent;
            magnitude = power > 0 ? HUGE_VAL : 0.0;
        } else if (read.ec != std::errc() || read.ptr != end) {
            return false;
        }
    }
    value = body != begin && digits > 0 ? -magnitude : magnitude;
    return true;
}

int pushString(lua_State* L, const ystr& text)
{
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int pushObject(lua_State* L, tarvoui::BaseObject* object)
{
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    return pushReference(L, object->getFullName());
}

int pushReference(lua_State* L, const ystr& fullName)
{
    lua_newtable(L);
    pushString(L, fullName);
    lua_setfield(L, -2, "__name");
    pushRawGlobal(L, "__object__metatable");
    // Anything but a table leaves the reference without metatable.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_setmetatable(L, -2);
    return 1;
}

void registerValue(lua_State* L, const ystr& name)
{
    ystr failure;
    // The global's name is pushed as it is set (an allocation): protected.
    const auto setGlobal = [&failure, L](const ystr& global) {
        if (!runProtected(
                L, 1, 0,
                [&global](lua_State* L) {
                    lua_setglobal(L, global.c_str());
                    return 0;
                },
                failure))
            throw _LuaError(failure, "registering '" + global + "'", __FILE__, __LINE__);
    };
    if (name.find('.') == ystr::npos) {
        setGlobal(name);
        return;
    }
    const ystr temporary = "___" + name.replace(".", "___");
    setGlobal(temporary);

    yarray<ystr> parts = name.split(".");
    parts.pop_back();
    ystr code, prefix;
    for (const ystr& part : parts) {
        prefix += prefix.empty() ? part : "." + part;
        code += ystr::format("if %s == nil then %s = {} end\n", prefix.c_str(), prefix.c_str());
    }
    code += name + " = " + temporary + "\n" + temporary + " = nil";
    execute(L, code, "", "");
}

namespace {

// Registers what `push` pushes (an allocation: protected) under the name, as registerValue.
template <class Push>
void registerPushedValue(const ystr& name, Push&& push)
{
    ystr failure;
    if (!runProtected(
            luaState(), 0, 1,
            [&push](lua_State* L) {
                push(L);
                return 1;
            },
            failure))
        throw _LuaError(failure, "registering '" + name + "'", __FILE__, __LINE__);
    registerValue(luaState(), name);
}

} // namespace

void registerFunction(lua_CFunction fn, const ystr& name)
{
    registerPushedValue(name, [fn](lua_State* L) { tarvolua::pushGuarded(L, fn); });
}

void registerPushed(void (*push)(lua_State*), const ystr& name)
{
    registerPushedValue(name, push);
}

namespace detail {

// The absolute form of a stack index; pseudo-indices stay as they are.
int absoluteIndex(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}


ystr copyText(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER) {
        // Written as lua_tostring writes it, without making a Lua string: that allocates, and so may run
        // a finalizer of the game's.
        char text[LUAI_MAXNUMBER2STR];
        const int length = std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, index));
        return ystr(text, size_t(std::clamp(length, 0, int(sizeof text) - 1)));
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return ystr(text, length);
}

namespace {

int indexTable(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

} // namespace

bool getFieldProtected(lua_State* L, const ystr& key, ystr& failure)
{
    // A field the table has is what the metamethods would give too: read raw, no game code runs.
    if (lua_istable(L, -1)) {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 2);
    }
    lua_pushcfunction(L, indexTable);
    lua_insert(L, -2);
    lua_pushlstring(L, key.data(), key.size());
    if (protectedCall(L, 2, 1, 0) != 0) {
        failure = getErrorMessage(L);
        lua_pop(L, 1);
        lua_pushnil(L);
        return false;
    }
    return true;
}

namespace {

// The registry key of runProtected's runner, made on first use, and the work waiting for the engine's
// call of it (set by runProtectedWork just before that call).
const char kRunnerKey = 0;
ProtectedWork* nextWork = nullptr;

// The runner: the waiting work run on the values on the stack, when this is the engine's own call of it,
// in the state and at the frame that runProtectedWork noted. The game reaches the runner through the
// registry, and a call hook of the game's runs as the engine's call enters it, so while the work waits:
// a call from there, from a coroutine, or from anything the hook calls sits in another state or at a
// deeper frame, and runs nothing, leaves the work waiting and returns nothing. An exception the work
// throws is kept for runProtectedWork; a Lua error passes on to the protected call.
int runWork(lua_State* L)
{
    ProtectedWork* const work = nextWork;
    lua_Debug frame;
    if (!work || L != work->state || !lua_getstack(L, 0, &frame) || frame.i_ci != work->frame)
        return 0;
    nextWork = nullptr;
    work->ran = true;
    try {
        return work->run(work->work, L);
    } catch (const yktypes::exception&) {
        work->exception = std::current_exception();
    } catch (const std::exception&) {
        work->exception = std::current_exception();
    }
    return 0;
}

int keepRunner(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kRunnerKey));
    lua_pushcfunction(L, runWork);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

// Pushes the runner kept in the registry when it is the engine's very function; false, nothing pushed,
// for whatever else the game put there (it can reach the registry).
bool pushKeptRunner(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kRunnerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_tocfunction(L, -1) == runWork)
        return true;
    lua_pop(L, 1);
    return false;
}

// Pushes the runner, made anew when the registry does not hold it; false, nothing pushed and the error
// in `failure`, when it cannot be made.
bool pushRunner(lua_State* L, ystr& failure)
{
    if (pushKeptRunner(L))
        return true;
    // Protected: the function allocates, and a finalizer of the game's may raise there.
    if (takeStep("making the engine's protected work ready", failure, [&] {
            if (lua_cpcall(L, keepRunner, nullptr) != 0) {
                failure = LuaInterface::getErrorMessage(L);
                lua_pop(L, 1);
                return false;
            }
            return pushKeptRunner(L);
        }))
        return true;
    failure = "the engine's protected work could not be made ready";
    return false;
}

} // namespace

const char* const kWorkDidNotRun = "the engine's protected work did not run";

bool runProtectedWork(lua_State* L, int arguments, int results, ProtectedWork& work, ystr& failure)
{
    const int base = lua_gettop(L) - arguments;
    if (!lua_checkstack(L, 3 + (results > 0 ? results : 0))) {
        lua_settop(L, base);
        failure = "Lua stack overflow";
        return false;
    }
    // Only pushes that allocate nothing, out here.
    if (!pushRunner(L, failure)) {
        lua_settop(L, base);
        return false;
    }
    lua_insert(L, base + 1);
    // The frame the runner gets in this call: the one after the running function's (the state's base
    // frame, 0, when none runs). Nothing between here and the call runs game code.
    lua_Debug running;
    work.state = L;
    work.frame = (lua_getstack(L, 0, &running) ? running.i_ci : 0) + 1;
    ProtectedWork* const outer = nextWork;
    nextWork = &work;
    // The engine's own work, not a call of game code: no level is added.
    const int status = lua_pcall(L, arguments, results, 0);
    nextWork = outer;
    if (work.exception) {
        lua_settop(L, base);
        std::rethrow_exception(work.exception);
    }
    if (status != 0 || !work.ran) {
        failure = status != 0 ? LuaInterface::getErrorMessage(L) : ystr(kWorkDidNotRun);
        lua_settop(L, base);
        return false;
    }
    return true;
}

void logGameError(const char* step, const ystr& failure)
{
    yktypes::Log::write("scripting", ystr("Scripting Error: ") + failure + " (raised by game code while " + step +
                                         "; the engine took its step again)",
                        4);
}

namespace {

// The key, in the registry, of the table of kept statements' functions.
const char kKeptStatementsKey = 0;

} // namespace

int loadStatement(lua_State* L, const ystr& code, const ystr& chunkName, const KeptStatement* statement)
{
    if (!statement)
        return luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str());
    const KeptStatement& kept = *statement;
    if (!lua_checkstack(L, int(kept.arguments.size()) + 4)) {
        lua_pushliteral(L, "not enough stack");
        return LUA_ERRMEM;
    }
    pushRegistryTable(L, &kKeptStatementsKey);
    // Keyed by the chunk name, a NUL and the text.
    ystr key = chunkName;
    key.push_back('\0');
    key += kept.code;
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
        lua_remove(L, -2);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_setfenv(L, -2);
        return 0;
    }
    lua_pop(L, 1);
    const int status = luaL_loadbuffer(L, kept.code.data(), kept.code.size(), chunkName.c_str());
    if (status == 0) {
        lua_pushlstring(L, key.data(), key.size());
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    return status;
}

int pushArguments(lua_State* L, const KeptStatement* kept)
{
    if (!kept)
        return 0;
    for (const KeptStatement::Argument& argument : kept->arguments) {
        switch (argument.kind) {
        case KeptStatement::Argument::Number:
            lua_pushnumber(L, argument.number);
            break;
        case KeptStatement::Argument::String:
            lua_pushlstring(L, argument.text.data(), argument.text.size());
            break;
        case KeptStatement::Argument::Boolean:
            lua_pushboolean(L, argument.flag);
            break;
        }
    }
    return int(kept->arguments.size());
}

} // namespace detail

bool callKeptFunction(lua_State* L, int function, const yarray<int>& arguments, ystr& failure)
{
    const int top = lua_gettop(L);
    const int count = int(arguments.size());
    if (!lua_checkstack(L, count + 4)) {
        failure = "too many arguments";
        return false;
    }
    // Raw reads of the registry: nothing allocates, no game code runs before the function's.
    const int handler = pushTraceback(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, function);
    for (int reference : arguments)
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    const bool called = protectedCall(L, count, 0, handler) == 0;
    if (!called)
        failure = getErrorMessage(L);
    lua_settop(L, top);
    return called;
}

namespace {

// The source the look-ups' error texts name, with the positions they have always shown.
const char* const kPathFile = "LuaBinding.cpp";

// pushSymbol's walk. When a metamethod raises, nothing stays pushed, the text is in `failure` and the
// answer is -1.
int walkSymbol(lua_State* L, const ystr& path, ystr& failure)
{
    const yarray<ystr> parts = path.split(".");
    const int count = static_cast<int>(parts.size());
    if (!lua_checkstack(L, count + 4))
        throw yktypes::exception("lua symbol not found: '" + path + "', the path is too long", kPathFile,
                                 gameErrorLine(23));
    const int base = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (const ystr& part : parts) {
        if (!lua_istable(L, -1)) {
            lua_settop(L, base);
            throw yktypes::exception("lua symbol not found: '" + path + "', failed at '" + part + "'", kPathFile,
                                     gameErrorLine(30));
        }
        lua_pushvalue(L, -1);
        if (!getFieldProtected(L, part, failure)) {
            lua_settop(L, base);
            return -1;
        }
    }
    lua_remove(L, base + 1);
    return count;
}

// The path's value type on the global state, LUA_TNONE when a metamethod, or a finalizer, raised on the
// way (logged).
int symbolType(lua_State* L, const ystr& path)
{
    return lookUp(L, path, [&](lua_State* L) {
        ystr failure;
        if (walkSymbol(L, path, failure) < 0) {
            yktypes::Log::write("scripting warning", failure, 4);
            return int(LUA_TNONE);
        }
        return lua_type(L, -1);
    });
}

} // namespace

// ---- dotted global paths ----

int pushSymbol(lua_State* L, const ystr& path)
{
    ystr failure;
    const int count = walkSymbol(L, path, failure);
    if (count < 0)
        throw yktypes::exception(failure, kPathFile, gameErrorLine(305));
    return count;
}

bool symbolExists(const ystr& path)
{
    const int type = symbolType(luaState(), path);
    return type != LUA_TNONE && type != LUA_TNIL;
}

bool isFunction(const ystr& path)
{
    return symbolType(luaState(), path) == LUA_TFUNCTION;
}

bool isTable(lua_State* L, const ystr& path)
{
    return symbolType(L, path) == LUA_TTABLE;
}

ystr getGlobalString(const ystr& path)
{
    lua_State* L = luaState();
    int type = LUA_TNIL;
    ystr text;
    ystr failure;
    if (!runProtected(
            L, 0, 0,
            [&](lua_State* L) {
                pushSymbol(L, path);
                type = lua_type(L, -1);
                if (type == LUA_TSTRING || type == LUA_TNUMBER)
                    text = copyText(L, -1);
                return 0;
            },
            failure))
        throw yktypes::exception(failure, kPathFile, gameErrorLine(305));
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        throw yktypes::exception(
            "getGlobalString: unable to fetch global lua string object '" + path + "', object is not a string",
            kPathFile, gameErrorLine(337));
    return text;
}

ystr fetchGlobalString(const ystr& path)
{
    return getGlobalString(path);
}

} // namespace LuaInterface

} // namespace vorn
