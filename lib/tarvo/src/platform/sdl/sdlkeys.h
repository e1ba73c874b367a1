// Translation of SDL keyboard and text input into the engine's key and character codes.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace tarvo {
namespace sdl {

// Windows virtual-key code of a key, or 0 when the key has none. The keycode decides where it
// names a character of the current layout (letters, digits, punctuation); the scancode decides for
// keys SDL does not name, by their place on a US keyboard. Shift, Ctrl and Alt map to the generic
// codes 16, 17 and 18, like the key messages of Windows; with Num Lock off the keypad digits are
// the navigation keys they are printed with.
int virtualKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers);

// Hands `out` the code points of NUL-terminated UTF-8 text, one per character, above the basic plane
// as well. A malformed or overlong sequence, a surrogate code point and a value above U+10FFFF each
// give U+FFFD.
template <class Sink>
void codePoints(const char* text, Sink&& out);

namespace detail {
// Decodes one character at `p` (not at the NUL) and returns the byte after it.
const unsigned char* decodeUtf8(const unsigned char* p, std::uint32_t& codePoint);
}  // namespace detail

template <class Sink>
void codePoints(const char* text, Sink&& out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (p && *p) {
        std::uint32_t c = 0;
        p = detail::decodeUtf8(p, c);
        out(static_cast<unsigned>(c));
    }
}

}  // namespace sdl
}  // namespace tarvo
