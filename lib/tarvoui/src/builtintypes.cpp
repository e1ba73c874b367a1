#include "builtintypes.h"

namespace tarvoui {

// Each widget class adds its line here, keeping the order: "CallbackObject", "ColoredQuad", "Container",
// "EditBox", "ImageBox", "ImageButton", "Label", "ProgressBar", "ProgressCircle", "ScrollArea",
// "ScrollBarButtonBackground", "ScrollBarButtonBackward", "ScrollBarButtonForward",
// "ScrollBarButtonSlider", "ScrollBarH", "ScrollBarV", "TextImageButton", "ToggleButton".
const std::vector<BuiltinObjectType>& builtinObjectTypes() {
    static const std::vector<BuiltinObjectType> types = {
    };
    return types;
}

// Each animator class adds its line here, keeping the order: "AlphaChanger", "BlueChanger",
// "FrameAnimation", "GreenChanger", "MoverX", "MoverY", "RedChanger", "ResizerX", "ResizerY", "Rotator",
// "ScalerX", "ScalerY", "TiledScrollerX", "TiledScrollerY".
const std::vector<BuiltinAnimatorType>& builtinAnimatorTypes() {
    static const std::vector<BuiltinAnimatorType> types = {
    };
    return types;
}

void initBuiltinDefaults() {
    // The button part's accepted mouse keys {1} and controller buttons {11} are reset here.
}

}  // namespace tarvoui
