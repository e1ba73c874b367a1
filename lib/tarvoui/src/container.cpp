/*
 * A plain object whose constructor passes on name and rectangle and sets a debug color.
 */
#include "tarvoui/container.h"

namespace tarvoui {

Container::Container(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {
    debugColor = tarvo::Color(255, 127, 0, 32);
}

Container::~Container() = default;

ystr Container::getClassName() const { return "Container"; }

}  // namespace tarvoui
