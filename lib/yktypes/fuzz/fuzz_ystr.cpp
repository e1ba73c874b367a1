// Arbitrary bytes through every scanning and conversion operation of ystr: cut-short UTF-8
// sequences, embedded NULs and odd delimiters must never read outside the text.

#include "yktypes/ystr.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the split point between the text and a delimiter and a few numbers.
    std::size_t cut = data[0] % size;
    ystr text(reinterpret_cast<const char*>(data + 1), cut ? cut - 1 : 0);
    std::string delimiterBytes(reinterpret_cast<const char*>(data + 1 + (cut ? cut - 1 : 0)), size - 1 - (cut ? cut - 1 : 0));
    const char* delimiter = delimiterBytes.c_str();
    int n = static_cast<int>(data[0]) - 128;

    text.utf8Size();
    text.utf8Substr(n & 7, n);
    text.toUtf16();
    ystr::fromUtf32(text.toUtf32().c_str());
    ystr::fromUtf16(text.toUtf16().c_str());
    for (std::size_t i = 0; i < text.size(); i += 7) {
        int length = 0;
        text.decodeUtf8At(static_cast<int>(i), &length);
    }
    text.split(delimiter, n % 4, n & 1);
    text.rsplit(delimiter, n % 4, n & 2);
    ystr left, right;
    text.split(delimiter, left, right);
    text.rsplit(delimiter, left, right);
    text.replace(delimiter, "xy");
    text.trim(delimiter[0]);
    text.toInt();
    text.toFloat();
    text.hexToInt();
    text.toBool();
    text.isNumber();
    ystr::format("%s|%d", text.c_str(), n);
    return 0;
}
