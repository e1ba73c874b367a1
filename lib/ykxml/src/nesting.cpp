#include "nesting.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace ykxml {

namespace {

constexpr size_t NONE = static_cast<size_t>(-1);

// Walks the text the way TinyXML's parser does, without building anything and without recursion,
// keeping only the stack of open element names. Each step mirrors one of TinyXML's readers (the
// document loop, Identify, element, attribute, text, comment, CDATA, declaration, unknown), so that
// markup hidden from TinyXML (in quoted values, comments, declarations, or behind UTF-8 lead bytes
// that swallow the next bytes) is hidden from the walk as well. Where TinyXML would stop with an
// error the walk stops too: nothing after that point is ever nested.
class NestingWalk {
public:
    NestingWalk(const char* text, int limit, bool utf8AfterDeclaration)
        : s(reinterpret_cast<const unsigned char*>(text)), limit(limit), switchToUtf8(utf8AfterDeclaration) {}

    size_t run() {
        encodingKnown = utf8 = s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF;
        size_t i = 0;
        if (!skipWhiteSpace(i)) {
            return NONE;
        }
        while (s[i]) {
            if (s[i] != '<') {
                return NONE;  // TinyXML's document loop ends at text outside any element
            }
            const Kind kind = identify(i);
            if (kind == ELEMENT) {
                if (!element(i)) {
                    return found;
                }
            } else if (!simpleNode(kind, i)) {
                return NONE;
            }
            if (kind == DECLARATION && !encodingKnown) {
                encodingKnown = true;
                utf8 = switchToUtf8;
            }
            if (!skipWhiteSpace(i)) {
                return NONE;
            }
        }
        return NONE;
    }

private:
    enum Kind { DECLARATION, COMMENT, CDATA, UNKNOWN, ELEMENT };

    static bool isWhiteSpace(unsigned char c) { return std::isspace(c) || c == '\n' || c == '\r'; }
    static bool isAlpha(unsigned char c) { return c >= 127 || std::isalpha(c); }
    static bool isAlphaNum(unsigned char c) { return c >= 127 || std::isalnum(c); }

    bool startsWith(size_t i, const char* tag) const {
        return std::strncmp(reinterpret_cast<const char*>(s + i), tag, std::strlen(tag)) == 0;
    }
    bool startsWithIgnoringCase(size_t i, const char* tag) const {
        for (; *tag; ++tag, ++i) {
            if (!s[i] || std::tolower(s[i]) != std::tolower(static_cast<unsigned char>(*tag))) {
                return false;
            }
        }
        return true;
    }

    // Bytes one character takes: TinyXML reads UTF-8 sequences whole (by their lead byte), whatever follows.
    size_t charLength(unsigned char c) const {
        if (!utf8 || c < 0xC2 || c > 0xF4) {
            return 1;
        }
        return c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }

    // False at the end of the text (TinyXML's SkipWhiteSpace gives null there).
    bool skipWhiteSpace(size_t& i) const {
        if (!s[i]) {
            return false;
        }
        for (;;) {
            if (utf8 && s[i] == 0xEF && ((s[i + 1] == 0xBB && s[i + 2] == 0xBF) ||
                                         (s[i + 1] == 0xBF && (s[i + 2] == 0xBE || s[i + 2] == 0xBF)))) {
                i += 3;
            } else if (s[i] && isWhiteSpace(s[i])) {
                ++i;
            } else {
                return true;
            }
        }
    }

    Kind identify(size_t i) const {
        if (startsWithIgnoringCase(i, "<?xml")) {
            return DECLARATION;
        }
        if (startsWith(i, "<!--")) {
            return COMMENT;
        }
        if (startsWith(i, "<![CDATA[")) {
            return CDATA;
        }
        if (startsWith(i, "<!")) {
            return UNKNOWN;
        }
        return isAlpha(s[i + 1]) || s[i + 1] == '_' ? ELEMENT : UNKNOWN;
    }

    // Skips to just past `end`; false when the text ends first. The search stops at the match: strstr may
    // measure the whole rest of the text first (AddressSanitizer's does), which makes a text of many
    // short declarations quadratic.
    bool skipPast(size_t& i, const char* end) const {
        for (size_t at = i; s[at]; ++at) {
            if (s[at] == static_cast<unsigned char>(end[0]) && startsWith(at, end)) {
                i = at + std::strlen(end);
                return true;
            }
        }
        return false;
    }

    // Text up to and past `end`, character by character; false when the text ends first (or a
    // character runs past it).
    bool readText(size_t& i, char end) const {
        while (s[i] && s[i] != static_cast<unsigned char>(end)) {
            if (s[i] == '&' && s[i + 1] == '#' && s[i + 2]) {
                if (!numericEntity(i)) {
                    return false;
                }
                continue;
            }
            const size_t length = charLength(s[i]);
            for (size_t k = 1; k < length; ++k) {
                if (!s[i + k]) {
                    return false;
                }
            }
            i += length;
        }
        if (!s[i]) {
            return false;
        }
        ++i;
        return s[i] != 0;
    }

    // "&#" digits ";" or "&#x" hex digits ";": TinyXML takes everything up to the next ";" as one
    // character when the bytes before it, back to the "#" or to the last "x", are digits.
    bool numericEntity(size_t& i) const {
        const bool hex = s[i + 2] == 'x';
        if (hex && !s[i + 3]) {
            return false;
        }
        const char* semicolon = std::strchr(reinterpret_cast<const char*>(s + i + (hex ? 3 : 2)), ';');
        if (!semicolon) {
            return false;
        }
        const size_t end = static_cast<size_t>(reinterpret_cast<const unsigned char*>(semicolon) - s);
        for (size_t k = end - 1; s[k] != (hex ? 'x' : '#'); --k) {
            if (!(hex ? std::isxdigit(s[k]) : std::isdigit(s[k]))) {
                return false;
            }
        }
        i = end + 1;
        return true;
    }

    size_t readName(size_t i) const {
        if (!(isAlpha(s[i]) || s[i] == '_')) {
            return i;
        }
        while (s[i] && (isAlphaNum(s[i]) || s[i] == '_' || s[i] == '-' || s[i] == '.' || s[i] == ':')) {
            ++i;
        }
        return i;
    }

    // name, "=", and a quoted or bare value.
    bool attribute(size_t& i) const {
        const size_t nameEnd = readName(i);
        if (nameEnd == i || !s[nameEnd]) {
            return false;
        }
        i = nameEnd;
        if (!skipWhiteSpace(i) || s[i] != '=') {
            return false;
        }
        ++i;
        if (!skipWhiteSpace(i)) {
            return false;
        }
        if (s[i] == '\'' || s[i] == '"') {
            const char quote = static_cast<char>(s[i++]);
            return readText(i, quote);
        }
        while (s[i] && !isWhiteSpace(s[i]) && s[i] != '/' && s[i] != '>') {
            if (s[i] == '\'' || s[i] == '"') {
                return false;
            }
            ++i;
        }
        return true;
    }

    // A node that holds no elements; false where TinyXML stops.
    bool simpleNode(Kind kind, size_t& i) const {
        switch (kind) {
        case COMMENT: i += 4; return skipPast(i, "-->");
        case CDATA: i += 9; return skipPast(i, "]]>");
        case UNKNOWN: return skipPast(i, ">");
        case DECLARATION:
            i += 5;
            while (s[i]) {
                if (s[i] == '>') {
                    ++i;
                    return true;
                }
                if (!skipWhiteSpace(i)) {
                    return false;
                }
                if (startsWithIgnoringCase(i, "version") || startsWithIgnoringCase(i, "encoding") ||
                    startsWithIgnoringCase(i, "standalone")) {
                    if (!attribute(i)) {
                        return false;
                    }
                } else {
                    while (s[i] && s[i] != '>' && !isWhiteSpace(s[i])) {
                        ++i;
                    }
                }
            }
            return false;
        case ELEMENT: break;
        }
        return false;
    }

    // An element with everything inside it, starting at its "<". False when the walk ends inside it:
    // `found` then tells whether that was a start tag nested too deep.
    bool element(size_t& i) {
        std::vector<std::pair<size_t, size_t>> open;  // start and length of each open element's name
        for (;;) {
            // The start tag at i: name, attributes, then "/>" or ">".
            const size_t nameStart = i + 1;
            const size_t nameEnd = readName(nameStart);
            if (!s[nameEnd]) {
                return false;
            }
            const size_t tagStart = i;
            open.emplace_back(nameStart, nameEnd - nameStart);
            i = nameEnd;
            bool content = false;
            for (;;) {
                if (!skipWhiteSpace(i)) {
                    return false;
                }
                if (s[i] == '/') {
                    if (s[i + 1] != '>') {
                        return false;
                    }
                    i += 2;
                    open.pop_back();
                    break;
                }
                if (s[i] == '>') {
                    // Reading the content is the step that goes one level deeper.
                    if (static_cast<int>(open.size()) > limit) {
                        found = tagStart;
                        return false;
                    }
                    ++i;
                    content = true;
                    break;
                }
                if (!attribute(i) || !s[i]) {
                    return false;
                }
            }
            // The content of the innermost open element, until a child element starts or the
            // innermost element ends; an element that ends hands the walk back to its parent's content.
            bool childStarts = false;
            if (content && !skipWhiteSpace(i)) {
                return false;
            }
            while (!open.empty() && !childStarts) {
                if (!s[i]) {
                    return false;
                }
                if (s[i] != '<') {
                    if (!skipWhiteSpace(i)) {
                        return false;
                    }
                    if (!readText(i, '<')) {
                        return false;
                    }
                    --i;  // back on the "<"
                } else if (s[i + 1] == '/') {
                    const auto [start, length] = open.back();
                    if (std::strncmp(reinterpret_cast<const char*>(s + i + 2), reinterpret_cast<const char*>(s + start),
                                     length) != 0) {
                        return false;
                    }
                    i += 2 + length;
                    if (!skipWhiteSpace(i) || s[i] != '>') {
                        return false;
                    }
                    ++i;
                    open.pop_back();
                    if (open.empty()) {
                        return true;
                    }
                } else {
                    const Kind kind = identify(i);
                    if (kind == ELEMENT) {
                        childStarts = true;
                        continue;
                    }
                    if (!simpleNode(kind, i)) {
                        return false;
                    }
                }
                if (!skipWhiteSpace(i)) {
                    return false;
                }
            }
            if (open.empty()) {
                return true;  // an empty element at the top
            }
        }
    }

    const unsigned char* s;
    const int limit;
    const bool switchToUtf8;
    bool encodingKnown = false;
    bool utf8 = false;
    size_t found = NONE;
};

}  // namespace

size_t findNestingBeyond(const char* text, int limit) {
    // The encoding TinyXML reads in is fixed by the first declaration at the top (UTF-8 unless it
    // names another); rather than read that declaration's value, walk both ways and take the first
    // refusal. The two walks differ only where bytes of 0xC2 and above occur.
    const size_t legacy = NestingWalk(text, limit, false).run();
    bool highBytes = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && !highBytes; ++p) {
        highBytes = *p >= 0xC2;
    }
    if (!highBytes) {
        return legacy;
    }
    const size_t utf8 = NestingWalk(text, limit, true).run();
    return legacy < utf8 ? legacy : utf8;
}

}  // namespace ykxml
