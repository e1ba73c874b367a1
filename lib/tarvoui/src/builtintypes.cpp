/*
 * Lists the built-in widget and animator classes as pairs of a name and a create function, and
 * sets the codes that buttons accept by default. The tables hold only function addresses, so no
 * widget or animator exists until a factory is called. Reading the tables changes nothing, while
 * initBuiltinDefaults writes to state that all buttons share.
 */
#include "builtintypes.h"

#include "tarvoui/animators.h"
#include "tarvoui/buttonbase.h"
#include "tarvoui/coloredquad.h"
#include "tarvoui/container.h"
#include "tarvoui/editbox.h"
#include "tarvoui/imagebox.h"
#include "tarvoui/imagebutton.h"
#include "tarvoui/label.h"
#include "tarvoui/progress.h"
#include "tarvoui/scrollarea.h"
#include "tarvoui/scrollbar.h"
#include "tarvoui/togglebutton.h"

namespace tarvoui {

// Each widget class adds its line here, keeping the order: "CallbackObject", "ColoredQuad", "Container",
// "EditBox", "ImageBox", "ImageButton", "Label", "ProgressBar", "ProgressCircle", "ScrollArea",
// "ScrollBarButtonBackground", "ScrollBarButtonBackward", "ScrollBarButtonForward",
// "ScrollBarButtonSlider", "ScrollBarH", "ScrollBarV", "TextImageButton", "ToggleButton".
const std::vector<BuiltinObjectType>& builtinObjectTypes() {
    // Built on the first call and kept for the rest of the program, so a caller may hold on to the
    // reference. Being local to the function, the table is also ready for a static initializer in
    // another file.
    static const std::vector<BuiltinObjectType> types = {
        {"CallbackObject", &CallbackObject::create},
        {"ColoredQuad", &ColoredQuad::create},
        {"Container", &Container::create},
        {"EditBox", &EditBox::create},
        {"ImageBox", &ImageBox::create},
        {"ImageButton", &ImageButton::create},
        {"Label", &Label::create},
        {"ProgressBar", &ProgressBar::create},
        {"ProgressCircle", &ProgressCircle::create},
        {"ScrollArea", &ScrollArea::create},
        {"ScrollBarButtonBackground", &ScrollBarButtonBackground::create},
        {"ScrollBarButtonBackward", &ScrollBarButtonBackward::create},
        {"ScrollBarButtonForward", &ScrollBarButtonForward::create},
        {"ScrollBarButtonSlider", &ScrollBarButtonSlider::create},
        {"ScrollBarH", &ScrollBarH::create},
        {"ScrollBarV", &ScrollBarV::create},
        {"TextImageButton", &TextImageButton::create},
        {"ToggleButton", &ToggleButton::create},
    };
    return types;
}

// Each animator class adds its line here, keeping the order: "AlphaChanger", "BlueChanger",
// "FrameAnimation", "GreenChanger", "MoverX", "MoverY", "RedChanger", "ResizerX", "ResizerY", "Rotator",
// "ScalerX", "ScalerY", "TiledScrollerX", "TiledScrollerY".
const std::vector<BuiltinAnimatorType>& builtinAnimatorTypes() {
    using namespace Animators;
    // The classes live in the Animators namespace, but the names are listed without it: "MoverX"
    // stands for Animators::MoverX.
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
    // These values repeat the initial ones of ButtonBase::allowedKeys and allowedButtons, so a new
    // default has to be entered in both places or it will differ before and after this call.
    ButtonBase::setAllowedKeys(yarray<int>{1});
    ButtonBase::setAllowedButtons(yarray<int>{11});
}

}  // namespace tarvoui
