/*
 * Holds the image names for the parts of a scroll bar, one set for each orientation. Forward and
 * backward become down and up in the vertical set, right and left in the horizontal one. The names
 * are bare, without folder or file extension, and have to match the images a skin supplies.
 */
#include "tarvoui/scrollbarskins.h"

namespace tarvoui {

// The background has a single name, while the other parts have one for each of the normal, hover
// and pushed states.
const ystr ScrollBarVSkinNames::SkinNameBackground = "v_background";
const ystr ScrollBarVSkinNames::SkinNameSliderNormal = "v_slider_normal";
const ystr ScrollBarVSkinNames::SkinNameSliderHover = "v_slider_hover";
const ystr ScrollBarVSkinNames::SkinNameSliderPushed = "v_slider_pushed";
const ystr ScrollBarVSkinNames::SkinNameForwardNormal = "down_normal";
const ystr ScrollBarVSkinNames::SkinNameForwardHover = "down_hover";
const ystr ScrollBarVSkinNames::SkinNameForwardPushed = "down_pushed";
const ystr ScrollBarVSkinNames::SkinNameBackwardNormal = "up_normal";
const ystr ScrollBarVSkinNames::SkinNameBackwardHover = "up_hover";
const ystr ScrollBarVSkinNames::SkinNameBackwardPushed = "up_pushed";

const ystr ScrollBarHSkinNames::SkinNameBackground = "h_background";
const ystr ScrollBarHSkinNames::SkinNameSliderNormal = "h_slider_normal";
const ystr ScrollBarHSkinNames::SkinNameSliderHover = "h_slider_hover";
const ystr ScrollBarHSkinNames::SkinNameSliderPushed = "h_slider_pushed";
const ystr ScrollBarHSkinNames::SkinNameForwardNormal = "right_normal";
const ystr ScrollBarHSkinNames::SkinNameForwardHover = "right_hover";
const ystr ScrollBarHSkinNames::SkinNameForwardPushed = "right_pushed";
const ystr ScrollBarHSkinNames::SkinNameBackwardNormal = "left_normal";
const ystr ScrollBarHSkinNames::SkinNameBackwardHover = "left_hover";
const ystr ScrollBarHSkinNames::SkinNameBackwardPushed = "left_pushed";

}  // namespace tarvoui
