#pragma once
// UTF-8 stepping for the layout, the same as the string type's.

#include <yktypes/utf8.h>

#include <cstddef>

namespace merok::utf8 {

using yktypes::utf8::decode;
using yktypes::utf8::sequenceLength;

// The number of characters in `count` bytes.
inline int countCharacters(const char* text, size_t count)
{
    int characters = 0;
    for (size_t i = 0; i < count; i += sequenceLength(static_cast<unsigned char>(text[i])))
        ++characters;
    return characters;
}

} // namespace merok::utf8
