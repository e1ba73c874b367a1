// Script object references against plain Lua tables: a loop asking object.exists of references into
// a dataset of 2,000 objects, and the same loop reading a field of plain tables; reading the property x
// through references a million times, and the same reads of plain tables' fields; setting the property x
// of 1,000 objects through their references, as an OnUpdate moving them does every frame, and the same
// stores into a field of 1,000 plain tables.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <lualib.h>
#include <tarvoui/dataset.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <vorn/lua/LuaInterface.h>
#include <yktypes/testing/silencedstdout.h>

using namespace vorn;

namespace {
namespace objectrefbench {

constexpr int kObjects = 2000;

// The object library brought up for the benchmark's objects and taken down after them, as the engine
// does: a benchmark that ran the engine before leaves it taken down, and datasets made then reach no
// registry.
struct ObjectLibrary {
    ObjectLibrary()
    {
        yktypes::testing::SilencedStdout quiet; // the log writes its lines there
        tarvoui::init();
    }
    ~ObjectLibrary()
    {
        yktypes::testing::SilencedStdout quiet;
        tarvoui::destroy();
    }
    ObjectLibrary(const ObjectLibrary&) = delete;
    ObjectLibrary& operator=(const ObjectLibrary&) = delete;
};

class RefState {
public:
    RefState() : dataset("", "bench")
    {
        luaState() = luaL_newstate();
        luaL_openlibs(luaState());
        LuaInterface::registerObjectFunctions();
        for (int i = 0; i < kObjects; ++i) {
            objects.push_back(new tarvoui::Object(ystr::format("o%d", i), vtypes::Rectangle(0, 0, 1, 1)));
            dataset.registerObjects(objects.back());
        }
    }
    ~RefState()
    {
        for (tarvoui::Object* object : objects)
            dataset.destroyObjects(object);
        lua_close(luaState());
        luaState() = nullptr;
    }
    RefState(const RefState&) = delete;
    RefState& operator=(const RefState&) = delete;

    ObjectLibrary library;
    tarvoui::Dataset dataset;
    std::vector<tarvoui::Object*> objects;
};

void run(benchmark::State& state, const char* code)
{
    try {
        LuaInterface::execute(luaState(), code, "", "");
    } catch (const _LuaError& e) {
        state.SkipWithError(e.getMessage().c_str());
    }
}

// Calls probe(n) once an iteration, n growing by a half each time.
void runProbeWithNumbers(benchmark::State& state)
{
    double n = 0;
    for (auto _ : state) {
        lua_getglobal(luaState(), "probe");
        lua_pushnumber(luaState(), n += 0.5);
        if (lua_pcall(luaState(), 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(luaState(), -1));
            break;
        }
    }
}

constexpr const char* kMakeRefs =
    "refs = {} for i = 1, 2000 do refs[i] = object.getObject('bench.o' .. (i - 1)) end ";

void ObjectRefLookup_ours(benchmark::State& state)
{
    RefState refs;
    run(state, (std::string(kMakeRefs) +
                "function probe() local n = 0 for i = 1, 2000 do if object.exists(refs[i]) then n = n + 1 end end "
                "return n end")
                   .c_str());
    for (auto _ : state)
        run(state, "probe()");
    state.counters["limit"] = 25;
}

void ObjectRefLookup_ref(benchmark::State& state)
{
    RefState refs;
    run(state, "plain = {} for i = 1, 2000 do plain[i] = {x = i} end "
               "function probe() local n = 0 for i = 1, 2000 do if plain[i].x then n = n + 1 end end return n end");
    for (auto _ : state)
        run(state, "probe()");
}

void ObjectRefField_ours(benchmark::State& state)
{
    RefState refs;
    run(state, (std::string(kMakeRefs) +
                "function probe() local s = 0 for n = 1, 1000000 do s = s + refs[n % 2000 + 1].x end return s end")
                   .c_str());
    for (auto _ : state)
        run(state, "probe()");
    state.counters["limit"] = 13.5;
}

void ObjectRefField_ref(benchmark::State& state)
{
    RefState refs;
    run(state, "plain = {} for i = 1, 2000 do plain[i] = {x = i} end "
               "function probe() local s = 0 for n = 1, 1000000 do s = s + plain[n % 2000 + 1].x end return s end");
    for (auto _ : state)
        run(state, "probe()");
}

void ScriptPropertySet_ours(benchmark::State& state)
{
    RefState refs;
    run(state, (std::string(kMakeRefs) +
                "function probe(n) for i = 1, 1000 do refs[i].x = n + i end end")
                   .c_str());
    runProbeWithNumbers(state);
    state.counters["limit"] = 6.5;
}

void ScriptPropertySet_ref(benchmark::State& state)
{
    RefState refs;
    run(state, "plain = {} for i = 1, 1000 do plain[i] = {x = i} end "
               "function probe(n) for i = 1, 1000 do plain[i].x = n + i end end");
    runProbeWithNumbers(state);
}

BENCHMARK(ScriptPropertySet_ours)->Name("ScriptPropertySet/1000/ours");
BENCHMARK(ScriptPropertySet_ref)->Name("ScriptPropertySet/1000/ref");
BENCHMARK(ObjectRefField_ours)->Name("ObjectRefField/2000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ObjectRefField_ref)->Name("ObjectRefField/2000/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(ObjectRefLookup_ours)->Name("ObjectRefLookup/2000/ours");
BENCHMARK(ObjectRefLookup_ref)->Name("ObjectRefLookup/2000/ref");

}  // namespace objectrefbench
}  // namespace
