#pragma once
// The configuration map: every setting of the game by key, filled from the configuration files
// before start-up and read by every part of the engine.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

// Key to value, ordered by byte-wise key comparison. Values are kept exactly as read.
using CfgMap = ymap<ystr, ystr>;

// The one map of the process, empty until the configuration is loaded. Direct access through
// operator[] adds a missing key with an empty value, so later reads see it as defined.
extern CfgMap cfgMap;

// The value of the key, the empty text when it is absent. Never adds an entry.
ystr getCfgValue(const ystr& key);
