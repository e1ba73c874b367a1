/*
 * Extends the image box to a button that changes its picture with its state. normalImage holds the
 * lasting choice, while the inherited image pointer is a working value: update() picks it anew
 * from the disabled, hovered and pushed state, and drawContent() draws it, tinting the picture
 * where no pushed or hover image was given. The input handlers let ButtonBase judge a press or
 * release first and then raise the matching events.
 */
#include "tarvoui/imagebutton.h"

#include "tarvoui/dataset.h"
#include "tarvoui/event.h"
#include "tarvoui/image.h"
#include "tarvoui/tarvoui.h"

namespace tarvoui {

namespace {

// The dataset's image "null" clears a state image: the button then falls back to its normal image.
Image* stateImage(Image* image) { return dynamic_cast<NullImage*>(image) ? nullptr : image; }

}  // namespace

ImageButton::ImageButton(const ystr& name, vtypes::Rectangle rect) : ImageBox(name, rect), ButtonBase(this) {}

ystr ImageButton::getClassName() const { return "ImageButton"; }

const PropertyDescriptions& ImageButton::propertyDescriptions() {
    using T = PropertyDescription;
    static const PropertyDescriptions list = chainPropertyDescriptions(
        ImageBox::propertyDescriptions(),
        {{"pushed_image", T::String}, {"hover_image", T::String}, {"disabled_image", T::String}});
    return list;
}

PropertyDescriptions ImageButton::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr ImageButton::getProperty(const ystr& key) const {
    if (key == "pushed_image") return pushedImageName;
    if (key == "hover_image") return hoverImageName;
    if (key == "disabled_image") return disabledImageName;
    // An empty string counts as "no answer" from ButtonBase, so a property that is merely empty
    // there is also looked up in ImageBox.
    const ystr fromButton = ButtonBase::getProperty(key);
    return fromButton.empty() ? ImageBox::getProperty(key) : fromButton;
}

bool ImageButton::setProperty(const ystr& key, const ystr& value) {
    if (key == "pushed_image") setPushedImage(findImage(value));
    else if (key == "hover_image") setHoverImage(findImage(value));
    else if (key == "disabled_image") setDisabledImage(findImage(value));
    else return ImageBox::setProperty(key, value);
    return true;
}

// Returns the lasting image, because the inherited pointer may hold a hover, pushed or disabled
// image at the moment.
Image* ImageButton::getImage() const { return normalImage; }

void ImageButton::setImage(Image* img) {
    ImageBox::setImage(img);
    // Copied back after the base has stored pointer and name, so that update() can return to this
    // image whenever a state ends.
    normalImage = image;
    normalImageName = imageName;
}

void ImageButton::setHoverImage(Image* img) {
    hoverImage = stateImage(img);
    // The name comes from the filtered pointer, so choosing the "null" image records the name for
    // no image at all. The pushed and disabled setters work the same way.
    hoverImageName = imageNameOf(hoverImage);
}

void ImageButton::setPushedImage(Image* img) {
    pushedImage = stateImage(img);
    pushedImageName = imageNameOf(pushedImage);
}

void ImageButton::setDisabledImage(Image* img) {
    disabledImage = stateImage(img);
    disabledImageName = imageNameOf(disabledImage);
}

bool ImageButton::trySetHoverImageByName(const ystr& imageName) {
    // The parameter hides the inherited imageName; the comparison is with the current hover
    // image's name, not the normal one.
    if (imageName == hoverImageName)
        return false;
    setHoverImage(findImage(imageName));
    return true;
}

bool ImageButton::trySetPushedImageByName(const ystr& imageName) {
    if (imageName == pushedImageName)
        return false;
    setPushedImage(findImage(imageName));
    return true;
}

// The list can hold duplicates: right after setImage(), image and normalImage are the same pointer
// and both are added. Callers that count images must allow for that.
yarray<Image*> ImageButton::getUsedImages() {
    yarray<Image*> list;
    for (Image* img : {image, normalImage, pushedImage, hoverImage, disabledImage})
        if (img)
            list.push_back(img);
    return list;
}

void ImageButton::update(float timeDelta) {
    // Has to come first, because the choice below depends on hovered.
    refreshHover();
    image = normalImage;
    if (!image && dataset)
        image = dataset->getImage("null");
    if (isDrawnDisabled()) {
        if (disabledImage)
            image = disabledImage;
    } else if (hovered) {
        // Pushed outranks hover even when there is no pushed image: the normal image then stays,
        // and drawContent() darkens it while the cursor is inside.
        if (pushed) {
            if (pushedImage)
                image = pushedImage;
        } else if (hoverImage && showHoverStates) {
            image = hoverImage;
        }
    }
    Object::update(timeDelta);
}

void ImageButton::drawContent() {
    const vtypes::Rectangle r = getDrawRect();
    if (isDrawnDisabled() && disabledImage) {
        // Uses the derived colour directly, so a dedicated disabled image does not get the 0.5
        // alpha factor that getDrawColor() applies to the other images.
        disabledImage->draw(r, getDerivedColor());
        return;
    }
    if (!image && dataset)
        image = dataset->getImage("null");
    if (pushed && !pushedImage && isCursorInside()) {
        tarvo::Color c = getDerivedColor();
        // Stands in for a pushed image by cutting each colour channel to three quarters,
        // truncated: 255 becomes 191 and 100 becomes 75. Alpha is set separately and is not
        // reduced.
        c.r = static_cast<unsigned char>(static_cast<int>(c.r * 0.75f));
        c.g = static_cast<unsigned char>(static_cast<int>(c.g * 0.75f));
        c.b = static_cast<unsigned char>(static_cast<int>(c.b * 0.75f));
        c.a = getDerivedAlpha(nullptr);
        if (image)
            image->draw(r, c);
        return;
    }
    ImageBox::drawContent();
    if (!isDrawnDisabled() && hovered && !pushed && !hoverImage && showHoverStates && image) {
        tarvo::Color glow = getDerivedColor();
        // Stands in for a hover image: the picture just drawn is added over itself at a quarter of
        // the alpha, so 255 gives 63.
        glow.a = static_cast<unsigned char>(getDerivedAlpha(nullptr) / 4);
        const tarvo::BlendMode saved = image->getBlendMode();
        image->setBlendMode(tarvo::BlendMode::Add);
        image->draw(r, glow);
        // The blend mode is stored in the Image, which other objects may share, so leaving Add set
        // would change how they are drawn.
        image->setBlendMode(saved);
    }
}

bool ImageButton::handleMouseDown(int keyCode) {
    if (!ButtonBase::handleMouseDown(keyCode))
        return false;
    triggerEvent(Event::MouseDown, keyCode);
    return true;
}

bool ImageButton::handleMouseUp(int keyCode) {
    const bool clicked = ButtonBase::handleMouseUp(keyCode);
    // MouseUp is raised for a hovered button even if the release makes no click, and it comes
    // before Click. Without a click, the result is whatever that MouseUp trigger returned; with
    // one it is true.
    const bool taken = hovered && triggerEvent(Event::MouseUp, keyCode);
    if (!clicked)
        return taken;
    triggerEvent(Event::Click, keyCode);
    return true;
}

void ImageButton::handleMouseCancel(int keyCode) { ButtonBase::handleMouseCancel(keyCode); }

bool ImageButton::handleMouseMove() { return ButtonBase::handleMouseMove(); }

bool ImageButton::handleButtonDown(int buttonCode) {
    if (!ButtonBase::handleButtonDown(buttonCode))
        return false;
    triggerEvent(Event::ButtonDown, ystr(buttonCode), nullptr);
    return true;
}

bool ImageButton::handleButtonUp(int buttonCode) {
    const bool triggered = ButtonBase::handleButtonUp(buttonCode);
    const ystr code(buttonCode);
    // Keeps the mouse handler's order: ButtonUp while hovered, then ButtonTrigger if ButtonBase
    // accepted the release.
    const bool taken = hovered && triggerEvent(Event::ButtonUp, code, nullptr);
    if (!triggered)
        return taken;
    triggerEvent(Event::ButtonTrigger, code, nullptr);
    return true;
}

}  // namespace tarvoui
