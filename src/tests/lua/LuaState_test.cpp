// The game's Lua is Lua 5.1 as a bare state has it. The same chunk, loaded under the same name into the
// engine's state (initLua's) and into a state made by luaL_newstate and luaL_openlibs, and called as the
// engine calls game code, reads the same in both: how deep pcall, xpcall and coroutine.resume nest, the
// argument errors of Lua's own functions, the events of a hook, a traceback. And a game that keeps a
// finalizer alive, under a hook of its own or with a generator that calls the engine, keeps the heap
// that Lua's collector keeps in the bare state.

#include <cstdlib>
#include <ostream>
#include <string>

#include <lauxlib.h>
#include <lualib.h>
#include <vorn/testing/luatesting.h>

using namespace vorn;

namespace {
namespace luastatetest {

using vorn::testing::LuaTest;

// A state with Lua's libraries and nothing of the engine's.
class PlainState {
public:
    PlainState() : L(luaL_newstate())
    {
        if (L)
            luaL_openlibs(L);
    }
    ~PlainState()
    {
        if (L)
            lua_close(L);
    }
    PlainState(const PlainState&) = delete;
    PlainState& operator=(const PlainState&) = delete;

    lua_State* const L;
};

// Calls the function below its `arguments` on top of the stack as the engine calls game code
// (protectedCall) on the engine's state, by lua_pcall on a bare one. The text of its one result, or
// "error: " and the error's text.
std::string callGameCode(lua_State* L, bool engine, int arguments)
{
    const int status = engine ? LuaInterface::protectedCall(L, arguments, 1, 0) : lua_pcall(L, arguments, 1, 0);
    const char* text = lua_tostring(L, -1);
    std::string outcome = std::string(status != 0 ? "error: " : "") + (text ? text : luaL_typename(L, -1));
    lua_pop(L, 1);
    return outcome;
}

// Runs `code` as the chunk "game.lua" (positions read "game.lua:<line>:"), as callGameCode calls it.
std::string runChunk(lua_State* L, bool engine, const std::string& code)
{
    if (luaL_loadbuffer(L, code.data(), code.size(), "@game.lua") != 0) {
        std::string error = std::string("error: ") + lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    return callGameCode(L, engine, 0);
}

// A chunk that returns one text, and what that text must hold besides reading the same in both states.
struct PlainCase {
    const char* name;
    std::string code;
    const char* holds;
};

void PrintTo(const PlainCase& plainCase, std::ostream* out)
{
    *out << plainCase.name;
}

class SameAsPlainLuaTest : public LuaTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(SameAsPlainLuaTest, ReadsTheSameAsInABareState)
{
    PlainState plain;
    ASSERT_NE(plain.L, nullptr);
    const std::string engines = runChunk(L, true, GetParam().code);
    EXPECT_EQ(engines, runChunk(plain.L, false, GetParam().code));
    EXPECT_NE(engines.find(GetParam().holds), std::string::npos) << engines;
}

// A chunk that recurses through `call` (which calls dive) until an error stops it, and returns the depth
// it reached and that error.
std::string recursion(const std::string& call)
{
    return "local depth, stopped = 0\n"
           "local function dive()\n"
           "  depth = depth + 1\n"
           "  local ok, e = " +
           call +
           "\n"
           "  if not ok then stopped = stopped or e end\n"
           "end\n"
           "dive()\n"
           "return depth .. ': ' .. tostring(stopped)";
}

// A chunk whose line 2 is `call`.
std::string onLine2(const std::string& call)
{
    return "local before = 1\n" + call;
}

INSTANTIATE_TEST_SUITE_P(
    Lua51, SameAsPlainLuaTest,
    ::testing::Values(
        // Each level of a recursion through Lua's protected calls is one C call: the engine adds none.
        PlainCase{"PcallNesting", recursion("pcall(dive)"), "stack overflow"},
        PlainCase{"XpcallNesting", recursion("xpcall(dive, function(m) return m end)"), "stack overflow"},
        PlainCase{"ResumeNesting", recursion("coroutine.resume(coroutine.create(dive))"), "stack overflow"},
        // An argument error names the function as the game called it, at the line of the call.
        PlainCase{"PcallArgument", onLine2("pcall()"), "game.lua:2: bad argument #1 to 'pcall'"},
        PlainCase{"XpcallArgument", onLine2("xpcall()"), "game.lua:2: bad argument #2 to 'xpcall'"},
        PlainCase{"ResumeArgument", onLine2("coroutine.resume()"), "game.lua:2: bad argument #1 to 'resume'"},
        PlainCase{"CollectgarbageArgument", onLine2("collectgarbage('bogus')"),
                  "game.lua:2: bad argument #1 to 'collectgarbage'"},
        PlainCase{"NewproxyArgument", onLine2("newproxy(1)"), "game.lua:2: bad argument #1 to 'newproxy'"},
        PlainCase{"GetmetatableArgument", onLine2("getmetatable()"), "game.lua:2: bad argument #1 to 'getmetatable'"},
        PlainCase{"SetmetatableArgument", onLine2("debug.setmetatable(1)"),
                  "game.lua:2: bad argument #2 to 'setmetatable'"},
        PlainCase{"SethookArgument", onLine2("debug.sethook(1)"), "game.lua:2: bad argument #2 to 'sethook'"},
        // A call hook sees each pcall, and what it calls, once.
        PlainCase{"CallHookOverPcalls",
                  "local events = 0\n"
                  "debug.sethook(function() events = events + 1 end, 'c')\n"
                  "for i = 1, 10 do pcall(tostring, i) end\n"
                  "debug.sethook()\n"
                  "return tostring(events)",
                  ""},
        // A traceback goes from pcall straight to the code that called it.
        PlainCase{"TracebackInPcall",
                  "local ok, trace = pcall(function()\n"
                  "  return debug.traceback('here')\n"
                  "end)\n"
                  "return trace",
                  "\n\t[C]: in function 'pcall'\n\tgame.lua:1: in main chunk"}),
    [](const ::testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

// What a game keeps besides a finalizer, and the engine's function its loop calls, directly or not.
struct HeapCase {
    const char* name;
    const char* setup;
    const char* call;
};

void PrintTo(const HeapCase& heapCase, std::ostream* out)
{
    *out << heapCase.name;
}

class HeapAsPlainLuaTest : public LuaTest, public ::testing::WithParamInterface<HeapCase> {};

// 150 frames, each one call of game code that makes 1 MB of garbage around calls of the engine's
// string.trim (on the bare state, a Lua function of the same work): the heap's peak over its size at
// the start stays within a few megabytes of the bare state's. (The engine's state starts larger, by its
// namespaces, and Lua's pause lets the heap grow in proportion.)
TEST_P(HeapAsPlainLuaTest, KeepsTheHeapOfABareState)
{
    const HeapCase& heapCase = GetParam();
    PlainState plain;
    ASSERT_NE(plain.L, nullptr);
    ASSERT_EQ(runChunk(plain.L, false, "string.trim = function(s) return (string.gsub(s, '^%s*(.-)%s*$', '%1')) end"),
              "nil");
    // Each piece of garbage is a new text (Lua keeps one string for equal texts, so making the same text
    // again allocates nothing), made cheaply by concatenation.
    const std::string setup = std::string("finalized = newproxy(true)\n"
                                          "getmetatable(finalized).__gc = function() end\n") +
                              heapCase.setup +
                              "\n"
                              "local piece = string.rep('g', 65536)\n"
                              "made = 0\n"
                              "function frame()\n"
                              "  for i = 1, 16 do\n"
                              "    " +
                              heapCase.call +
                              "\n"
                              "    made = made + 1\n"
                              "    local garbage = made .. piece\n"
                              "    peak = math.max(peak, collectgarbage('count'))\n"
                              "  end\n"
                              "end\n"
                              "collectgarbage('collect')\n"
                              "base = collectgarbage('count')\n"
                              "peak = base";
    // The megabytes the heap grew by at most.
    const auto growth = [&setup](lua_State* state, bool engine) {
        EXPECT_EQ(runChunk(state, engine, setup), "nil");
        for (int frame = 0; frame < 150; ++frame) {
            lua_getglobal(state, "frame");
            const std::string outcome = callGameCode(state, engine, 0);
            if (outcome != "nil") {
                ADD_FAILURE() << "frame " << frame << ": " << outcome;
                break;
            }
        }
        const std::string kilobytes = runChunk(state, engine, "return tostring(peak - base)");
        char* end = nullptr;
        const double value = std::strtod(kilobytes.c_str(), &end);
        EXPECT_TRUE(!kilobytes.empty() && *end == '\0') << kilobytes;
        return value / 1024.0;
    };
    const double plainMegabytes = growth(plain.L, false);
    EXPECT_LT(growth(L, true), plainMegabytes + 4.0) << "the bare state's: " << plainMegabytes << " MB";
}

INSTANTIATE_TEST_SUITE_P(
    Lua51, HeapAsPlainLuaTest,
    ::testing::Values(HeapCase{"NoHook", "", "string.trim(' x ')"},
                      HeapCase{"CallHook", "debug.sethook(function() end, 'c')", "string.trim(' x ')"},
                      HeapCase{"ReturnHook", "debug.sethook(function() end, 'r')", "string.trim(' x ')"},
                      HeapCase{"CountHook", "debug.sethook(function() end, '', 1e8)", "string.trim(' x ')"},
                      HeapCase{"Generator",
                               "generator = coroutine.wrap(function()\n"
                               "  while true do string.trim(' x ') coroutine.yield() end\n"
                               "end)",
                               "generator()"}),
    [](const ::testing::TestParamInfo<HeapCase>& info) { return std::string(info.param.name); });

} // namespace luastatetest
} // namespace
