#pragma once
// UTF-8 stepping shared by the string type and the text layout. A character is one encoded sequence
// whose length comes from its first byte alone; a sequence cut short by the end of the text takes the
// bytes that are there, the missing bits being zero. Every step moves at least one byte.

#include <cstddef>

namespace yktypes::utf8 {

// Sequence length from the first byte alone; stray continuation bytes count as 4-byte leads.
inline std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    return 4;
}

// Decodes the character at p, with `remaining` (at least 1) bytes left; its byte length goes to `length`.
inline unsigned int decode(const unsigned char* p, std::size_t remaining, std::size_t& length)
{
    const unsigned int lead = p[0];
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    const std::size_t full = sequenceLength(static_cast<unsigned char>(lead));
    unsigned int code = lead & (full == 2 ? 0x1Fu : full == 3 ? 0x0Fu : 0x07u);
    const std::size_t available = remaining < full ? remaining : full;
    for (std::size_t i = 1; i < full; ++i)
        code = (code << 6) | (i < available ? (p[i] & 0x3Fu) : 0u);
    length = available;
    return code;
}

} // namespace yktypes::utf8
