/*
 * Checks, with tables of input and expected output, how SDL keyboard input is translated for the
 * rest of the library. Key presses become Windows virtual-key codes, and typed UTF-8 text becomes
 * a series of Unicode code points. The two conversions are independent, and neither test opens a
 * window or needs an event queue.
 */
#include "platform/sdl/sdlkeys.h"

#include <gtest/gtest.h>

#include <vector>

using tarvo::sdl::virtualKey;

TEST(SdlKeys, MapsKeysToWindowsVirtualKeyCodes) {
    // The keycode says what the layout puts on a key, the scancode where the key sits, and mod
    // carries the lock state that the number pad depends on. An expected 0 means the key has no
    // code.
    struct Case { SDL_Keycode key; SDL_Scancode scancode; Uint16 mod; int expected; };
    // Letters and digits expect their ASCII capitals and digits. F1 to F24 must run on without a
    // gap from 112 to 135, although SDL's own codes jump between F12 and F13. Left and right
    // modifiers share one code. With Num Lock on, pad digits expect 0x60 to 0x69, and without it
    // the navigation key printed on them. The last row has a scancode past SDL's range, which must
    // give 0 as well.
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 0, 65},
        {SDLK_z, SDL_SCANCODE_Z, 0, 90},
        {SDLK_z, SDL_SCANCODE_Y, 0, 90},  // a German layout: the key names the letter, not its place
        {SDLK_0, SDL_SCANCODE_0, 0, 48},
        {SDLK_9, SDL_SCANCODE_9, 0, 57},
        {SDLK_F1, SDL_SCANCODE_F1, 0, 112},
        {SDLK_F12, SDL_SCANCODE_F12, 0, 123},
        {SDLK_F13, SDL_SCANCODE_F13, 0, 124},
        {SDLK_F24, SDL_SCANCODE_F24, 0, 135},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0, 16},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0, 16},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0, 17},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0, 17},
        {SDLK_LALT, SDL_SCANCODE_LALT, 0, 18},
        {SDLK_RALT, SDL_SCANCODE_RALT, 0, 18},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 37},
        {SDLK_UP, SDL_SCANCODE_UP, 0, 38},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 39},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 40},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 0x0D},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 0x0D},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0x1B},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 0x08},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0, 0x09},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 0, 0x20},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 0x2E},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, 0x21},
        {SDLK_HOME, SDL_SCANCODE_HOME, 0, 0x24},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, 0, 0x5B},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, 0x60},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NUM, 0x69},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 0x6E},
        {SDLK_KP_1, SDL_SCANCODE_KP_1, 0, 0x23},       // Num Lock off: End
        {SDLK_KP_5, SDL_SCANCODE_KP_5, 0, 0x0C},       // Clear
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, 0x2E},
        {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, 0x6A},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, 0x6B},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0, 0x6D},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, 0x6F},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, 0xBA},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0, 0xBB},
        {SDLK_COMMA, SDL_SCANCODE_COMMA, 0, 0xBC},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 0, 0xBD},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0, 0xBE},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, 0, 0xBF},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, 0xC0},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0, 0xDB},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0, 0xDC},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0, 0xDD},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0, 0xDE},
        {SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 0, 0xE2},
        {0xFC /* ü */, SDL_SCANCODE_LEFTBRACKET, 0, 0xDB},  // a layout's own letter: its place decides
        {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, 0x14},
        {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 0, 0x90},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, 0},
        {SDLK_UNKNOWN, static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5), 0, 0},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row, each with
    // its scancode name and keycode.
    for (const Case& c : cases)
        EXPECT_EQ(virtualKey(c.key, c.scancode, c.mod), c.expected) << SDL_GetScancodeName(c.scancode) << " " << c.key;
}

TEST(SdlKeys, TypedTextBecomesOneCodePointPerCharacter) {
    struct Case { const char* text; std::vector<unsigned> codes; };
    // In the third row C3 A9 gives 3 * 64 + 0x29 = 0xE9, and the three bytes after it give 0x20AC.
    // Malformed input yields U+FFFD and decoding goes on: a broken sequence must not swallow the
    // valid character behind it, as the last row shows. Literals such as "\xE2" "A" are split
    // because a hex escape would otherwise take the A as another digit.
    const Case cases[] = {
        {"", {}},
        {"A", {0x41}},
        {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},                 // above the basic plane: still one character
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"\xC0\xAF" "x", {0xFFFD, 0xFFFD, 0x78}},         // overlong lead and a stray continuation
        {"\xE0\x80\xAF", {0xFFFD}},                       // overlong three-byte form
        {"\xED\xA0\x80", {0xFFFD}},                       // an encoded surrogate
        {"\xF4\x90\x80\x80", {0xFFFD}},                 // above U+10FFFF
        {"\xE2\x82", {0xFFFD}},                           // cut short by the end
        {"\xE2" "A", {0xFFFD, 0x41}},
    };
    for (const Case& c : cases) {
        // Fresh for each row, since the callback appends one entry per decoded character;
        // comparing whole vectors checks count and order as well as values.
        std::vector<unsigned> codes;
        tarvo::sdl::codePoints(c.text, [&](unsigned code) { codes.push_back(code); });
        EXPECT_EQ(codes, c.codes) << c.text;
    }
}
