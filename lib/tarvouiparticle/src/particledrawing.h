#pragma once
// What the drawing particle objects share: the colour and the origin they draw their spaces with.

#include <tarvoui/object.h>

namespace tarvouiparticle {

// The object's colour, with its alpha scaled by the parent's derived alpha when it inherits alpha.
inline tarvo::Color particleDrawColour(const tarvoui::Object& object) {
    tarvo::Color colour = object.getColor();
    if (object.inheritAlpha && object.getParent())
        colour.a = static_cast<unsigned char>(
            static_cast<int>(colour.a * object.getParent()->getDerivedAlpha(nullptr) / 255.0));
    return colour;
}

// The centre of the object's rectangle in its draw space (whose origin is the pivot).
inline vtypes::Vector2 particleDrawOffset(const tarvoui::Object& object) {
    const vtypes::Rectangle r = object.getDrawRect();
    return vtypes::Vector2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
}

}  // namespace tarvouiparticle
