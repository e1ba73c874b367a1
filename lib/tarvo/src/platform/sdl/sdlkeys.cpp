/*
 * Translates SDL key events to Windows virtual-key codes and decodes UTF-8 text. `virtualKey` asks
 * three sources in turn: the keypad by the key's place and Num Lock, then the character the key
 * has in the current layout, then a table by scancode for everything else. A result of 0 means
 * that there is no code. `detail::decodeUtf8` is independent of this and works on NUL-terminated
 * bytes, one code point a call.
 */
#include "platform/sdl/sdlkeys.h"

#include <array>

namespace tarvo {
namespace sdl {
namespace {

// Windows virtual-key codes by SDL scancode: the key at that place of a US keyboard.
struct ScancodeTable {
    // Starts as all zeros, so a scancode that the constructor does not set has no code.
    std::array<unsigned char, SDL_NUM_SCANCODES> codes{};

    ScancodeTable() {
        // SDL numbers the letter keys in alphabetical order and the Windows codes are the ASCII
        // capitals, so SDL_SCANCODE_C, at A + 2, gets 'C'.
        for (int i = 0; i < 26; ++i) codes[SDL_SCANCODE_A + i] = static_cast<unsigned char>('A' + i);
        for (int i = 0; i < 9; ++i) codes[SDL_SCANCODE_1 + i] = static_cast<unsigned char>('1' + i);
        // Set apart from the loop because SDL places 0 after 9, while ASCII has it before 1. The
        // keypad's 0 below is apart for the same reason.
        codes[SDL_SCANCODE_0] = '0';
        for (int i = 0; i < 12; ++i) codes[SDL_SCANCODE_F1 + i] = static_cast<unsigned char>(0x70 + i);
        // F13 needs its own loop, as its scancode does not follow F12's, though the Windows codes
        // run on from 0x7B to 0x7C.
        for (int i = 0; i < 12; ++i) codes[SDL_SCANCODE_F13 + i] = static_cast<unsigned char>(0x7C + i);
        for (int i = 0; i < 9; ++i) codes[SDL_SCANCODE_KP_1 + i] = static_cast<unsigned char>(0x61 + i);
        codes[SDL_SCANCODE_KP_0] = 0x60;

        // Several keys may share a code: the left and right Ctrl, Shift and Alt keys give the same
        // one, so the side cannot be told from the result, while the two GUI keys stay distinct.
        // Return and the keypad's Enter both give 0x0D.
        const std::pair<SDL_Scancode, unsigned char> keys[] = {
            {SDL_SCANCODE_RETURN, 0x0D},        {SDL_SCANCODE_ESCAPE, 0x1B},
            {SDL_SCANCODE_BACKSPACE, 0x08},     {SDL_SCANCODE_TAB, 0x09},
            {SDL_SCANCODE_SPACE, 0x20},         {SDL_SCANCODE_MINUS, 0xBD},
            {SDL_SCANCODE_EQUALS, 0xBB},        {SDL_SCANCODE_LEFTBRACKET, 0xDB},
            {SDL_SCANCODE_RIGHTBRACKET, 0xDD},  {SDL_SCANCODE_BACKSLASH, 0xDC},
            {SDL_SCANCODE_NONUSHASH, 0xDC},     {SDL_SCANCODE_SEMICOLON, 0xBA},
            {SDL_SCANCODE_APOSTROPHE, 0xDE},    {SDL_SCANCODE_GRAVE, 0xC0},
            {SDL_SCANCODE_COMMA, 0xBC},         {SDL_SCANCODE_PERIOD, 0xBE},
            {SDL_SCANCODE_SLASH, 0xBF},         {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
            {SDL_SCANCODE_CAPSLOCK, 0x14},      {SDL_SCANCODE_PRINTSCREEN, 0x2C},
            {SDL_SCANCODE_SCROLLLOCK, 0x91},    {SDL_SCANCODE_PAUSE, 0x13},
            {SDL_SCANCODE_INSERT, 0x2D},        {SDL_SCANCODE_HOME, 0x24},
            {SDL_SCANCODE_PAGEUP, 0x21},        {SDL_SCANCODE_DELETE, 0x2E},
            {SDL_SCANCODE_END, 0x23},           {SDL_SCANCODE_PAGEDOWN, 0x22},
            {SDL_SCANCODE_RIGHT, 0x27},         {SDL_SCANCODE_LEFT, 0x25},
            {SDL_SCANCODE_DOWN, 0x28},          {SDL_SCANCODE_UP, 0x26},
            {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},  {SDL_SCANCODE_KP_DIVIDE, 0x6F},
            {SDL_SCANCODE_KP_MULTIPLY, 0x6A},   {SDL_SCANCODE_KP_MINUS, 0x6D},
            {SDL_SCANCODE_KP_PLUS, 0x6B},       {SDL_SCANCODE_KP_ENTER, 0x0D},
            {SDL_SCANCODE_KP_PERIOD, 0x6E},     {SDL_SCANCODE_KP_COMMA, 0x6C},
            {SDL_SCANCODE_KP_EQUALS, 0xBB},     {SDL_SCANCODE_APPLICATION, 0x5D},
            {SDL_SCANCODE_MENU, 0x5D},          {SDL_SCANCODE_HELP, 0x2F},
            {SDL_SCANCODE_SELECT, 0x29},        {SDL_SCANCODE_EXECUTE, 0x2B},
            {SDL_SCANCODE_CLEAR, 0x0C},         {SDL_SCANCODE_RETURN2, 0x0D},
            {SDL_SCANCODE_SEPARATOR, 0x6C},     {SDL_SCANCODE_PRIOR, 0x21},
            {SDL_SCANCODE_SLEEP, 0x5F},         {SDL_SCANCODE_MUTE, 0xAD},
            {SDL_SCANCODE_VOLUMEUP, 0xAF},      {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
            {SDL_SCANCODE_AUDIONEXT, 0xB0},     {SDL_SCANCODE_AUDIOPREV, 0xB1},
            {SDL_SCANCODE_AUDIOSTOP, 0xB2},     {SDL_SCANCODE_AUDIOPLAY, 0xB3},
            {SDL_SCANCODE_MAIL, 0xB4},          {SDL_SCANCODE_MEDIASELECT, 0xB5},
            {SDL_SCANCODE_COMPUTER, 0xB6},      {SDL_SCANCODE_CALCULATOR, 0xB7},
            {SDL_SCANCODE_AC_SEARCH, 0xAA},     {SDL_SCANCODE_AC_HOME, 0xAC},
            {SDL_SCANCODE_AC_BACK, 0xA6},       {SDL_SCANCODE_AC_FORWARD, 0xA7},
            {SDL_SCANCODE_AC_STOP, 0xA9},       {SDL_SCANCODE_AC_REFRESH, 0xA8},
            {SDL_SCANCODE_AC_BOOKMARKS, 0xAB},  {SDL_SCANCODE_LCTRL, 0x11},
            {SDL_SCANCODE_RCTRL, 0x11},         {SDL_SCANCODE_LSHIFT, 0x10},
            {SDL_SCANCODE_RSHIFT, 0x10},        {SDL_SCANCODE_LALT, 0x12},
            {SDL_SCANCODE_RALT, 0x12},          {SDL_SCANCODE_LGUI, 0x5B},
            {SDL_SCANCODE_RGUI, 0x5C},          {SDL_SCANCODE_MODE, 0x12},
        };
        for (const auto& k : keys) codes[k.first] = k.second;
    }
};

// The keypad with Num Lock off: the navigation key printed on each digit, as Windows reports it.
int keypadWithoutNumLock(SDL_Scancode scancode) {
    switch (scancode) {
    // The codes match those the table gives the separate navigation keys: 0 acts as Insert (0x2D),
    // 7 as Home (0x24), and 5 as Clear (0x0C).
    case SDL_SCANCODE_KP_0: return 0x2D;
    case SDL_SCANCODE_KP_1: return 0x23;
    case SDL_SCANCODE_KP_2: return 0x28;
    case SDL_SCANCODE_KP_3: return 0x22;
    case SDL_SCANCODE_KP_4: return 0x25;
    case SDL_SCANCODE_KP_5: return 0x0C;
    case SDL_SCANCODE_KP_6: return 0x27;
    case SDL_SCANCODE_KP_7: return 0x24;
    case SDL_SCANCODE_KP_8: return 0x26;
    case SDL_SCANCODE_KP_9: return 0x21;
    case SDL_SCANCODE_KP_PERIOD: return 0x2E;
    // The keypad's operators and Enter do not depend on Num Lock; 0 sends the caller on to the
    // table.
    default: return 0;
    }
}

// Character keys of the current layout that Windows names by the character they type.
int characterKey(SDL_Keycode key) {
    // Letters follow the layout, not the place: on a French keyboard the key at the US Q position
    // types "a" and gives 'A', where the table would say 'Q'. SDL's letter keycodes are lower
    // case, hence the shift to capitals.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    // SDL's digit keycodes are the ASCII digits, which are also the Windows codes.
    if (key >= SDLK_0 && key <= SDLK_9) return key;
    switch (key) {
    case SDLK_SEMICOLON: return 0xBA;
    // Layouts differ in whether this key types "+" or "=" without Shift; both lead to one code.
    case SDLK_PLUS:
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    // Other keys, accented letters among them, are left to the table: "ö" on the key right of L
    // gives 0xBA, the code of the US semicolon there.
    default: return 0;
    }
}

}  // namespace

int virtualKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers) {
    static const ScancodeTable table;
    // Guards the table index. A key with an unknown scancode can still get a code from its
    // character below.
    const bool valid = scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES;
    // The keypad is told by its place alone: some layouts give its keys character keycodes.
    if (valid && scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD) {
        // Keypad 7 gives 0x24 with Num Lock off and 0x67 with it on; keypad plus gives 0x6B either
        // way.
        if (!(modifiers & KMOD_NUM)) {
            if (const int code = keypadWithoutNumLock(scancode)) return code;
        }
        return table.codes[scancode];
    }
    // Must come before the table, which would otherwise name letters by their US position in every
    // layout.
    if (const int code = characterKey(key)) return code;
    return valid ? table.codes[scancode] : 0;
}

namespace detail {

// Decodes the sequence at `p` and returns where the next one starts, at least one byte on.
// Malformed input gives U+FFFD. A NUL decodes as code point 0 and is stepped over, so the caller
// must stop there and not decode past it.
const unsigned char* decodeUtf8(const unsigned char* p, std::uint32_t& codePoint) {
    constexpr std::uint32_t replacement = 0xFFFD;
    const unsigned lead = *p;
    int length = 0;
    std::uint32_t c = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return p + 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        // Stray continuation bytes (0x80 to 0xBF), 0xC0 and 0xC1, which could only start overlong
        // forms, and leads above 0xF4 each cost one byte and one replacement.
        codePoint = replacement;
        return p + 1;
    }
    for (int i = 1; i < length; ++i) {
        // A missing continuation byte (the NUL included) ends the sequence there.
        if ((p[i] & 0xC0) != 0x80) {
            codePoint = replacement;
            // The offending byte is not consumed: E2 82 41 gives one replacement and then "A". A
            // NUL therefore still ends the text at the next call.
            return p + i;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Two-byte forms need no check, since leads start at 0xC2. E0 80 80 yields 0, below 0x800, and
    // is refused.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    // Surrogates are not characters of their own, and a lead of F4 can still overshoot: F4 90 80
    // 80 gives 0x110000.
    const bool invalid = (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
    codePoint = (overlong || invalid) ? replacement : c;
    return p + length;
}

}  // namespace detail
}  // namespace sdl
}  // namespace tarvo
