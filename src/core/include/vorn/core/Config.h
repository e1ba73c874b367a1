#pragma once
// The configuration map: every setting of the game by key, filled from the configuration files
// before start-up and read by every part of the engine.
//
// Files are lines of "<key>: <value>"; "[section]" lines put "section." before the keys that follow
// ("[]" clears it); empty lines and lines starting with "#" or "--" are ignored. The game's
// "cfg/vorn.cfg" is read first, then the player's "vorn.cfg" in the per-user data folder, then
// "cfg/vorn.cfg.local". "cfg.<key>" entries give defaults and name the settings kept in the player's
// copy; "<variable>/<value>.<key>" entries set <key> when the variable has that value.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace vorn {

// Key to value, ordered by byte-wise key comparison. Values are kept exactly as read.
using CfgMap = ymap<ystr, ystr>;

// The live engine's map, empty until the configuration is loaded. Direct access through operator[]
// adds a missing key with an empty value, so later reads see it as defined.
CfgMap& cfgMap();

// The value of the key, the empty text when it is absent. Never adds an entry.
ystr getCfgValue(const ystr& key);

// A UTF-8 byte-order mark at the start of a text file (Windows editors write one), removed.
ystr withoutByteOrderMark(const ystr& text);

// Why the key or value could not be written to a configuration file and read back the same, or the
// empty text when it can: line breaks and NUL in either, and in the key ": " or a start that reads as
// a comment or a section.
ystr unstorableCfgEntry(const ystr& key, const ystr& value);

// Parses configuration text. A UTF-8 byte-order mark at the start is skipped and every "\r" removed.
// Throws yktypes::exception naming the first line that is not a comment, a section or a key line.
CfgMap parseCfgText(const ystr& text);
// Reads a configuration file (through the resource layer, or as a plain file) and parses it. File
// errors of the reading layer pass through.
CfgMap parseCfg(const ystr& path, bool fromResource);

// Loads the three files into the configuration map, derives the conditional and default keys and
// writes the player's copy on the first run. The map is replaced only when everything loaded. On an
// error the message is logged; with showErrors a "VORN ERROR" box shows it and the program ends with
// exit code 1, otherwise the call returns false.
bool loadCfg(bool showErrors);

// Writes every "cfg.<key>" setting as "<key>: <current value>" lines, replacing the file atomically:
// a failed write leaves the old file as it was (and throws). Keys that loadCfg refuses from the
// player's copy (those that set "-e") are left out.
void writeCfgFile(const ystr& path);
// writeCfgFile on "vorn.cfg" in the per-user data folder.
void saveUserCfg();

} // namespace vorn
