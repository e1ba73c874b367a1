/*
 * Implements a byte string on top of std::string, with splitting, trimming, number parsing, UTF-8
 * conversion and printf-style formatting. Many operations look at the text through cView and so
 * end at the first NUL, while others, such as slice and the case changes, work on the full stored
 * size. The splits that return a list share splitInto, and the encoders share appendCodePoint.
 * Conversions between numbers and text do not depend on the process locale: they use to_chars and
 * from_chars, or the C library under an explicit "C" locale.
 */
#include "yktypes/ystr.h"
#include "yktypes/utf8.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <locale.h>

namespace {

// ---- Bytes seen as single-byte characters of the C library's default ("C") classification ----

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The range from '\t' to '\r' also covers line feed, vertical tab and form feed.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Returns -1 for a character that is no hexadecimal digit; isHex relies on that.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// Bytes of 0x80 and above pass through unchanged, so multi-byte UTF-8 sequences survive a case
// change.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The text as the scanning operations see it: up to the first NUL.
std::string_view cView(const std::string& text) { return std::string_view(text.c_str()); }
// Null counts as empty text, which spares the callers a check of their own.
std::string_view cView(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// ---- Locale independence ----

// Runs printf-family calls of the current thread in the "C" locale, whatever the process locale is.
class CLocaleScope {
public:
    // uselocale switches the calling thread alone and hands back the locale that was active
    // before, for the destructor to restore.
    CLocaleScope() : m_previous(uselocale(cLocale())) {}
    ~CLocaleScope() {
        // A zero handle means that the switch failed, so there is nothing to restore.
        if (m_previous)
            uselocale(m_previous);
    }
    // A copy would restore the previous locale a second time, possibly in the middle of another
    // scope.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

    static locale_t cLocale() {
        // Created once, on first use, and kept for the life of the process; parseFloat passes the
        // same handle to strtof_l.
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return locale;
    }

private:
    locale_t m_previous;
};

// "%f" / "%lf" text: six digits after a full stop.
ystr fixedText(double value) {
    char buffer[512]; // the longest double in fixed notation needs 317 bytes
    // to_chars ignores locales, so the separator is a full stop everywhere: 1.5 gives "1.500000".
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? ystr(buffer, static_cast<std::size_t>(result.ptr - buffer)) : ystr();
}

ystr intText(int value) {
    // A 32-bit int needs at most 11 characters, sign included, so the conversion cannot run out of
    // room and its error code is not examined.
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return ystr(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// ---- UTF-8 ----

using yktypes::utf8::sequenceLength;

// Byte offset just past `count` characters starting at byte `from`, stopping at a NUL lead or the end.
std::size_t advanceCharacters(const std::string& text, std::size_t from, long long count) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    while (count > 0 && from < size && p[from] != 0) {
        std::size_t step = sequenceLength(p[from]);
        // A sequence cut off by the end of the text counts as one character and ends at the last
        // byte, so the offset never passes size.
        from = step > size - from ? size : from + step;
        --count;
    }
    return from;
}

void appendCodePoint(std::string& out, unsigned int cp) {
    // Zero would look like a terminator, and values above 31 bits have no encoding here; both
    // append nothing.
    if (cp == 0 || cp >= 0x80000000u)
        return;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    // extra is the number of continuation bytes and lead the marker bits of the first byte. For
    // 0x20AC they are 2 and 0xE0, and the output is E2 82 AC.
    int extra;
    unsigned int lead;
    if (cp < 0x800) {
        extra = 1;
        lead = 0xC0;
    } else if (cp < 0x10000) {
        extra = 2;
        lead = 0xE0;
    } else if (cp < 0x200000) {
        extra = 3;
        lead = 0xF0;
    } else if (cp < 0x4000000) {
        // The five- and six-byte forms cover values beyond the Unicode range, up to 31 bits.
        extra = 4;
        lead = 0xF8;
    } else {
        extra = 5;
        lead = 0xFC;
    }
    out.push_back(static_cast<char>(lead | (cp >> (6 * extra))));
    // Each continuation byte carries six bits, highest group first.
    for (int shift = 6 * (extra - 1); shift >= 0; shift -= 6)
        out.push_back(static_cast<char>(0x80 | ((cp >> shift) & 0x3F)));
}

// ---- Splitting ----

void splitInto(yarray<ystr>& parts, std::string_view text, std::string_view delimiter, int n) {
    if (delimiter.empty()) { // nothing to cut at: the whole text is the one part
        parts.emplace_back(text);
        return;
    }
    // n is the number of cuts still allowed, and a negative n sets no practical limit. "a,b,c"
    // with n = 1 gives "a" and "b,c".
    std::size_t pos = 0;
    if (delimiter.size() == 1) {
        const char d = delimiter[0];
        while (n != 0) {
            const void* hit = std::memchr(text.data() + pos, d, text.size() - pos);
            if (!hit)
                break;
            std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
            parts.emplace_back(text.substr(pos, at - pos));
            pos = at + 1;
            --n;
        }
    } else {
        while (n != 0) {
            std::size_t at = text.find(delimiter, pos);
            if (at == std::string_view::npos)
                break;
            parts.emplace_back(text.substr(pos, at - pos));
            pos = at + delimiter.size();
            --n;
        }
    }
    // The remainder is added even when empty, so "a," gives "a" and "", and an empty text gives
    // one empty part.
    parts.emplace_back(text.substr(pos));
}

yarray<ystr> splitText(std::string_view text, std::string_view delimiter, int n, bool removeEmpty) {
    yarray<ystr> parts;
    splitInto(parts, text, delimiter, n);
    // Empty parts are dropped only after cutting, so they still use up cuts from n.
    if (removeEmpty)
        parts.removeAll(ystr());
    return parts;
}

yarray<ystr> rsplitText(std::string_view text, std::string_view delimiter, int n, bool removeEmpty) {
    // Only a positive n needs the search from the right; zero and negative values mean the same in
    // both directions and go to splitText.
    if (n > 0 && !delimiter.empty() && text.size() >= delimiter.size()) {
        // Count occurrences from the right, overlapping ones one by one.
        int count = 0;
        // The decrement sits in the condition because i is unsigned: the body sees size -
        // delimiter size first and 0 last.
        for (std::size_t i = text.size() - delimiter.size() + 1; i-- > 0;) {
            if (text.compare(i, delimiter.size(), delimiter) == 0 && ++count == n) {
                yarray<ystr> parts;
                // Everything left of the n-th delimiter from the right stays whole, and the text
                // after it is cut without limit. "a.b.c.d" with n = 2 gives "a.b", "c" and "d".
                parts.emplace_back(text.substr(0, i));
                splitInto(parts, text.substr(i + delimiter.size()), delimiter, -1);
                if (removeEmpty)
                    parts.removeAll(ystr());
                return parts;
            }
        }
    }
    // Also reached when the text holds fewer than n delimiters; cutting from the left then finds
    // the same pieces.
    return splitText(text, delimiter, n, removeEmpty);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

} // namespace

// ---- Construction and assignment ----

ystr::ystr(const char* text) : std::string(text ? text : "") {}
// A NUL character still makes a text of size 1, unlike in operator+=, which drops it.
ystr::ystr(char c) : std::string(1, c) {}
ystr::ystr(int value) : std::string(intText(value)) {}
ystr::ystr(float value) : std::string(fixedText(value)) {}
ystr::ystr(double value) : std::string(fixedText(value)) {}

ystr& ystr::operator=(const char* text) {
    // Null assigns the empty text, as in the constructor.
    std::string::assign(text ? text : "");
    return *this;
}
ystr& ystr::operator=(int value) { return *this = intText(value); }
ystr& ystr::operator=(float value) { return *this = fixedText(value); }
ystr& ystr::operator=(const std::string& text) {
    std::string::assign(text);
    return *this;
}
ystr& ystr::operator=(std::string&& text) noexcept {
    // The base operator is named explicitly; a plain assignment would call this function again.
    std::string::operator=(std::move(text));
    return *this;
}

// ---- Concatenation and comparison ----

ystr ystr::operator+(const char* other) const {
    // Null or empty input leaves a plain copy of this text.
    std::string_view tail = cView(other);
    ystr result;
    result.reserve(size() + tail.size());
    result.append(*this).append(tail);
    return result;
}
// The cast selects the std::string overload; without it the call would resolve to this function
// and never end.
ystr ystr::operator+(const ystr& other) const { return operator+(static_cast<const std::string&>(other)); }
ystr ystr::operator+(const std::string& other) const {
    ystr result;
    result.reserve(size() + other.size());
    result.append(*this).append(other);
    return result;
}
ystr ystr::operator+(char c) const {
    ystr result;
    result.reserve(size() + 1);
    result.append(*this).push_back(c);
    return result;
}
ystr operator+(const char* left, const ystr& right) {
    std::string_view head = cView(left);
    ystr result;
    result.reserve(head.size() + right.size());
    result.append(head).append(right);
    return result;
}

ystr& ystr::operator+=(const ystr& other) {
    std::string::append(other);
    return *this;
}
ystr& ystr::operator+=(const std::string& other) {
    std::string::append(other);
    return *this;
}
ystr& ystr::operator+=(const char* other) {
    std::string::append(cView(other));
    return *this;
}
ystr& ystr::operator+=(char c) {
    // A NUL is skipped, so that appending it does not end the text early for the operations that
    // stop there.
    if (c != '\0')
        std::string::push_back(c);
    return *this;
}

// The comparison ends at the first NUL, and null equals the empty text.
bool ystr::operator==(const char* other) const { return std::strcmp(c_str(), other ? other : "") == 0; }

// ---- Substrings and characters ----

ystr ystr::substr(int start, int count) const {
    // A negative count becomes a huge unsigned value and takes the rest of the text. A negative
    // start, or one beyond the size, throws std::out_of_range; a start equal to the size gives the
    // empty text.
    return ystr(std::string::substr(static_cast<size_type>(start), static_cast<size_type>(count)));
}

ystr ystr::slice(int start, int count) const {
    long long c = count;
    // A negative count is measured against the whole size: for "hello", slice(0, -1) takes all 5
    // bytes and slice(0, -2) takes 4, "hell".
    if (c < 0)
        c += static_cast<long long>(size()) + 1;
    return ystr(std::string::substr(static_cast<size_type>(start), static_cast<size_type>(c)));
}

// The index counts bytes, not UTF-8 characters. A negative one turns into a huge value, so at()
// throws for it as well.
ystr ystr::charAt(int index) const { return ystr(std::string::at(static_cast<size_type>(index))); }

int ystr::utf8Size() const {
    int count = 0;
    std::size_t pos = 0;
    std::size_t end = size();
    // Counting ends at a NUL, where advanceCharacters would no longer move and the loop would not
    // finish.
    while (pos < end && (*this)[pos] != '\0') {
        pos = advanceCharacters(*this, pos, 1);
        ++count;
    }
    return count;
}

ystr ystr::utf8Substr(int start, int count) const {
    std::size_t from = advanceCharacters(*this, 0, start < 0 ? 0 : start);
    // A text has no more characters than bytes, so size() as the count reaches the end or the
    // first NUL.
    std::size_t to = advanceCharacters(*this, from, count < 0 ? static_cast<long long>(size()) : count);
    return ystr(data() + from, to - from);
}

unsigned int ystr::decodeUtf8At(int index, int* length) const {
    // index is a byte offset. Outside the text the result is 0 with a length of 0, which tells it
    // apart from a decoded character.
    if (index < 0 || static_cast<size_type>(index) >= size()) {
        if (length)
            *length = 0;
        return 0;
    }
    std::size_t l;
    unsigned int cp = yktypes::utf8::decode(reinterpret_cast<const unsigned char*>(data()) + index, size() - static_cast<size_type>(index), l);
    if (length)
        *length = static_cast<int>(l);
    return cp;
}

// ---- Tests, case and trimming ----

bool ystr::startsWith(const char* prefix) const {
    std::string_view p = cView(prefix);
    return size() >= p.size() && std::memcmp(data(), p.data(), p.size()) == 0;
}

bool ystr::endsWith(const char* suffix) const {
    // The end is the last byte before the first NUL, not the end of the stored size.
    std::string_view text = cView(*this);
    std::string_view s = cView(suffix);
    return text.size() >= s.size() && std::memcmp(text.data() + text.size() - s.size(), s.data(), s.size()) == 0;
}

bool ystr::isNumber() const {
    std::string_view text = cView(*this);
    if (text.empty())
        return false;
    // One leading minus is skipped; a plus sign, spaces and exponents are rejected by the loop.
    std::size_t i = text[0] == '-' ? 1 : 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.') {
            if (point)
                return false;
            point = true;
        } else if (!isDigit(text[i])) {
            return false;
        }
    }
    return true;
}

bool ystr::isHex() const {
    std::string_view text = cView(*this);
    if (text.empty())
        return false;
    // A "0x" prefix is rejected, since x is no hexadecimal digit.
    for (char c : text)
        if (hexValue(c) < 0)
            return false;
    return true;
}

ystr ystr::toLower() const {
    ystr result(*this);
    for (char& c : result)
        c = lowerAscii(c);
    return result;
}

ystr ystr::toUpper() const {
    ystr result(*this);
    for (char& c : result)
        c = upperAscii(c);
    return result;
}

ystr ystr::trimLeft(char c) const {
    std::size_t i = 0;
    while (i < size() && (*this)[i] == c)
        ++i;
    // Built from a C string, so the result also ends at the first NUL. If every character was
    // removed, this points at the terminator and gives the empty text.
    return ystr(c_str() + i);
}

ystr ystr::trimRight(char c) const {
    size_type last = find_last_not_of(c);
    // npos means that the text is empty or consists of c alone.
    return last == npos ? ystr() : ystr(data(), last + 1);
}

ystr ystr::trim(char c) const { return trimLeft(c).trimRight(c); }

// ---- Replace, split and cut ----

ystr ystr::replace(const char* what, const char* with) const {
    std::string_view text = cView(*this);
    std::string_view w = cView(what);
    // An empty search text would match again and again without moving pos, so the loop below would
    // never end.
    if (w.empty())
        return *this;
    std::string_view r = cView(with);
    ystr result;
    std::size_t pos = 0;
    std::size_t at = text.find(w);
    if (at == std::string_view::npos)
        return ystr(text);
    // Reserves room for four growing replacements; further ones still work but may reallocate.
    result.reserve(text.size() + (r.size() > w.size() ? (r.size() - w.size()) * 4 : 0));
    do {
        result.append(text.data() + pos, at - pos).append(r);
        // The search goes on behind the match, so inserted text is never searched: "aaa" with "aa"
        // replaced by "b" gives "ba".
        pos = at + w.size();
        at = text.find(w, pos);
    } while (at != std::string_view::npos);
    result.append(text.data() + pos, text.size() - pos);
    return result;
}

yarray<ystr> ystr::split(const char* delimiter, int n, bool removeEmpty) const {
    return splitText(cView(*this), cView(delimiter), n, removeEmpty);
}
yarray<ystr> ystr::split(char delimiter, int n, bool removeEmpty) const {
    // A NUL delimiter becomes an empty view, for which splitInto returns the whole text as one
    // part.
    return splitText(cView(*this), std::string_view(&delimiter, delimiter ? 1 : 0), n, removeEmpty);
}
yarray<ystr> ystr::split(const ystr& delimiter, int n, bool removeEmpty) const {
    return splitText(cView(*this), cView(delimiter), n, removeEmpty);
}
yarray<ystr> ystr::rsplit(const char* delimiter, int n, bool removeEmpty) const {
    return rsplitText(cView(*this), cView(delimiter), n, removeEmpty);
}
yarray<ystr> ystr::rsplit(char delimiter, int n, bool removeEmpty) const {
    return rsplitText(cView(*this), std::string_view(&delimiter, delimiter ? 1 : 0), n, removeEmpty);
}

bool ystr::split(const char* delimiter, ystr& left, ystr& right) const {
    std::string_view text = cView(*this);
    std::string_view d = cView(delimiter);
    std::size_t at = d.empty() ? std::string_view::npos : text.find(d);
    // left and right keep their values when there is no cut; an empty delimiter counts as not
    // found.
    if (at == std::string_view::npos)
        return false;
    left = ystr(text.substr(0, at));
    right = ystr(text.substr(at + d.size()));
    return true;
}

bool ystr::rsplit(const char* delimiter, ystr& left, ystr& right) const {
    std::string_view text = cView(*this);
    std::string_view d = cView(delimiter);
    // Cuts at the last occurrence: "a.b.c" with "." gives "a.b" and "c".
    std::size_t at = d.empty() ? std::string_view::npos : text.rfind(d);
    if (at == std::string_view::npos)
        return false;
    left = ystr(text.substr(0, at));
    right = ystr(text.substr(at + d.size()));
    return true;
}

// ---- Numbers ----

int ystr::toInt() const {
    // Reads leading spaces, one optional sign and then digits up to the first other character: "
    // -12px" gives -12, and text without digits gives 0.
    const char* p = c_str();
    while (isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; isDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        // Before each step value is at most 2^32, so multiplying by ten cannot overflow a long
        // long.
        if (value > 1LL << 32) { // beyond any int: saturate, consume the remaining digits
            while (isDigit(*p))
                ++p;
            break;
        }
    }
    // The sign is applied before the range checks, so INT_MIN itself is reached without
    // saturating.
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float ystr::toFloat() const {
    float value = 0.0f;
    // Text that does not parse gives 0.
    return parseFloat(value) ? value : 0.0f;
}

bool ystr::parseFloat(float& value) const {
    const char* p = c_str();
    while (isSpace(*p))
        ++p;
    // number still includes the sign for strtof_l, while p moves past it because from_chars
    // accepts no plus.
    const char* number = p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p == '-') // one sign only; from_chars would take a second minus
        return false;
    // Hexadecimal floats and out-of-range values take the C library's path, in the "C" locale.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        value = strtof_l(number, nullptr, CLocaleScope::cLocale());
        return true;
    }
    // Parsing ends at the first character that does not fit, so "1.5px" gives 1.5 and counts as
    // success.
    const char* end = c_str() + std::strlen(c_str());
    float parsed = 0.0f;
    auto result = std::from_chars(p, end, parsed, std::chars_format::general);
    // value is left untouched when no number is found.
    if (result.ec == std::errc::invalid_argument)
        return false;
    // from_chars stores nothing in this case; strtof_l supplies the overflow or underflow result,
    // with its sign.
    if (result.ec == std::errc::result_out_of_range)
        value = strtof_l(number, nullptr, CLocaleScope::cLocale());
    else
        value = negative ? -parsed : parsed;
    return true;
}

bool ystr::toBool() const {
    std::string_view text = cView(*this);
    // Only the empty text, "0" and "false" in any case are false; "0.0" and "no" are true.
    return !(text.empty() || text == "0" || equalsIgnoringAsciiCase(text, "false"));
}

int ystr::hexToInt() const {
    if (!isHex())
        return 0;
    unsigned int value = 0;
    for (const char* p = c_str(); *p; ++p)
        value = (value << 4) | static_cast<unsigned int>(hexValue(*p));
    return static_cast<int>(value);
}

// ---- Unicode ----

namespace {

// Decodes text up to its first NUL into out (sized to the byte count beforehand: never more
// characters than bytes) and returns the number of characters written.
template <class Unit>
std::size_t decodeInto(const std::string& text, Unit* out, unsigned int mask) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    Unit* o = out;
    std::size_t i = 0;
    while (i < size) {
        unsigned char b = p[i];
        // ASCII bytes stand for themselves and skip the decoder; a zero byte ends the text.
        if (b < 0x80) {
            if (b == 0)
                break;
            *o++ = static_cast<Unit>(b);
            ++i;
            continue;
        }
        std::size_t length;
        *o++ = static_cast<Unit>(yktypes::utf8::decode(p + i, size - i, length) & mask);
        i += length;
    }
    return static_cast<std::size_t>(o - out);
}

// Encodes each code unit of a zero-terminated array by itself; a null array gives the empty text.
template <class Unit>
ystr encodeTerminated(const Unit* units) {
    ystr result;
    if (units)
        for (; *units; ++units)
            appendCodePoint(result, *units);
    return result;
}

} // namespace

std::u16string ystr::toUtf16() const {
    // Starts with one unit per byte, the most that decodeInto can write, and is then cut to the
    // number written. The mask keeps the low 16 bits of each decoded value.
    std::u16string result(size(), u'\0');
    result.resize(decodeInto(*this, result.data(), 0xFFFFu));
    return result;
}

std::u32string ystr::toUtf32() const {
    std::u32string result(size(), U'\0');
    result.resize(decodeInto(*this, result.data(), 0xFFFFFFFFu));
    return result;
}

ystr ystr::fromCodePoint(unsigned int codePoint) {
    ystr result;
    appendCodePoint(result, codePoint);
    return result;
}

ystr ystr::fromUtf16(const char16_t* units) {
    return encodeTerminated(units);
}

ystr ystr::fromUtf32(const unsigned int* codePoints) {
    return encodeTerminated(codePoints);
}

ystr ystr::fromUtf32(const char32_t* codePoints) {
    return encodeTerminated(codePoints);
}

ystr ystr::fromUtf32(yarray<unsigned int> codePoints) {
    ystr result;
    result.reserve(codePoints.size());
    // The array knows its size, so a zero does not end the loop here; appendCodePoint just leaves
    // it out.
    for (unsigned int cp : codePoints)
        appendCodePoint(result, cp);
    return result;
}

// ---- Formatting ----

ystr ystr::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Only vformat does the work; it reads copies of args, which stays valid for va_end.
    ystr result = vformat(fmt, args);
    va_end(args);
    return result;
}

ystr ystr::vformat(const char* fmt, va_list args) {
    constexpr int firstLimit = 256;
    constexpr int lastLimit = 32768;
    if (!fmt)
        return ystr();
    // Has to be in place before the first vsnprintf and stay through the second, or "%f" could
    // print a decimal comma under some process locales.
    CLocaleScope locale;
    char buffer[firstLimit + 1];
    va_list copy;
    // vsnprintf uses up the list it is given, so each of the two passes gets its own copy.
    va_copy(copy, args);
    int count = std::vsnprintf(buffer, firstLimit, fmt, copy);
    va_end(copy);
    // A count of 255 still fits, as the terminator takes the last of the 256 bytes. Longer text
    // was cut off and needs the second pass.
    if (count >= 0 && count < firstLimit)
        return ystr(buffer);
    // The longer tries of doubling limits all succeed exactly when the text is below the last limit.
    if (count < 0 || count >= lastLimit)
        return ystr();
    ystr result(static_cast<size_type>(count), '\0');
    va_copy(copy, args);
    // The extra byte lets the terminator land on the one that the string already has at its end.
    std::vsnprintf(result.data(), static_cast<std::size_t>(count) + 1, fmt, copy);
    va_end(copy);
    // A "%c" given 0 puts a NUL inside the text; cutting there matches what the short path
    // returns.
    result.resize(std::strlen(result.c_str()));
    return result;
}
