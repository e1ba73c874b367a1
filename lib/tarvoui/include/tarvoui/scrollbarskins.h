#pragma once
// The names of the parts of a skinned scroll bar; a skin's image names end in them. The vertical and
// horizontal scroll bars take them over as their own static members.

#include <yktypes/ystr.h>

namespace tarvoui {

struct ScrollBarVSkinNames {
    static const ystr SkinNameBackground;
    static const ystr SkinNameSliderNormal;
    static const ystr SkinNameSliderHover;
    static const ystr SkinNameSliderPushed;
    static const ystr SkinNameForwardNormal;
    static const ystr SkinNameForwardHover;
    static const ystr SkinNameForwardPushed;
    static const ystr SkinNameBackwardNormal;
    static const ystr SkinNameBackwardHover;
    static const ystr SkinNameBackwardPushed;
};

struct ScrollBarHSkinNames {
    static const ystr SkinNameBackground;
    static const ystr SkinNameSliderNormal;
    static const ystr SkinNameSliderHover;
    static const ystr SkinNameSliderPushed;
    static const ystr SkinNameForwardNormal;
    static const ystr SkinNameForwardHover;
    static const ystr SkinNameForwardPushed;
    static const ystr SkinNameBackwardNormal;
    static const ystr SkinNameBackwardHover;
    static const ystr SkinNameBackwardPushed;
};

}  // namespace tarvoui
