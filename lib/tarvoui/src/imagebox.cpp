/*
 * Draws one image in the object's rectangle and offers it as the string property "image". Setting
 * it by name goes through findImage() to setImage(), which stores pointer and name together;
 * drawing then uses the pointer with a colour whose alpha reflects the parent and the disabled
 * state. The pointers are borrowed: nothing here deletes them, so each image has to outlive its
 * use by the box.
 */
#include "tarvoui/imagebox.h"

#include "tarvoui/dataset.h"
#include "tarvoui/exceptions.h"
#include "tarvoui/image.h"

namespace tarvoui {

ImageBox::ImageBox(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {
    debugColor = tarvo::Color(0, 0, 0, 0);
}

ystr ImageBox::getClassName() const { return "ImageBox"; }

const PropertyDescriptions& ImageBox::propertyDescriptions() {
    static const PropertyDescriptions list =
        chainPropertyDescriptions(Object::propertyDescriptions(), {{"image", PropertyDescription::String}});
    return list;
}

PropertyDescriptions ImageBox::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr ImageBox::getProperty(const ystr& key) const {
    if (key == "image")
        return getImageName();
    return Object::getProperty(key);
}

bool ImageBox::setProperty(const ystr& key, const ystr& value) {
    if (key == "image") {
        setImageByName(value);
        return true;
    }
    return Object::setProperty(key, value);
}

yarray<Image*> ImageBox::getUsedImages() {
    yarray<Image*> list;
    if (image)
        list.push_back(image);
    return list;
}

Image* ImageBox::getImage() const { return image; }

ystr ImageBox::getImageName() const { return imageName; }

void ImageBox::setImage(Image* img) {
    image = img;
    imageName = imageNameOf(img);
    if (!img)
        return;
    const vtypes::Rectangle s = img->getSrcRect();
    // A size of -1 means "take it from the image", tested per axis: with w = -1 and h = 40, a
    // 64x32 source gives w = 64 and center.x = 32 and leaves h at 40. Once filled in, the size no
    // longer follows later images.
    if (rect.w == -1.0f) {
        rect.w = s.w;
        center.x = s.w * 0.5f;
    }
    if (rect.h == -1.0f) {
        rect.h = s.h;
        center.y = s.h * 0.5f;
    }
}

Image* ImageBox::findImage(const ystr& name) const {
    if (dataset)
        return dataset->getImage(name);
    // Outside a dataset only "null" resolves: to no image.
    if (name == "null")
        return nullptr;
    throw _ResourceNotExistsException(name, "Image", "", __FILE__, __LINE__);
}

void ImageBox::setImageByName(const ystr& name) { setImage(findImage(name)); }

bool ImageBox::trySetImageByName(const ystr& name) {
    if (name == imageName)
        return false;
    // The lookup finishes before setImage() starts, so if it throws, the old image and name stay
    // in place.
    setImage(findImage(name));
    return true;
}

void ImageBox::resizeToImage() {
    if (!image)
        return;
    const vtypes::Vector2 size = image->getSrcSize();
    rect.w = size.x;
    rect.h = size.y;
    center = size * 0.5f;
}

bool ImageBox::isDrawnDisabled() const { return !enabled || (parent && !parent->isDerivedEnabled()); }

tarvo::Color ImageBox::getDrawColor() const {
    tarvo::Color c = color;
    if (inheritAlpha) {
        const double f = parent ? parent->getDerivedAlpha(nullptr) / 255.0 : 1.0;
        // The cast truncates: alpha 200 under a parent alpha of 128 gives 100.39, stored as 100.
        // The disabled factor below can then halve it to 50.
        c.a = static_cast<unsigned char>(static_cast<int>(c.a * f));
    }
    const double factor = useDisabledAlpha && isDrawnDisabled() ? 0.5 : 1.0;
    c.a = static_cast<unsigned char>(static_cast<int>(c.a * factor));
    return c;
}

void ImageBox::drawContent() {
    // Replaces just the pointer; imageName keeps what setImage() stored.
    if (!image && dataset)
        image = dataset->getImage("null");
    if (!image)
        return;
    image->draw(getDrawRect(), getDrawColor());
}

}  // namespace tarvoui
