// Configuration text from the game's files or the player's copy: any bytes either parse into a map or
// raise the parser's exception. A parsed map holds no line break in a key or a value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <vorn/core/Config.h>
#include <yktypes/exceptions.h>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ystr text(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const CfgMap map = parseCfgText(text);
        for (const auto& [key, value] : map)
            if (key.find_first_of("\r\n") != ystr::npos || value.find_first_of("\r\n") != ystr::npos)
                std::abort();
    } catch (const yktypes::exception&) {
    }
    return 0;
}
