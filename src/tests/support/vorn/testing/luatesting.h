#pragma once
// Test helpers for the scripting core: the shared test game as the resource folder, an interpreter
// started on it, a check that the Lua stack is balanced, and protected calls into the Lua API.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tarvo/messagebox.h>
#include <vorn/core/Config.h>
#include <vorn/engine/EngineState.h>
#include <vorn/lua/LuaInterface.h>

namespace vorn::testing {

inline std::string fixturePath(const std::string& name)
{
    return std::string(VORN_FIXTURES) + "/" + name;
}

// Makes a folder the working (resource) folder while it lives.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path)
    {
        char buffer[PATH_MAX];
        if (getcwd(buffer, sizeof(buffer)))
            previous = buffer;
        EXPECT_EQ(chdir(path.c_str()), 0) << path;
    }
    ~WorkingFolder()
    {
        if (!previous.empty() && chdir(previous.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << previous;
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::string previous;
};

// A fixture game as the resource folder.
class GameFolder : public WorkingFolder {
public:
    explicit GameFolder(const std::string& name = "game") : WorkingFolder(fixturePath(name)) {}
};

// Expects the stack top of L to be where it was when the check was made.
class StackBalance {
public:
    explicit StackBalance(lua_State* L) : L(L), top(lua_gettop(L)) {}
    ~StackBalance() { EXPECT_EQ(lua_gettop(L), top) << "the Lua stack is not balanced"; }
    StackBalance(const StackBalance&) = delete;
    StackBalance& operator=(const StackBalance&) = delete;

private:
    lua_State* L;
    int top;
};

// The live references in the Lua registry: integer keys whose values are not links of luaL_ref's
// free list. A test compares the count before and after to find references left behind.
inline int registryReferences(lua_State* L)
{
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) != LUA_TNUMBER)
            ++count;
        lua_pop(L, 1);
    }
    return count;
}

// Runs `body` in Lua's protected mode, so that the Lua errors it raises are caught. Returns the error
// text, or "" when it ran through.
inline std::string protectedCall(lua_State* L, const std::function<void(lua_State*)>& body)
{
    auto trampoline = [](lua_State* state) -> int {
        auto* function = static_cast<const std::function<void(lua_State*)>*>(lua_touserdata(state, 1));
        lua_pop(state, 1);
        (*function)(state);
        return 0;
    };
    const int top = lua_gettop(L);
    const int status = lua_cpcall(L, trampoline, const_cast<std::function<void(lua_State*)>*>(&body));
    std::string text;
    if (status != 0) {
        text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no text)";
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), top);
    return text;
}

// The values `code` returns, as text, run on the global state.
inline std::vector<std::string> scriptResults(const std::string& code)
{
    yarray<ystr> values;
    LuaInterface::executeWithResults(code, "", values, "");
    return std::vector<std::string>(values.begin(), values.end());
}

// The one value `code` returns, as text.
inline std::string scriptResult(const std::string& code)
{
    std::vector<std::string> values = scriptResults(code);
    return values.empty() ? "(nothing)" : values.front();
}

// `code` run as the body of a script function: the text of its first result, or, when it fails, its
// error message without the position of the failing line ("chunk:line: ").
inline std::string scriptOutcome(const std::string& code)
{
    const std::string text = scriptResult("local ok, e = pcall(function() " + code + "\nend) return e");
    for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        size_t end = colon + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end > colon + 1 && text.compare(end, 2, ": ") == 0)
            return text.substr(end + 2);
    }
    return text;
}

// An interpreter started on the shared test game by initLua, closed after the test. Every message box
// fails the test.
class LuaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        destroyEngineState();
        previousPresenter = tarvo::setMessageBoxPresenter([](const tarvo::MessageBoxRequest& request) {
            ADD_FAILURE() << "unexpected message box: " << request.title << ": " << request.text;
            return int(tarvo::MessageBoxButton::OK);
        });
        initLua();
        L = luaState();
    }
    void TearDown() override
    {
        // Closes the interpreter with the rest of the state.
        destroyEngineState();
        tarvo::setMessageBoxPresenter(previousPresenter);
    }

    std::vector<std::string> results(const std::string& code) { return scriptResults(code); }
    std::string result(const std::string& code) { return scriptResult(code); }
    std::string outcome(const std::string& code) { return scriptOutcome(code); }

    GameFolder game;
    lua_State* L = nullptr;
    tarvo::MessageBoxPresenter previousPresenter;
};

// A Lua chunk and the text (valueToString) of the value it returns, or, for a chunk that fails, of
// its error message after the position prefix: one row of a script table test.
struct ScriptCase {
    const char* code;
    const char* expected;
};

// The fixture of script table tests; a test file instantiates it with its rows, and the binary's one
// test (scripttable.cpp beside this header) checks each.
class ScriptTest : public LuaTest, public ::testing::WithParamInterface<ScriptCase> {};

// Answers every box with OK after writing its title and text to standard error, where a death test
// reads them.
inline void answerBoxesOnStderr()
{
    tarvo::setMessageBoxPresenter([](const tarvo::MessageBoxRequest& request) {
        std::fprintf(stderr, "box title=<%s> icon=%d text=<%s>\n", request.title.c_str(),
                     static_cast<int>(request.icon), request.text.c_str());
        std::fflush(stderr);
        return int(tarvo::MessageBoxButton::OK);
    });
}

// Sends standard output (where the log prints its lines) to standard error, where a death test reads
// them after the boxes.
inline void logOnStderr()
{
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

} // namespace vorn::testing
