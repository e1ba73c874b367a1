#include "builtintypes.h"

#include "tarvoui/animators.h"
#include "tarvoui/coloredquad.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/label.h"

namespace tarvoui {

// Each widget class adds its line here, keeping the order: "CallbackObject", "ColoredQuad", "Container",
// "EditBox", "ImageBox", "ImageButton", "Label", "ProgressBar", "ProgressCircle", "ScrollArea",
// "ScrollBarButtonBackground", "ScrollBarButtonBackward", "ScrollBarButtonForward",
// "ScrollBarButtonSlider", "ScrollBarH", "ScrollBarV", "TextImageButton", "ToggleButton".
const std::vector<BuiltinObjectType>& builtinObjectTypes() {
    static const std::vector<BuiltinObjectType> types = {
        {"CallbackObject", &CallbackObject::create},
        {"ColoredQuad", &ColoredQuad::create},
        {"ImageBox", &ImageBox::create},
        {"Label", &Label::create},
    };
    return types;
}

// Each animator class adds its line here, keeping the order: "AlphaChanger", "BlueChanger",
// "FrameAnimation", "GreenChanger", "MoverX", "MoverY", "RedChanger", "ResizerX", "ResizerY", "Rotator",
// "ScalerX", "ScalerY", "TiledScrollerX", "TiledScrollerY".
const std::vector<BuiltinAnimatorType>& builtinAnimatorTypes() {
    using namespace Animators;
    static const std::vector<BuiltinAnimatorType> types = {
        {"AlphaChanger", &AlphaChanger::create},     {"BlueChanger", &BlueChanger::create},
        {"FrameAnimation", &FrameAnimation::create}, {"GreenChanger", &GreenChanger::create},
        {"MoverX", &MoverX::create},                 {"MoverY", &MoverY::create},
        {"RedChanger", &RedChanger::create},         {"ResizerX", &ResizerX::create},
        {"ResizerY", &ResizerY::create},             {"Rotator", &Rotator::create},
        {"ScalerX", &ScalerX::create},               {"ScalerY", &ScalerY::create},
        {"TiledScrollerX", &TiledScrollerX::create}, {"TiledScrollerY", &TiledScrollerY::create},
    };
    return types;
}

void initBuiltinDefaults() {
    // The button part's accepted mouse keys {1} and controller buttons {11} are reset here.
}

}  // namespace tarvoui
