#include "tarvoui/property.h"

#include <cstdio>

namespace tarvoui {

PropertyDescriptions chainPropertyDescriptions(const PropertyDescriptions& base,
                                               std::initializer_list<PropertyDescription> own) {
    PropertyDescriptions list(base);
    list.insert(list.end(), own.begin(), own.end());
    return list;
}

PropertyDescriptions chainPropertyDescriptions(const PropertyDescriptions& base, const PropertyDescriptions& more) {
    return base + more;
}

namespace propertytext {

ystr fromInt(int value) { return ystr(value); }
ystr fromFloat(float value) { return ystr(value); }
ystr fromBool(bool value) { return value ? "1" : "0"; }

int toInt(const ystr& text) {
    int value = 0;
    if (std::sscanf(text.c_str(), "%d", &value) != 1)
        return 0;
    return value;
}

float toFloat(const ystr& text) { return text.toFloat(); }

bool toBool(const ystr& text) { return text.toBool(); }

}  // namespace propertytext
}  // namespace tarvoui
