/*
 * Makes and closes Lua states whose allocator data is a level counter, and reads that counter
 * through the allocator, so a state with another allocator is at level 0.
 */
#include "tarvolua/state.h"

#include <cstdio>
#include <cstdlib>

namespace tarvolua {

namespace {

int panic(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
    return 0;
}

} // namespace

namespace detail {

void* allocate(void*, void* block, size_t, size_t size)
{
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

} // namespace detail

lua_State* newState()
{
    auto* levels = new detail::Levels;
    lua_State* L = lua_newstate(&detail::allocate, levels);
    if (!L) {
        delete levels;
        return nullptr;
    }
    lua_atpanic(L, &panic);
    return L;
}

void closeState(lua_State* L)
{
    // Read while the state still exists, but deleted only after lua_close, whose finalizers may
    // call registered functions that change the counter.
    detail::Levels* levels = detail::levelsOf(L);
    lua_close(L);
    delete levels;
}

int level(lua_State* L)
{
    const detail::Levels* levels = L ? detail::levelsOf(L) : nullptr;
    return levels ? levels->level : 0;
}

} // namespace tarvolua
