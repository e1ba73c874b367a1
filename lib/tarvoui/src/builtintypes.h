#pragma once
// The object and animator types that tarvoui::init registers, in registration order, and the other
// defaults init resets (such as the buttons' accepted keys).

#include "tarvoui/tarvoui.h"

#include <vector>

namespace tarvoui {

struct BuiltinObjectType {
    const char* name;
    ObjectFactory factory;
};

struct BuiltinAnimatorType {
    const char* name;
    AnimatorFactory factory;
};

const std::vector<BuiltinObjectType>& builtinObjectTypes();
const std::vector<BuiltinAnimatorType>& builtinAnimatorTypes();
void initBuiltinDefaults();

}  // namespace tarvoui
