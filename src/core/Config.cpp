#include <vorn/Config.h>

CfgMap cfgMap;

ystr getCfgValue(const ystr& key)
{
    auto it = cfgMap.find(key);
    return it == cfgMap.end() ? ystr() : it->second;
}
