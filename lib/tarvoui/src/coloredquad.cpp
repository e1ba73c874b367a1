/*
 * One object fills its rectangle with its derived color; the other hands updating and drawing to
 * callbacks, each skipped when unset.
 */
#include "tarvoui/coloredquad.h"

#include <tarvo/rendersystem.h>

namespace tarvoui {

ystr ColoredQuad::getClassName() const { return "ColoredQuad"; }

void ColoredQuad::drawContent() {
    if (tarvo::renderSystem)
        tarvo::renderSystem->drawFilledRect(getDrawRect(), getDerivedColor());
}

ystr CallbackObject::getClassName() const { return "CallbackObject"; }

void CallbackObject::update(float timeDelta) {
    if (updateCallback)
        updateCallback(timeDelta);
    // Runs after the callback, so the base update sees its changes.
    Object::update(timeDelta);
}

void CallbackObject::drawContent() {
    if (drawCallback)
        drawCallback(this);
}

}  // namespace tarvoui
