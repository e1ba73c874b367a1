/*
 * Implements two image buttons: one that flips between two sets of state images when a mouse
 * release is handled, and one that draws a label over its image. The first keeps its base class
 * unaware of toggling by lending it the toggled images for the length of an update or draw. The
 * second merges the properties of its two bases and recolours the label by hover, push and enabled
 * state, undoing these changes after drawing.
 */
#include "tarvoui/togglebutton.h"

#include "tarvoui/image.h"
#include "tarvoui/tarvoui.h"

#include <utility>

namespace tarvoui {

// ---- ToggleButton ----

ystr ToggleButton::getClassName() const { return "ToggleButton"; }

const PropertyDescriptions& ToggleButton::propertyDescriptions() {
    static const PropertyDescriptions list =
        chainPropertyDescriptions(ImageButton::propertyDescriptions(), {{"toggled_image", PropertyDescription::String},
                                                                        {"toggled_hover_image", PropertyDescription::String},
                                                                        {"toggled_pushed_image", PropertyDescription::String},
                                                                        {"toggled_disabled_image", PropertyDescription::String}});
    return list;
}

PropertyDescriptions ToggleButton::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr ToggleButton::getProperty(const ystr& name) const {
    if (name == "toggled_image")
        return toggledImageName;
    if (name == "toggled_hover_image")
        return toggledHoverImageName;
    if (name == "toggled_pushed_image")
        return toggledPushedImageName;
    if (name == "toggled_disabled_image")
        return toggledDisabledImageName;
    return ImageButton::getProperty(name);
}

bool ToggleButton::setProperty(const ystr& name, const ystr& value) {
    // A name equal to the stored one changes nothing but still counts as handled, hence the
    // ignored results and the common return of true.
    if (name == "toggled_image")
        trySetToggledImageByName(value);
    else if (name == "toggled_hover_image")
        trySetToggledHoverImageByName(value);
    else if (name == "toggled_pushed_image")
        trySetToggledPushedImageByName(value);
    else if (name == "toggled_disabled_image")
        trySetToggledDisabledImageByName(value);
    else
        return ImageButton::setProperty(name, value);
    return true;
}

// Runs step with the images of the current state in the slots ImageButton works with. When
// toggled, the four pairs are swapped before the step and back after it, so between calls the
// normal slots hold the normal images and the setters of either set reach the right one. An empty
// toggled slot is lent as it is; no normal image stands in for it.
template <class Step>
void ToggleButton::withStateImages(Step step) {
    if (!toggled) {
        step();
        return;
    }
    std::swap(normalImage, toggledImage);
    std::swap(hoverImage, toggledHoverImage);
    std::swap(pushedImage, toggledPushedImage);
    std::swap(disabledImage, toggledDisabledImage);
    step();
    // The same swaps again restore the slots; a pair added above must be added here too.
    std::swap(normalImage, toggledImage);
    std::swap(hoverImage, toggledHoverImage);
    std::swap(pushedImage, toggledPushedImage);
    std::swap(disabledImage, toggledDisabledImage);
}

void ToggleButton::update(float timeDelta) {
    withStateImages([&] { ImageButton::update(timeDelta); });
}

void ToggleButton::drawContent() {
    withStateImages([&] { ImageButton::drawContent(); });
}

yarray<Image*> ToggleButton::getUsedImages() {
    yarray<Image*> list = ImageButton::getUsedImages();
    // The images of the toggled state are reported whatever toggled says, and one set in two of
    // these slots is listed twice.
    for (Image* img : {toggledImage, toggledHoverImage, toggledPushedImage, toggledDisabledImage})
        if (img)
            list.push_back(img);
    return list;
}

bool ToggleButton::handleMouseUp(int keyCode) {
    if (!ImageButton::handleMouseUp(keyCode))
        return false;
    // Flipped after the base has handled the release, so code run from that call still sees the
    // old state.
    toggled = !toggled;
    return true;
}

// Image and name change together, so the name read through getProperty matches the slot.
void ToggleButton::setSlot(ImageHold& slot, ystr& slotName, Image* img) {
    slot = img;
    slotName = imageNameOf(img);
}

bool ToggleButton::trySetSlotByName(ImageHold& slot, ystr& slotName, const ystr& name) {
    if (name == slotName)
        return false;
    // The stored name is taken from the image found, not from the requested text. Returning true
    // means that the slot was assigned anew.
    setSlot(slot, slotName, findImage(name));
    return true;
}

void ToggleButton::setToggledImage(Image* img) { setSlot(toggledImage, toggledImageName, img); }
void ToggleButton::setToggledHoverImage(Image* img) { setSlot(toggledHoverImage, toggledHoverImageName, img); }
void ToggleButton::setToggledPushedImage(Image* img) { setSlot(toggledPushedImage, toggledPushedImageName, img); }
void ToggleButton::setToggledDisabledImage(Image* img) {
    setSlot(toggledDisabledImage, toggledDisabledImageName, img);
}

bool ToggleButton::trySetToggledImageByName(const ystr& name) {
    return trySetSlotByName(toggledImage, toggledImageName, name);
}
bool ToggleButton::trySetToggledHoverImageByName(const ystr& name) {
    return trySetSlotByName(toggledHoverImage, toggledHoverImageName, name);
}
bool ToggleButton::trySetToggledPushedImageByName(const ystr& name) {
    return trySetSlotByName(toggledPushedImage, toggledPushedImageName, name);
}
bool ToggleButton::trySetToggledDisabledImageByName(const ystr& name) {
    return trySetSlotByName(toggledDisabledImage, toggledDisabledImageName, name);
}

// ---- TextImageButton ----

TextImageButton::TextImageButton(const ystr& name, vtypes::Rectangle rect) : ImageButton(name, rect), LabelBase(this) {
    text = "TextImageButton: " + name;
}

void TextImageButton::notifyEvent(const ystr& type, EventInfo* args) { LabelBase::notifyEvent(type, args); }

ystr TextImageButton::getClassName() const { return "TextImageButton"; }

PropertyDescriptions TextImageButton::getPropertyDescriptions() const {
    return chainPropertyDescriptions(chainPropertyDescriptions(LabelBase::propertyDescriptions(),
                                                               ImageButton::propertyDescriptions()),
                                     {{"hover_text_color", PropertyDescription::Color},
                                      {"pushed_text_color", PropertyDescription::Color},
                                      {"disabled_text_color", PropertyDescription::Color}});
}

ystr TextImageButton::getProperty(const ystr& name) const {
    if (name == "hover_text_color")
        return hoverTextColor.hex();
    if (name == "pushed_text_color")
        return pushedTextColor.hex();
    if (name == "disabled_text_color")
        return disabledTextColor.hex();
    const ystr value = ImageButton::getProperty(name);
    // An empty answer is taken as an unknown property, so the label is also asked when the image
    // button knows the name but has an empty value for it.
    return value.empty() ? LabelBase::getProperty(name) : value;
}

bool TextImageButton::setProperty(const ystr& name, const ystr& value) {
    // Ties a colour to the flag that makes drawContent use it; setting the colour turns the flag
    // on.
    const struct {
        const char* name;
        tarvo::Color* color;
        bool* flag;
    } colours[] = {{"hover_text_color", &hoverTextColor, &useHoverTextColor},
                   {"pushed_text_color", &pushedTextColor, &usePushedTextColor},
                   {"disabled_text_color", &disabledTextColor, &useDisabledTextColor}};
    for (const auto& entry : colours)
        if (name == entry.name) {
            entry.color->set(value);
            *entry.flag = true;
            return true;
        }
    return ImageButton::setProperty(name, value) || LabelBase::setProperty(name, value);
}

void TextImageButton::drawContent() {
    ImageButton::drawContent();
    // State colours are written into the members for this one draw and restored at the end.
    // Otherwise the hover factor would compound: a background alpha of 200 would become 150, then
    // 112 on the next draw.
    const tarvo::Color savedTextColor = textColor;
    const unsigned char savedBackgroundAlpha = backgroundColor.a;

    tarvo::Color c = getDerivedColor();
    const bool disabled = !isDerivedEnabled();
    if (!disabled) {
        if (hovered)
            backgroundColor.a = static_cast<unsigned char>(static_cast<int>(backgroundColor.a * 0.75));
        // A press shows while the cursor is still over the button. A pushed button without its own
        // colour keeps the normal text colour, because the hover branch excludes pushed.
        if (hovered && pushed && usePushedTextColor)
            textColor = pushedTextColor;
        else if (hovered && !pushed && showHoverStates && useHoverTextColor)
            textColor = hoverTextColor;
    } else if (useDisabledTextColor) {
        // An explicit disabled colour takes the place of fading c; without one, c's alpha is
        // halved, 255 giving 127.
        textColor = disabledTextColor;
    } else if (useDisabledAlpha) {
        c.a = static_cast<unsigned char>(c.a / 2);
    }
    const vtypes::Rectangle r = getDrawRect();
    // The background fades even when the text has its own disabled colour, so this test stands
    // apart from the branches above.
    if (useDisabledAlpha && disabled)
        backgroundColor.a = static_cast<unsigned char>(backgroundColor.a / 2);
    drawBackground(r, c, backgroundColor);
    drawText(c, r);

    textColor = savedTextColor;
    backgroundColor.a = savedBackgroundAlpha;
}

}  // namespace tarvoui
