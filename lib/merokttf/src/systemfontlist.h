#pragma once
// The platform's list of installed fonts, read by the system font table.

#include <string>
#include <utility>
#include <vector>

namespace merokttf {

// One installed font: the name it is known by and the path of its file.
using SystemFontEntry = std::pair<std::string, std::string>;

// Lists the installed scalable fonts as (display name, file path) pairs: the full name of every face,
// and the family name of every regular face. When a name occurs twice the later entry is the one that
// counts. Returns false when the platform's font list cannot be read.
bool listSystemFonts(std::vector<SystemFontEntry>& entries);

} // namespace merokttf
