#pragma once
// How deep TinyXML will nest the elements of a text, measured before TinyXML parses it: its parser
// and its destructor recurse once per level, so a hostile file could exhaust the stack.

#include <cstddef>

namespace ykxml {

// The offset of the first start tag that TinyXML would nest deeper than `limit` levels while parsing
// the NUL-terminated `text`, or npos (static_cast<size_t>(-1)) when there is none.
size_t findNestingBeyond(const char* text, int limit);

}  // namespace ykxml
