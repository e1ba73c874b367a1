// String, conversion and checksum hot paths against the plain standard library, libc and zlib.

#include "yktypes/numeric.h"
#include "yktypes/path.h"
#include "yktypes/ystr.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <locale.h>
#include <string>
#include <vector>

namespace {

// Each "ours" benchmark reports this as its "limit" counter; the functions themselves compare
// nothing against it. The "ref" partner shares the name up to the last slash and carries no
// counter.
constexpr double kLimit = 1.5;

// A property line as datasets carry them: 64 comma-separated fields.
std::string csvLine() {
    // Stepping by 37 modulo 1000 gives 64 different fields of uneven length: field0, field37,
    // field74 and so on.
    std::string line;
    for (int i = 0; i < 64; ++i) {
        if (i)
            line += ',';
        line += "field" + std::to_string(i * 37 % 1000);
    }
    return line;
}

// Mixed text: mostly ASCII with Latin, Cyrillic and CJK characters and an emoji.
std::string mixedText() {
    // Whole phrases are appended, so no character is cut at the end. A phrase is 45 bytes: 91 of
    // them give 4095, still below 4096, so a 92nd brings the text to 4140 bytes.
    std::string text;
    while (text.size() < 4096)
        text += "Hello, w\xC3\xB6rld! \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x98\x80 text ";
    return text;
}

void Split_ours(benchmark::State& state) {
    // The input is built before the loop, so only the split itself is timed.
    ystr line(csvLine());
    for (auto _ : state)
        benchmark::DoNotOptimize(line.split(','));
    state.counters["limit"] = kLimit;
}
void Split_ref(benchmark::State& state) {
    std::string line = csvLine();
    for (auto _ : state) {
        std::vector<std::string> parts;
        std::size_t pos = 0;
        // The loop stores the 63 fields that end at a comma; the last field has none after it and
        // is added below. Moving pos to at + 1 skips the comma.
        for (std::size_t at; (at = line.find(',', pos)) != std::string::npos; pos = at + 1)
            parts.push_back(line.substr(pos, at - pos));
        parts.push_back(line.substr(pos));
        benchmark::DoNotOptimize(parts);
    }
}
BENCHMARK(Split_ours)->Name("Split/ours");
BENCHMARK(Split_ref)->Name("Split/ref");

void Replace_ours(benchmark::State& state) {
    ystr text(mixedText());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.replace("text", "words"));
    state.counters["limit"] = kLimit;
}
void Replace_ref(benchmark::State& state) {
    std::string text = mixedText();
    const std::string what = "text", with = "words";
    for (auto _ : state) {
        std::string result;
        std::size_t pos = 0;
        // The search goes on behind each match in the source, so matches never overlap and
        // inserted words are not searched again. The text after the last match is appended after
        // the loop.
        for (std::size_t at; (at = text.find(what, pos)) != std::string::npos; pos = at + what.size())
            result.append(text, pos, at - pos).append(with);
        result.append(text, pos, std::string::npos);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(Replace_ours)->Name("Replace/ours");
BENCHMARK(Replace_ref)->Name("Replace/ref");

// Covers signs, leading blanks, the largest 32-bit int and a number with a letter behind it:
// strtol stops at the letter, so "7x" gives 7.
const char* const kInts[] = {"0", "42", "-17", "123456", "  2147483647", "-99", "7x", "65535"};
const char* const kFloats[] = {"0.5", "3.14159", "-2.75", "100", "1e-3", "12345.678", "  -0.001", "640.0"};

void ToInt_ours(benchmark::State& state) {
    std::vector<ystr> texts(std::begin(kInts), std::end(kInts));
    for (auto _ : state)
        for (const ystr& t : texts)
            benchmark::DoNotOptimize(t.toInt());
    state.counters["limit"] = kLimit;
}
// Every value in kInts fits an int, so narrowing the long from strtol loses nothing.
void ToInt_ref(benchmark::State& state) {
    std::vector<std::string> texts(std::begin(kInts), std::end(kInts));
    for (auto _ : state)
        for (const std::string& t : texts)
            benchmark::DoNotOptimize(static_cast<int>(std::strtol(t.c_str(), nullptr, 10)));
}
BENCHMARK(ToInt_ours)->Name("ToInt/ours");
BENCHMARK(ToInt_ref)->Name("ToInt/ref");

void ToFloat_ours(benchmark::State& state) {
    std::vector<ystr> texts(std::begin(kFloats), std::end(kFloats));
    for (auto _ : state)
        for (const ystr& t : texts)
            benchmark::DoNotOptimize(t.toFloat());
    state.counters["limit"] = kLimit;
}
void ToFloat_ref(benchmark::State& state) {
    std::vector<std::string> texts(std::begin(kFloats), std::end(kFloats));
    for (auto _ : state)
        for (const std::string& t : texts)
            benchmark::DoNotOptimize(std::strtof(t.c_str(), nullptr));
}
BENCHMARK(ToFloat_ours)->Name("ToFloat/ours");
BENCHMARK(ToFloat_ref)->Name("ToFloat/ref");

void Format_ours(benchmark::State& state) {
    // Counting up changes the last argument on each pass, so the calls do not all format the same
    // text.
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ystr::format("[%s] object '%s' at %f, %f (%d)", "ui", "button_ok", 12.5, 7.25, ++i));
    state.counters["limit"] = kLimit;
}
void Format_ref(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        char buffer[257];
        // snprintf returns the length the full text needs, even if it had to cut it. Using n as
        // the string's length is right only while the text fits in 256 characters; here it is 49
        // characters plus the digits of i.
        int n = std::snprintf(buffer, sizeof(buffer), "[%s] object '%s' at %f, %f (%d)", "ui", "button_ok", 12.5, 7.25, ++i);
        benchmark::DoNotOptimize(std::string(buffer, static_cast<std::size_t>(n)));
    }
}
BENCHMARK(Format_ours)->Name("Format/ours");
BENCHMARK(Format_ref)->Name("Format/ref");

// The C library's UTF-8 decoding runs in a UTF-8 locale of this thread.
locale_t utf8Locale() {
    // Created on the first call and kept for the rest of the process, so later calls cost nothing.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

void Utf32_ours(benchmark::State& state) {
    ystr text(mixedText());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.toUtf32());
    state.counters["limit"] = kLimit;
}
void Utf32_ref(benchmark::State& state) {
    std::string text = mixedText();
    // uselocale affects this thread alone. The former locale is put back after the loop, so
    // benchmarks that run later on the same thread do not inherit this one.
    locale_t previous = uselocale(utf8Locale());
    for (auto _ : state) {
        // No character takes less than one byte, so one wide character per byte is always room
        // enough; the resize below trims the string to the n characters decoded.
        std::wstring result(text.size(), L'\0');
        // mbsrtowcs moves this pointer and updates the conversion state, so both start afresh on
        // each pass.
        const char* source = text.c_str();
        std::mbstate_t mb{};
        std::size_t n = std::mbsrtowcs(result.data(), &source, result.size(), &mb);
        result.resize(n);
        benchmark::DoNotOptimize(result);
    }
    uselocale(previous);
}
BENCHMARK(Utf32_ours)->Name("Utf8ToUtf32/ours");
BENCHMARK(Utf32_ref)->Name("Utf8ToUtf32/ref");

void Utf16_ours(benchmark::State& state) {
    ystr text(mixedText());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.toUtf16());
    state.counters["limit"] = kLimit;
}
// A plain decode loop: the length from the lead byte, the code point from the continuation bytes,
// one unit per character (its low 16 bits, as toUtf16 gives), no checks beyond the end of the text.
void Utf16_ref(benchmark::State& state) {
    const std::string text = mixedText();
    for (auto _ : state) {
        std::u16string result;
        // A character of one to four bytes gives one unit, so the byte count is an upper bound and
        // the string never has to grow.
        result.reserve(text.size());
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* end = p + text.size();
        while (p < end) {
            const unsigned lead = *p;
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (end - p < length)
                break;
            // The mask drops the length marker from the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or
            // 4 bytes. For C3 B6 the lead leaves 3, and (3 << 6) | 0x36 gives 0xF6.
            unsigned code = length == 1 ? lead : lead & (0x7Fu >> length);
            for (int k = 1; k < length; ++k)
                code = (code << 6) | (p[k] & 0x3Fu);
            // The cast drops the bits above 16: the emoji decodes to 0x1F600 and is stored as the
            // single unit 0xF600, not as a surrogate pair.
            result.push_back(static_cast<char16_t>(code));
            p += length;
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(Utf16_ours)->Name("Utf8ToUtf16/ours");
BENCHMARK(Utf16_ref)->Name("Utf8ToUtf16/ref");

std::vector<unsigned char> checksumData() {
    std::vector<unsigned char> data(64 * 1024);
    // Each byte is bits 13 to 20 of its index times a constant: varied data, yet the same for both
    // benchmarks and on every run.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    return data;
}

void Crc32_ours(benchmark::State& state) {
    auto data = checksumData();
    for (auto _ : state)
        benchmark::DoNotOptimize(yktypes::crc32(data.data(), data.size()));
    state.counters["limit"] = kLimit;
    // Lets the report show bytes per second: 65536 bytes for each pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
// zlib's crc32 returns its starting value when given a null buffer, so the inner call supplies the
// seed for the outer one.
void Crc32_ref(benchmark::State& state) {
    auto data = checksumData();
    for (auto _ : state)
        benchmark::DoNotOptimize(::crc32(::crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(Crc32_ours)->Name("Crc32/64KiB/ours");
BENCHMARK(Crc32_ref)->Name("Crc32/64KiB/ref");

// A sound link of 30,000 path parts, resolved in one pass: against a plain join of the same parts.
yarray<ystr> manyParts() {
    yarray<ystr> parts;
    // Every seventh part is "folder", 4286 of them, and the other 25714 are "a". With 29999
    // slashes the plain join is 81429 characters long.
    for (int i = 0; i < 30000; ++i)
        parts.push_back(ystr(i % 7 == 0 ? "folder" : "a"));
    return parts;
}
void JoinPaths_ours(benchmark::State& state) {
    const yarray<ystr> parts = manyParts();
    for (auto _ : state)
        benchmark::DoNotOptimize(yktypes::Dir::joinPaths(parts));
    state.counters["limit"] = kLimit;
}
void JoinPaths_ref(benchmark::State& state) {
    std::vector<std::string> parts;
    // Converted to std::string before timing starts, so the loop below measures joining alone.
    for (const ystr& part : manyParts())
        parts.push_back(part);
    for (auto _ : state) {
        // Starting from the first part puts slashes only between parts. front() needs at least one
        // part, which manyParts guarantees.
        std::string joined = parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i) {
            joined += '/';
            joined += parts[i];
        }
        benchmark::DoNotOptimize(joined);
    }
}
BENCHMARK(JoinPaths_ours)->Name("JoinPaths/ours");
BENCHMARK(JoinPaths_ref)->Name("JoinPaths/ref");

} // namespace
