// Markup: parsing the tags out of a text, and the formatting state that applying them changes.

#include "merok/layout.h"
#include "merok/renderer.h"

#include "yktypes/log.h"

#include "utf8.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace merok {

namespace {

// Returned by reference from lookUpDefinition() and definition(), so it has to be an object that
// outlives those calls. Callers can read its fields without a null check.
const CharacterDefinition noDefinition;

// The font's definition of a character, offering the character to the font first when it has not
// rendered it yet; noDefinition when the font lacks it.
const CharacterDefinition& lookUpDefinition(Font& font, unsigned int charCode)
{
    const CharacterDefinition* found = font.getCharacter(charCode);
    if (!found && font.hasCharacter(charCode))
        found = font.getCharacter(charCode);
    return found ? *found : noDefinition;
}

// The letters that open a tag, by kind.
int kindOfLetter(unsigned char letter)
{
    // The match is case-sensitive, so "[F:main]" is no tag. On -1 the parser skips the bracketed
    // run and it stays in the text as written.
    switch (letter) {
    case 'f': return FormatTag::Font;
    case 'c': return FormatTag::Color;
    case 'x': return FormatTag::Scale;
    case 'n': return FormatTag::EffectNone;
    case 's': return FormatTag::Shadow;
    case 'b': return FormatTag::Border;
    case '-': return FormatTag::Raw;
    default: return -1;
    }
}

// A tag found in the unstripped text, before the stripped positions are known.
struct FoundTag {
    // Close and Bracket are set by the parser directly; the other kinds come from kindOfLetter().
    int kind;
    ystr data;
    size_t offset; // byte offset of its "["
    size_t length; // byte length including the brackets
};

} // namespace

// ---- Character classes ----

bool isClosingPunctuation(unsigned int c)
{
    // Must stay in ascending order, because binary_search relies on it. Some entries, such as
    // 0x30FC and 0x4E00, also satisfy isIdeograph(), so the two tests do not exclude each other.
    static const unsigned int punctuation[] = {
        0x2015, 0x2025, 0x2026, 0x3000, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F,
        0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x301C, 0x30FB, 0x30FC, 0x4E00, 0xFF01,
        0xFF09, 0xFF0C, 0xFF1A, 0xFF1E, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF60, 0xFF63,
    };
    if (c < 0x2015)
        return false;
    return std::binary_search(std::begin(punctuation), std::end(punctuation), c);
}

bool isIdeograph(unsigned int c)
{
    // The first range is hiragana and katakana, so kana count as ideographs here, while Hangul
    // syllables (from 0xAC00) do not.
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DFF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2A6DF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

// ---- Parsing ----

ystr Renderer::parseFormatTags(const ystr& text, yarray<FormatTag>& tags)
{
    // Works in two passes: the first finds the tags and checks their nesting, the second copies
    // the text without them and turns offsets into stripped positions. For "a[f:x]b[/f]c" the
    // result is "abc", with a Font tag at 1 (length 5) and a Close at 2 (length 4). New tags are
    // appended, so entries already in the array stay in front.
    const char* bytes = text.data();
    const size_t size = text.size();
    if (std::memchr(bytes, '[', size) == nullptr)
        return text;

    std::vector<FoundTag> found;
    std::vector<unsigned char> open; // the letters of the open tags, innermost last
    bool raw = false;
    size_t scan = 0;
    while (scan < size) {
        // A tag runs from a "[" to the nearest "]" after it, whatever lies between. An opening
        // bracket with no closing one ends the scan, and the rest of the text is kept literally.
        const void* openPos = std::memchr(bytes + scan, '[', size - scan);
        if (!openPos)
            break;
        const size_t first = static_cast<const char*>(openPos) - bytes;
        const void* closePos = std::memchr(bytes + first + 1, ']', size - first - 1);
        if (!closePos)
            break;
        const size_t last = static_cast<const char*>(closePos) - bytes;
        // Set before any of the continue statements below, so a rejected or unknown tag is stepped
        // over whole and the loop moves forward each time.
        scan = last + 1;
        const size_t length = last + 1 - first;
        const int characters = utf8::countCharacters(bytes + first, length);
        const unsigned char letter = static_cast<unsigned char>(bytes[first + 1]);

        // Inside a raw section just "[/-" followed by a "]" has meaning; other brackets, "[]"
        // included, stay in the text. No check of the open stack is needed, since nothing is
        // pushed while raw is set and the raw tag is therefore innermost.
        if (raw) {
            if (length >= 4 && letter == '/' && bytes[first + 2] == '-') {
                open.pop_back();
                raw = false;
                found.push_back({FormatTag::Close, ystr(), first, length});
            }
            continue;
        }
        // Two characters means "[]", the escape for a literal "[". It is recorded so that the
        // second pass can replace it, but it yields no FormatTag.
        if (characters == 2) {
            found.push_back({FormatTag::Bracket, ystr(), first, length});
            continue;
        }
        if (letter == '/') {
            // The character after the slash names the tag to close ("]" itself when there is none).
            const size_t at = first + 2;
            const size_t closeLength = utf8::sequenceLength(static_cast<unsigned char>(bytes[at]));
            const ystr closed(bytes + at, std::min(closeLength, size - at));
            // Tags must close in reverse order of opening: in "[f:a][c:red]x[/f]" the "[/f]" is
            // refused because "c" is innermost. A refused tag stays in the text and the stack is
            // left alone. "[/]" is refused too, as "]" is not a letter that can be open.
            if (open.empty() || closed.size() != 1 || open.back() != static_cast<unsigned char>(closed[0])) {
                yktypes::Log::warnf(logTag, "Closing tag that was not opened ('[/%s]' in '%s')!", closed.c_str(),
                                    text.c_str());
                continue;
            }
            open.pop_back();
            found.push_back({FormatTag::Close, ystr(), first, length});
            continue;
        }
        const int kind = kindOfLetter(letter);
        if (kind < 0)
            continue;
        // Pushed for each recognised opening tag, raw ones included, so that the later Close
        // entries match what applyTag() has saved.
        open.push_back(letter);
        if (kind == FormatTag::Raw)
            raw = true;
        ystr data;
        // Counted in characters, not bytes, as the separator may be a multi-byte one. "[f:main]"
        // gives "main"; "[s]" and "[f:]" leave the data empty.
        if (characters > 4) {
            // Everything after "[", the letter and one more character (normally ":").
            const size_t dataStart = first + 2 + utf8::sequenceLength(static_cast<unsigned char>(bytes[first + 2]));
            if (dataStart < last)
                data.assign(bytes + dataStart, last - dataStart);
        }
        found.push_back({kind, std::move(data), first, length});
    }
    if (found.empty())
        return text;

    ystr stripped;
    stripped.reserve(size);
    size_t copied = 0;
    // Each step copies the text between the previous tag and this one, then skips the tag. Because
    // the stripped text only grows, the start positions come out in ascending order, which
    // takeTag() depends on. Starts are byte offsets into the stripped text, whereas the length is
    // that of the tag in the original text.
    for (FoundTag& tag : found) {
        stripped.append(bytes + copied, tag.offset - copied);
        copied = tag.offset + tag.length;
        if (tag.kind == FormatTag::Bracket) {
            stripped.push_back('[');
            continue;
        }
        tags.push_back(FormatTag(tag.kind, std::move(tag.data), static_cast<int>(stripped.size()),
                                 static_cast<int>(tag.length)));
    }
    stripped.append(bytes + copied, size - copied);
    return stripped;
}

yarray<FormatTag> Renderer::prepareFormatting(const ystr& fontName, ystr& text, const tarvo::Color& color)
{
    yarray<FormatTag> tags = prepareFormattingUnformatted(fontName, color);
    // Replaces the caller's text with the stripped one, the text to which the tag positions refer.
    text = parseFormatTags(text, tags);
    return tags;
}

yarray<FormatTag> Renderer::prepareFormattingUnformatted(const ystr& fontName, const tarvo::Color& color)
{
    yarray<FormatTag> tags;
    // Both tags start at 0 and precede whatever is parsed later, so a tag at the very beginning of
    // the text is applied after them and wins. The parser does not count them as open, so no
    // closing tag in the text can undo them.
    tags.push_back(FormatTag(FormatTag::Font, fontName, 0));
    tags.push_back(FormatTag(FormatTag::Color, color.hex(), 0));
    return tags;
}

yarray<FormatTag> Renderer::prepareFormattingFontOnly(const ystr& fontName, ystr& text)
{
    yarray<FormatTag> tags;
    tags.push_back(FormatTag(FormatTag::Font, fontName, 0));
    text = parseFormatTags(text, tags);
    return tags;
}

// ---- Colours ----

bool Renderer::resolveColor(const ystr& data, ystr& resolved, tarvo::Color& color) const
{
    auto named = colors.find(data);
    // A known name is replaced by its value, so "light_red" becomes "FF7F7FFF"; other input is
    // tried as hex digits itself. The resolved string is set even on failure, for the callers'
    // warnings, while the colour is changed just on success.
    resolved = named != colors.end() ? named->second : data;
    if (resolved.size() != 6 && resolved.size() != 8)
        return false;
    for (char c : resolved)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    color.set(resolved);
    return true;
}

// ---- Applying tags ----

void Renderer::resetFormatting(const yarray<FormatTag>& tags)
{
    formatting.reset(tags, shadowColor, borderColor);
}

void Renderer::applyLayoutFormatTags(int position)
{
    // Takes every pending tag whose start is at or before the position, so skipped positions lose
    // no tags. Passing false leaves colours and effects alone but still follows fonts and scales,
    // which decide sizes.
    while (const FormatTag* tag = formatting.takeTag(position))
        applyTag(*tag, false);
}

void Renderer::applyFormatTags(int position, unsigned int charCode)
{
    while (const FormatTag* tag = formatting.takeTag(position))
        applyTag(*tag, true);
    // Done on each call, even when no tag was due, because the texture is asked for per character.
    // With no font in force the previous texture stays.
    if (formatting.font)
        formatting.texture = formatting.font->getTexture(charCode);
}

void Renderer::applyFormatTag(const FormatTag& tag)
{
    applyTag(tag, true);
}

void Renderer::applyTag(const FormatTag& tag, bool drawing)
{
    FormattingState& state = formatting;
    // A Close does not say which tag it ends; it undoes the latest saved entry. That works because
    // parsing admits closing tags only in nesting order and because each opening tag below pushes
    // exactly one entry, even when its data is bad or drawing is off.
    if (tag.kind == FormatTag::Close) {
        if (state.saved.empty())
            return;
        FormattingState::Saved entry = std::move(state.saved.back());
        state.saved.pop_back();
        switch (entry.kind) {
        case FormatTag::Font:
            // Looked up again by name instead of keeping a pointer, because the scale lives in the
            // shared Font object. After "[f:main:2]" inside "main", this lookup sets the scale
            // back to 1.
            state.setFont(getFont(entry.fontName), entry.fontName);
            break;
        case FormatTag::Scale:
            state.textScale = entry.textScale;
            state.updateGlyphScale();
            break;
        case FormatTag::Color:
            if (drawing)
                state.textColor = entry.color;
            break;
        case FormatTag::EffectNone:
        case FormatTag::Shadow:
        case FormatTag::Border:
            if (drawing) {
                state.effect = entry.effect;
                state.shadowColor = entry.shadowColor;
                state.borderColor = entry.borderColor;
            }
            break;
        default:
            break;
        }
        return;
    }

    FormattingState::Saved entry;
    entry.kind = tag.kind;
    switch (tag.kind) {
    case FormatTag::Font: {
        entry.fontName = state.fontName;
        // Saved before the lookup, so the matching Close has an entry to pop even if the font is
        // not found.
        state.saved.push_back(std::move(entry));
        Font* font = getFont(tag.data);
        if (!font) {
            yktypes::Log::warnf(logTag, "Font '%s' does not exist!", tag.data.c_str());
            state.font = nullptr;
            return;
        }
        // Taken when no font is in force, as after a reset. A font tag that follows a working font
        // leaves these three values unchanged, so a larger nested font does not alter them.
        if (!state.font) {
            const float scale = font->getScale() * font->getBaseScale();
            state.fontHeight = font->getHeight() * scale;
            state.lineHeight = font->getLineHeight() * scale;
            state.descender = font->getDescender() * scale;
        }
        // The name the font was found under, so that closing a nested font tag finds it again at the
        // same scale ("name:scale").
        state.setFont(font, tag.data);
        return;
    }
    case FormatTag::Scale:
        entry.textScale = state.textScale;
        state.saved.push_back(std::move(entry));
        // Replaces the enclosing scale and does not multiply it: "[x:2]" within "[x:3]" gives 2.
        // The Close brings back 3.
        state.textScale = tag.data.toFloat(); // the leading number, 0 when there is none
        state.updateGlyphScale();
        return;
    case FormatTag::Color:
        if (drawing) {
            entry.color = state.textColor;
            ystr resolved;
            tarvo::Color color;
            if (resolveColor(tag.data, resolved, color))
                state.textColor = color;
            else
                yktypes::Log::warnf(logTag, "Color '%s' does not exist!", resolved.c_str());
        }
        // Pushed when not drawing as well, with the colour unset; the Close skips restoring it
        // under the same flag. The flag must therefore stay the same between a tag and its Close.
        state.saved.push_back(std::move(entry));
        return;
    case FormatTag::EffectNone:
    case FormatTag::Shadow:
    case FormatTag::Border:
        if (drawing) {
            entry.effect = state.effect;
            entry.shadowColor = state.shadowColor;
            entry.borderColor = state.borderColor;
            if (tag.kind == FormatTag::EffectNone) {
                state.effect = TextEffect::None;
            } else {
                const bool shadow = tag.kind == FormatTag::Shadow;
                state.effect = shadow ? TextEffect::Shadow : TextEffect::Border;
                tarvo::Color& target = shadow ? state.shadowColor : state.borderColor;
                // Starts from the renderer's default, not from the enclosing tag's colour, so
                // "[s]" inside "[s:red]" draws the default shadow. An unknown colour keeps that
                // default too.
                target = shadow ? shadowColor : borderColor;
                if (!tag.data.empty()) {
                    ystr resolved;
                    tarvo::Color color;
                    if (resolveColor(tag.data, resolved, color))
                        target = color;
                    else
                        yktypes::Log::warnf(logTag, "Color '%s' does not exist!", resolved.c_str());
                }
            }
        }
        state.saved.push_back(std::move(entry));
        return;
    default:
        // A raw tag changes no state, yet needs an entry: its Close pops one, and would otherwise
        // undo an outer tag.
        state.saved.push_back(std::move(entry));
        return;
    }
}

// ---- Formatting state ----

void FormattingState::reset(const yarray<FormatTag>& pending, const tarvo::Color& defaultShadow,
                            const tarvo::Color& defaultBorder)
{
    // Keeps a pointer and no copy, so the array must outlive its use here and must not be resized
    // meanwhile.
    tags = &pending;
    nextTag = 0;
    // INT32_MAX stands for "no tags left", which lets takeTag() answer with one comparison for
    // ordinary positions.
    nextStart = pending.empty() ? INT32_MAX : pending.front().start;
    saved.clear();
    fontName.clear();
    font = nullptr;
    fontHeight = lineHeight = descender = 0.0f;
    fontScale = textScale = glyphScale = 1.0f;
    textColor = tarvo::Color();
    shadowColor = defaultShadow;
    borderColor = defaultBorder;
    effect = TextEffect::None;
    texture = nullptr;
    definitionsFont = nullptr;
    forgetDefinitions();
}

const FormatTag* FormattingState::takeTag(int position)
{
    // With tags starting at 0, 0 and 3, position 0 yields two tags over two calls and then null; a
    // later call with 5 yields the third. Positions should not go backwards without a reset(), as
    // taken tags are not offered again.
    if (nextStart > position)
        return nullptr;
    const FormatTag* tag = &(*tags)[static_cast<int>(nextTag)];
    ++nextTag;
    nextStart = nextTag < tags->size() ? (*tags)[static_cast<int>(nextTag)].start : INT32_MAX;
    return tag;
}

void FormattingState::setFont(Font* newFont, const ystr& name)
{
    // A null font clears just this pointer; the name, scale and definitions of the last font stay.
    // The scale is copied at once because a later getFont() may change it on the shared object.
    font = newFont;
    if (!newFont)
        return;
    fontName = name;
    fontScale = newFont->getBaseScale() * newFont->getScale();
    updateGlyphScale();
    // Definitions are taken afresh from the font, even when it is the one already in force.
    definitionsFont = newFont;
    forgetDefinitions();
}

void FormattingState::forgetDefinitions()
{
    // Clears the flags only. The stale entries in the ascii table are harmless, since each is
    // overwritten before its flag is set again.
    asciiKnown[0] = asciiKnown[1] = 0;
}

const CharacterDefinition& FormattingState::definition(unsigned int charCode)
{
    if (!definitionsFont)
        return noDefinition;
    if (charCode < 128) {
        // One flag per ASCII code, in two 64-bit words: "A" (65) uses word 1, bit 1. A character
        // the font lacks is cached as well, as a copy of noDefinition, until the next setFont().
        const std::uint64_t bit = std::uint64_t(1) << (charCode & 63);
        std::uint64_t& known = asciiKnown[charCode >> 6];
        if (!(known & bit)) {
            ascii[charCode] = lookUpDefinition(*definitionsFont, charCode);
            known |= bit;
        }
        return ascii[charCode];
    }
    return lookUpDefinition(*definitionsFont, charCode);
}

CharacterMetrics FormattingState::measure(unsigned int charCode, float pen)
{
    const CharacterDefinition& d = definition(charCode);
    const float s = glyphScale;
    CharacterMetrics m;
    // A glyph that would start left of its word is pulled in: its bearing no longer counts.
    if (d.bearingX * s + pen < 0.0f) {
        // With scale 1, bearing -2, advance 10 and width 14, a pen at 0 gives advance 12 and
        // extent 14. At pen 5 the other branch gives 10 and 12. The extent is never below the
        // advance.
        m.advance = s * (d.advance - d.bearingX);
        m.extent = std::max(m.advance, s * d.rect.w);
    } else {
        m.advance = s * d.advance;
        m.extent = std::max(m.advance, s * (d.rect.w + d.bearingX));
    }
    return m;
}

} // namespace merok
