/*
 * Hashes and compares the keys of the text caches. CacheKeyTextArgs describes a lookup, while
 * CacheKeyText holds values assigned to it and hashes through args(), so both follow one formula.
 * A hash leaves out some fields, and the equality operators settle what it cannot tell apart.
 */
#include "merok/textcache.h"

#include <cstring>

namespace merok {

namespace detail {

namespace {

// Going through signed char gives the same value whether plain char is signed or not: byte 0xE9
// becomes 0xFFFFFFE9.
inline std::uint32_t signExtended(char byte)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(byte)));
}

// Folds every byte in, sign-extended and shifted by 8 x (its index mod 4): four bytes a step, since
// the shifts repeat every four bytes and XOR does not care about order.
std::uint32_t foldBytes(std::uint32_t h, const ystr& bytes)
{
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        h ^= signExtended(p[i]) ^ signExtended(p[i + 1]) << 8 ^ signExtended(p[i + 2]) << 16 ^
             signExtended(p[i + 3]) << 24;
    for (; i < n; ++i)
        h ^= signExtended(p[i]) << (8 * (i % 4));
    return h;
}

} // namespace

// The font name starts again at shift 0. As XOR ignores order, swapping text and font name gives
// the same hash; comparing the keys separates them.
std::uint32_t hashTexts(const ystr& text, const ystr& fontName)
{
    return foldBytes(foldBytes(0xFFFFFFFFu, text), fontName);
}

std::uint32_t floatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool equalUpToZero(const ystr& a, const ystr& b)
{
    // Equal bytes of equal length are equal texts; otherwise a zero byte may still end both alike.
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0)
        return true;
    // "ab", zero, "c" equals "ab", zero, "d": what follows the zero byte does not count.
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

} // namespace detail

void CacheKeyText::assign(const ystr& newText, const ystr& newFontName, const vtypes::Rectangle& newRect,
                          int newHorizontal, int newVertical, const tarvo::Color& newColor,
                          const vtypes::Vector2& newOffset)
{
    text.assign(newText);
    fontName.assign(newFontName);
    rect = newRect;
    horizontal = newHorizontal;
    vertical = newVertical;
    color = newColor;
    // Neither hash nor comparison looks at alpha, so a fading text keeps finding one entry; the
    // alpha is applied when it is drawn.
    color.a = 255;
    offset = newOffset;
}

std::uint32_t CacheKeyText::hash() const
{
    return args().hash();
}

std::uint32_t CacheKeyTextArgs::hash() const
{
    std::uint32_t h = detail::hashTexts(text, fontName);
    for (float value : {rect.x, rect.y, rect.w, rect.h, offset.x, offset.y})
        h ^= detail::floatBits(value);
    // Red 1, green 2, blue 3 gives 0x03020100. The horizontal alignment is not hashed, so keys
    // differing only there share a hash.
    const std::uint32_t rgb = std::uint32_t(color.b) << 24 | std::uint32_t(color.g) << 16 | std::uint32_t(color.r) << 8;
    h ^= rgb ^ (static_cast<std::uint32_t>(vertical) & 0xFFFFu);
    return h;
}

bool CacheKeyText::operator==(const CacheKeyTextArgs& other) const
{
    // The cheap fields first: a bucket's entries share their hash, and differ mostly in them.
    return equalBesidesText(other) && detail::equalUpToZero(text, other.text);
}

bool CacheKeyText::equalBesidesText(const CacheKeyTextArgs& other) const
{
    return rect == other.rect && horizontal == other.horizontal && vertical == other.vertical &&
           color.r == other.color.r && color.g == other.color.g && color.b == other.color.b &&
           offset == other.offset && detail::equalUpToZero(fontName, other.fontName);
}

// Tags are not hashed; lines that differ only in formatting are told apart by equalBesidesText.
std::uint32_t CacheKeyLine::hash() const
{
    return detail::hashTexts(text, fontName) ^ detail::floatBits(size.x) ^ detail::floatBits(size.y);
}

bool CacheKeyLine::operator==(const CacheKeyLine& other) const
{
    return detail::equalUpToZero(text, other.text) && equalBesidesText(other);
}

bool CacheKeyLine::equalBesidesText(const CacheKeyLine& other) const
{
    if (!detail::equalUpToZero(fontName, other.fontName) || !(size == other.size) || tags.size() != other.tags.size())
        return false;
    // The sizes were compared above, so each index is valid in both lists.
    for (size_t i = 0; i < tags.size(); ++i) {
        const FormatTag& a = tags[static_cast<int>(i)];
        const FormatTag& b = other.tags[static_cast<int>(i)];
        if (a.kind != b.kind || a.start != b.start || a.data != b.data)
            return false;
    }
    return true;
}

} // namespace merok
