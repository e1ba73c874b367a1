#pragma once
// Building a class's property list: its base's full list followed by its own entries.

#include <initializer_list>

#include <tarvoparticle/properties.h>

namespace tarvoparticle {

inline PropertyList extendList(PropertyList base, const PropertyList& own) {
    base.insert(base.end(), own.begin(), own.end());
    return base;
}

}  // namespace tarvoparticle
