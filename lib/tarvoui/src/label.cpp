/*
 * Joins Object, which supplies the rectangle, state and derived colour, with LabelBase, which
 * holds and draws the text. Property reads and writes try Object first and move on to LabelBase
 * when it gives no result. Drawing works out the faded colours here and passes them on, background
 * before text so that the text lands on top.
 */
#include "tarvoui/label.h"

namespace tarvoui {

Label::Label(const ystr& name, vtypes::Rectangle rect) : Object(name, rect), LabelBase(this) {
    // Assigned directly instead of through setText(), so construction raises no TextChanged.
    text = "Label: " + name;
    debugColor = tarvo::Color(0, 127, 255, 32);
}

Label::~Label() = default;

void Label::notifyEvent(const ystr& type, EventInfo* args) { LabelBase::notifyEvent(type, args); }

Dataset* Label::getDataset() const { return Object::getDataset(); }

ystr Label::getClassName() const { return "Label"; }

PropertyDescriptions Label::getPropertyDescriptions() const {
    return chainPropertyDescriptions(Object::propertyDescriptions(), LabelBase::propertyDescriptions());
}

ystr Label::getProperty(const ystr& name) const {
    const ystr value = Object::getProperty(name);
    return value.empty() ? LabelBase::getProperty(name) : value;
}

bool Label::setProperty(const ystr& name, const ystr& value) {
    return Object::setProperty(name, value) || LabelBase::setProperty(name, value);
}

double Label::disabledFactor() const {
    const bool dimmed = useDisabledAlpha && (!enabled || (parent && !parent->isDerivedEnabled()));
    return dimmed ? 0.5 : 1.0;
}

void Label::drawContent() {
    const double factor = disabledFactor();
    tarvo::Color drawColor = getDerivedColor();
    drawColor.a = static_cast<unsigned char>(static_cast<int>(drawColor.a * factor));
    tarvo::Color background = backgroundColor;
    // Faded separately, since it starts from its own colour and not from the derived one: alpha
    // 255 becomes 127 when dimmed.
    background.a = static_cast<unsigned char>(static_cast<int>(background.a * factor));
    const vtypes::Rectangle area = getDrawRect();
    drawBackground(area, drawColor, background);
    drawText(drawColor, area);
}

}  // namespace tarvoui
