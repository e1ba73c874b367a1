#include <vorn/core/Config.h>

#include <cstdlib>

#include <tarvo/messagebox.h>
#include <vorn/core/Engine.h>
#include <vorn/core/FatalReport.h>
#include <yktypes/atomicfile.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

namespace vorn {

namespace {

const char* const kLogTag = "vorn";
const char* const kGameCfg = "cfg/vorn.cfg";
const char* const kLocalCfg = "cfg/vorn.cfg.local";
const char* const kUserCfgName = "vorn.cfg";
// The key whose value is run as Lua at start-up: only the game's own files may set it.
const char* const kLuaStartupKey = "-e";

bool isValidTitle(const ystr& title)
{
    for (const char c : title) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != ' ' && c != '-')
            return false;
    }
    return true;
}

// The text between the first and the second "." of a key; false when it has no ".".
bool secondPart(const ystr& key, ystr& part)
{
    const size_t first = key.find('.');
    if (first == ystr::npos)
        return false;
    const size_t second = key.find('.', first + 1);
    const int start = static_cast<int>(first + 1);
    part = ystr(second == ystr::npos ? key.substr(start) : key.substr(start, static_cast<int>(second - first - 1)));
    return true;
}

// Whether the key sets the target key once the map is merged: itself, or through a conditional key or a
// "cfg" default naming the target after its first ".".
bool setsKey(const ystr& key, const ystr& target)
{
    if (key == target)
        return true;
    if (key.find('/') == ystr::npos && key.compare(0, 3, "cfg") != 0)
        return false;
    ystr derived;
    return secondPart(key, derived) && derived == target;
}

// Keys the player's copy may not hold: it is written by the program and lies in a folder other
// programs can write to, so it never decides what Lua runs at start-up, neither by the key itself nor
// by a key that derives it.
bool refusedInUserCopy(const ystr& key)
{
    return setsKey(key, kLuaStartupKey);
}

// The player's copy, or the local override, laid over the map key by key. Returns false when the
// file was not found.
bool overlay(CfgMap& map, const ystr& path, bool plainFirst, bool isUserCopy)
{
    CfgMap entries;
    if (plainFirst && yktypes::File::exists(path))
        entries = parseCfg(path, false);
    else if (!plainFirst && yktypes::File::exists(yktypes::Resource::makeFullPath(path)))
        entries = parseCfg(path, true);
    else if (yktypes::Resource::exists(path))
        entries = parseCfg(path, true);
    else
        return false;
    if (isUserCopy) {
        for (const ystr& key : entries.keys()) {
            if (!refusedInUserCopy(key))
                continue;
            entries.erase(key);
            const ystr why = key == kLuaStartupKey
                ? ystr("only the game's configuration files may set it")
                : "it sets '" + ystr(kLuaStartupKey) + "', which only the game's configuration files may set";
            yktypes::Log::warn(kLogTag, "Ignoring key '" + key + "' in '" + path + "': " + why);
        }
    }
    for (const auto& [key, value] : entries)
        map[key] = value;
    return true;
}

// Conditional keys and "cfg." defaults, applied to the merged map.
void deriveKeys(CfgMap& map)
{
    CfgMap derived;
    yarray<ystr> conditional;
    for (const ystr& key : map.keys()) {
        if (key.find('/') == ystr::npos)
            continue;
        conditional.push_back(key);
        ystr target;
        if (!secondPart(key, target))
            continue; // nothing to derive without a key after the condition
        const ystr condition(key.substr(0, key.find('.')));
        ystr variable;
        ystr expected;
        condition.split("/", variable, expected);
        if (map[variable] == expected)
            derived[target] = map[key];
    }
    for (const ystr& key : map.keys()) {
        if (key.compare(0, 3, "cfg") != 0)
            continue;
        ystr target;
        if (!secondPart(key, target))
            continue; // "cfg" keys without a "." are plain settings
        auto plain = map.find(target);
        derived[target] = plain != map.end() ? plain->second : map[key];
    }
    for (const auto& [key, value] : derived)
        map[key] = value;
    for (const ystr& key : conditional)
        map.erase(key);
}

} // namespace

ystr getCfgValue(const ystr& key)
{
    auto it = cfgMap().find(key);
    return it == cfgMap().end() ? ystr() : it->second;
}

ystr withoutByteOrderMark(const ystr& text)
{
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? ystr(text.substr(3)) : text;
}

ystr unstorableCfgEntry(const ystr& key, const ystr& value)
{
    const std::string breaks("\r\n\0", 3);
    if (key.find_first_of(breaks) != std::string::npos || key.find(": ") != std::string::npos ||
        key.startsWith("#") || key.startsWith("[") || key.startsWith("--"))
        return "a key cannot hold a line break, NUL or ': ', nor begin with '#', '[' or '--'";
    if (value.find_first_of(breaks) != std::string::npos)
        return "a value cannot hold a line break or NUL";
    return "";
}

CfgMap parseCfgText(const ystr& source)
{
    ystr text = withoutByteOrderMark(source);
    text = text.replace("\r", "");
    CfgMap map;
    ystr prefix;
    for (const ystr& line : text.split("\n")) {
        if (line.empty() || line[0] == '#' || line.compare(0, 2, "--") == 0)
            continue;
        if (line[0] == '[' && line[line.size() - 1] == ']') {
            prefix = line == "[]" ? ystr() : line.replace("[", "").replace("]", "") + ".";
            continue;
        }
        const size_t colon = line.find(": ");
        if (colon == ystr::npos)
            throw yktypes::exception("invalid cfg line '" + line +
                                         "', statements must be in format <key>: <value>. empty lines and #/-- "
                                         "comment lines are ignored.",
                                     "Session.cpp", 351);
        map[prefix + ystr(line.substr(0, colon))] = ystr(line.substr(colon + 2));
    }
    return map;
}

CfgMap parseCfg(const ystr& path, bool fromResource)
{
    try {
        if (fromResource)
            return parseCfgText(yktypes::Resource::readText(path));
        // A plain file is the player's copy: a FIFO or a device in its place is refused, never waited on.
        yktypes::File file(path, yktypes::FileBase::READ, yktypes::FileBase::REGULAR_FILE);
        return parseCfgText(file.readUntil(""));
    } catch (yktypes::exception& error) {
        error.setDataFile(path);
        throw;
    }
}

bool loadCfg(bool showErrors)
{
    // Everything is built in the live map (the per-user folder is named from it), which gets its
    // previous content back when anything fails: a failed reload changes nothing.
    CfgMap previous = std::move(cfgMap());
    try {
        cfgMap() = parseCfg(kGameCfg, true);
        if (!isValidTitle(cfgMap()["title"])) {
            yktypes::exception error(
                "Invalid 'title' property in cfg file, only alphanumeric characters and ' ', '-' are allowed",
                "Session.cpp", 429);
            error.setDataFile(kGameCfg);
            throw error;
        }
        const ystr folder = getUserFolder();
        yktypes::Log::setFilename(folder + "game.log");

        const ystr userCopy = yktypes::Dir::joinPath(folder, kUserCfgName);
        const bool writeUserCopy = !overlay(cfgMap(), userCopy, true, true);
        overlay(cfgMap(), kLocalCfg, false, false);
        deriveKeys(cfgMap());
        if (writeUserCopy)
            saveUserCfg();
        return true;
    } catch (const yktypes::exception& e) {
        cfgMap() = std::move(previous);
        const ystr message = e.getMessage();
        yktypes::Log::write(kLogTag, message, 4);
        if (!showErrors)
            return false;
        reportFatalErrorPlace(e);
        tarvo::messageBox("VORN ERROR", message, tarvo::MessageBoxButton::OK, 0, nullptr, ymap<int, ystr>());
        tarvo::exitAfterFatalError(EXIT_FAILURE);
    }
}

void writeCfgFile(const ystr& path)
{
    ystr text;
    for (const auto& [key, value] : cfgMap()) {
        if (key.compare(0, 4, "cfg.") != 0)
            continue;
        const ystr name(key.substr(4));
        // What the reader would refuse (and warn about on every start) is left out.
        if (refusedInUserCopy(name))
            continue;
        text += name + ": " + getCfgValue(name) + "\n";
    }
    yktypes::replaceFile(path, text.data(), text.size());
}

void saveUserCfg()
{
    writeCfgFile(yktypes::Dir::joinPath(getUserFolder(), kUserCfgName));
}

} // namespace vorn
