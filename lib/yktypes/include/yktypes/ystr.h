#pragma once

// ystr: the text type of every library. UTF-8 bytes in a std::string, with number conversions,
// splitting, replacing, trimming, UTF-16/UTF-32 conversion and printf-style formatting.
// Number texts never depend on the process locale: "%f" always writes a full stop.

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include "yktypes/containers.h"

class ystr : public std::string {
public:
    ystr() = default;
    ystr(const char* text);                 // a null pointer gives the empty text
    ystr(char c);                           // one byte, even when c is NUL
    ystr(int value);                        // "%d"
    ystr(float value);                      // "%f"
    ystr(double value);                     // "%lf"
    ystr(const std::string& text) : std::string(text) {}
    ystr(std::string&& text) noexcept : std::string(std::move(text)) {}
    ystr(const char* text, size_type count) : std::string(text, count) {}
    ystr(size_type count, char c) : std::string(count, c) {}
    explicit ystr(std::string_view text) : std::string(text) {}
    template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
    ystr(It first, It last) : std::string(first, last) {}

    ystr& operator=(const char* text);
    ystr& operator=(int value);
    ystr& operator=(float value);
    ystr& operator=(const std::string& text);
    ystr& operator=(std::string&& text) noexcept;

    // Concatenation
    ystr operator+(const char* other) const;
    ystr operator+(char* other) const { return operator+(static_cast<const char*>(other)); }
    ystr operator+(const ystr& other) const;
    ystr operator+(const std::string& other) const;
    ystr operator+(std::string&& other) const { return operator+(static_cast<const std::string&>(other)); }
    ystr operator+(char c) const;                 // a NUL c is appended as a byte
    ystr& operator+=(const ystr& other);
    ystr& operator+=(const std::string& other);
    ystr& operator+=(const char* other);
    ystr& operator+=(char c);                     // a NUL c appends nothing

    // Equality as C strings: compared up to the first NUL of each side.
    bool operator==(const char* other) const;
    bool operator==(const ystr& other) const { return operator==(other.c_str()); }
    bool operator==(const std::string& other) const { return operator==(other.c_str()); }
    bool operator!=(const char* other) const { return !operator==(other); }
    bool operator!=(const ystr& other) const { return !operator==(other.c_str()); }
    bool operator!=(const std::string& other) const { return !operator==(other.c_str()); }

    // Substrings and characters. substr and slice throw std::out_of_range for a start beyond the text.
    ystr substr(int start = 0, int count = -1) const;   // a negative count takes the rest
    ystr slice(int start, int count) const;             // a negative count is count + size + 1
    ystr charAt(int index) const;                        // throws std::out_of_range outside the text
    int utf8Size() const;                                // UTF-8 characters up to the first NUL
    ystr utf8Substr(int start, int count) const;         // in UTF-8 characters, clipped at the end
    unsigned int decodeUtf8At(int index, int* length = nullptr) const;

    // Tests, case and trimming
    bool startsWith(const char* prefix) const;
    bool endsWith(const char* suffix) const;
    bool isNumber() const;
    bool isHex() const;
    ystr toLower() const;
    ystr toUpper() const;
    ystr trimLeft(char c = ' ') const;
    ystr trimRight(char c = ' ') const;
    ystr trim(char c = ' ') const;

    // Replace, split and cut
    ystr replace(const char* what, const char* with) const;
    using std::string::replace; // the standard positional forms stay available
    ystr replace(const ystr& what, const char* with) const { return replace(what.c_str(), with); }
    ystr replace(const char* what, const ystr& with) const { return replace(what, with.c_str()); }
    ystr replace(const ystr& what, const ystr& with) const { return replace(what.c_str(), with.c_str()); }

    yarray<ystr> split(const char* delimiter, int n = -1, bool removeEmpty = false) const;
    yarray<ystr> split(char delimiter, int n = -1, bool removeEmpty = false) const;
    yarray<ystr> split(const ystr& delimiter, int n = -1, bool removeEmpty = false) const;
    yarray<ystr> rsplit(const char* delimiter, int n = -1, bool removeEmpty = false) const;
    yarray<ystr> rsplit(char delimiter, int n = -1, bool removeEmpty = false) const;
    // Cut at the first (split) or last (rsplit) occurrence; false, outputs untouched, when absent.
    bool split(const char* delimiter, ystr& left, ystr& right) const;
    bool rsplit(const char* delimiter, ystr& left, ystr& right) const;

    // Numbers (C conventions, independent of the locale)
    // The leading number, as a "%d" scan reads it, but INT_MAX or INT_MIN beyond int's range; 0 when
    // the text does not start with a number.
    int toInt() const;
    // The leading number, as a "%f" scan reads it but never with the locale's decimal point; 0 when
    // the text does not start with a number.
    float toFloat() const;
    // The same; false, value untouched, when the text (after white space) does not start with a number.
    bool parseFloat(float& value) const;
    bool toBool() const;
    int hexToInt() const;

    // Unicode
    std::u16string toUtf16() const;   // one unit per character: the low 16 bits of its code point
    std::u32string toUtf32() const;   // one code point per character
    static ystr fromCodePoint(unsigned int codePoint);
    static ystr fromUtf16(const char16_t* units);            // each unit encoded by itself
    static ystr fromUtf32(const unsigned int* codePoints);   // zero-terminated
    static ystr fromUtf32(const char32_t* codePoints);       // zero-terminated
    static ystr fromUtf32(yarray<unsigned int> codePoints);

    // printf-style formatting; a text of 32,768 bytes or more gives the empty text.
    static ystr format(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    static ystr vformat(const char* fmt, va_list args);
};

ystr operator+(const char* left, const ystr& right);
inline bool operator==(const char* left, const ystr& right) { return right == left; }
inline bool operator!=(const char* left, const ystr& right) { return !(right == left); }

namespace yktypes {

// Byte-wise over the whole of both texts, NUL bytes included (the members above read the prefix or
// suffix as a C string).
inline bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
inline bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace yktypes

template <>
struct std::hash<ystr> {
    // Hashes what equality compares: the bytes up to the first NUL.
    std::size_t operator()(const ystr& text) const noexcept {
        return std::hash<std::string_view>()(std::string_view(text.c_str()));
    }
};
