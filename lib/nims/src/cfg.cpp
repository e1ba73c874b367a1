/*
 * Turns text made of bracketed category headers and key/value lines into a list of categories.
 * parseCfg keeps one category open while it walks the lines, and stores it when the next accepted
 * header or the end of the text comes. Lines it cannot use are logged and skipped, so a bad line
 * does not end the parse.
 */
#include "nims/cfg.h"

#include "nims/nims.h"

#include <yktypes/log.h>
#include <yktypes/stream.h>

namespace nims {

const ystr cfgSeparator = ":";

yarray<CfgCategory> parseCfg(const ystr& text)
{
    yarray<CfgCategory> result;
    CfgCategory current;
    for (const ystr& rawLine : text.split('\n', -1, true)) {
        const ystr line = rawLine.trim(' ');
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close == ystr::npos) {
                yktypes::Log::warn(logTag, "Malformed CFG Category in line: " + line);
                continue;
            }
            if (close == 1) {
                yktypes::Log::warn(logTag, "Empty CFG Category not allowed in line: " + line);
                continue;
            }
            // An empty name means that no header was accepted yet, so there is nothing to store.
            if (!current.name.empty())
                result.push_back(current);
            ystr ignored;
            ystr extra;
            // For "[a]:b" the tail "]:b" is split: the bracket goes to ignored and "b" becomes the
            // extra part.
            ystr(line.substr(close)).split(cfgSeparator.c_str(), ignored, extra);
            current = CfgCategory(line.substr(1, close - 1), extra);
            continue;
        }
        ystr key;
        ystr value;
        line.split(cfgSeparator.c_str(), key, value);
        if (current.name.empty()) {
            yktypes::Log::warn(logTag, "No CFG Category defined before line: " + line);
            continue;
        }
        // The first value of a key stays; a repeated key is logged and dropped.
        if (current.entries.count(key)) {
            yktypes::Log::warn(logTag, ystr::format("Key '%s' in CFG Category '[%s]%s%s' defined more than once!",
                                                    key.c_str(), current.name.c_str(), cfgSeparator.c_str(),
                                                    current.extra.c_str()));
            continue;
        }
        current.entries[key] = value;
    }
    if (!current.name.empty())
        result.push_back(current);
    return result;
}

yarray<CfgCategory> parseCfgResource(const ystr& resourceName)
{
    yktypes::Log::debug(logTag, "Parsing CFG resource: " + resourceName);
    return parseCfg(yktypes::Resource::readText(resourceName, ""));
}

} // namespace nims
