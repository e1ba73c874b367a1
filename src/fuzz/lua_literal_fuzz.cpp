// Any bytes written as a Lua string literal read back as exactly those bytes, and no text can end the
// literal early; the script error's display text copes with any Lua text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <lualib.h>
#include <vorn/lua/LuaInterface.h>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* L = luaL_newstate();
    const ystr text(reinterpret_cast<const char*>(data), size);

    const ystr code = "return " + LuaInterface::stringLiteral(text) + ", 1";
    if (luaL_loadbuffer(L, code.data(), code.size(), "literal") != 0)
        std::abort();
    if (lua_pcall(L, 0, 2, 0) != 0 || !lua_isstring(L, -2) || lua_tonumber(L, -1) != 1)
        std::abort();
    size_t length = 0;
    const char* back = lua_tolstring(L, -2, &length);
    if (length != size || std::memcmp(back, data, size) != 0)
        std::abort();
    lua_settop(L, 0);

    const _LuaError error(text, LuaInterface::makeChunkName("", text), __FILE__, __LINE__);
    const ystr shown = error.getMessage();
    if (shown.find_first_of("[]") != ystr::npos)
        std::abort();
    return 0;
}
