#pragma once
// Property descriptions and the text forms of property values.
//
// Every class keeps one static list of its properties, built on first use as its base class's full
// list followed by its own entries, and reads and writes them by name as text: getProperty and
// setProperty check the class's own names first and pass any other name to the base class.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <initializer_list>

namespace tarvoui {

struct PropertyDescription {
    enum Type { Int = 0, Float = 1, Char = 2, UChar = 3, Bool = 4, String = 5, Enum = 6, Rect = 7, Vec2 = 8, Color = 9 };

    PropertyDescription(const ystr& name, Type type) : name(name), type(type) {}

    ystr name;
    Type type;
};

using PropertyDescriptions = yarray<PropertyDescription>;

// A class's list: the base list, then the class's own entries (and, for a class with a second base,
// that base's list through the second form).
PropertyDescriptions chainPropertyDescriptions(const PropertyDescriptions& base,
                                               std::initializer_list<PropertyDescription> own);
PropertyDescriptions chainPropertyDescriptions(const PropertyDescriptions& base, const PropertyDescriptions& more);

// Text forms of the value types.
namespace propertytext {
ystr fromInt(int value);      // "%d"
ystr fromFloat(float value);  // "%f"
ystr fromBool(bool value);    // "1" or "0"
int toInt(const ystr& text);      // a "%d" read, INT_MAX or INT_MIN beyond int; 0 when nothing parses
float toFloat(const ystr& text);  // a "%f" scan; 0 when nothing parses
bool toBool(const ystr& text);    // false for "", "0" and "false" in any letter case

// A number given for a property: what its text, written with 14 significant digits ("%.14g", the form
// in which scripts pass numbers), reads as through toFloat, toInt or toBool, found without writing
// the text. The first two answer false where reading the text could give another value than the
// number's own rounding (next to a rounding boundary, out of range, written with an exponent); the
// caller then reads the text.
bool floatFromNumber(double number, float& value);
bool intFromNumber(double number, int& value);
bool boolFromNumber(double number);
}  // namespace propertytext

}  // namespace tarvoui
