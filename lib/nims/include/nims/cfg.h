#pragma once
// CFG text resources: named categories of key/value lines.
//
//   # a comment
//   [game]:extra text
//   UrlStore:https://example.com/store
//
// Lines are trimmed of spaces at both ends; empty lines and lines starting with "#" are comments. "[name]"
// starts a category (the text after a ":" behind the "]" is its extra text); any other line is a key, a
// ":" and a value, both kept as they are. Malformed lines are logged as warnings and skipped: parsing
// never fails.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace nims {

// The separator of keys and values, and of a category's extra text: ":".
extern const ystr cfgSeparator;

struct CfgCategory {
    CfgCategory() = default;
    CfgCategory(const ystr& name, const ystr& extra) : name(name), extra(extra) {}

    ystr name;
    ystr extra;
    ymap<ystr, ystr> entries;
};

// The categories in the order they appear; two blocks of one name are two records.
yarray<CfgCategory> parseCfg(const ystr& text);
// Reads the resource as text without "\r" and parses it. Throws when the resource does not exist.
yarray<CfgCategory> parseCfgResource(const ystr& resourceName);

} // namespace nims
