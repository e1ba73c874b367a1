#pragma once
// The object that shows one image in its rectangle; the base of the image buttons and of many engine
// objects. A box created with a size of -1 takes that size from the first image it gets.
//
// A subclass reacts to events by overriding notifyEvent and the triggerEvent forms of EventReceiver
// (all virtual; one that overrides a single form adds `using ImageBox::triggerEvent;`), and to input
// through the handle* slots of Object.

#include <tarvoui/image.h>
#include <tarvoui/object.h>

namespace tarvoui {

class Image;

class ImageBox : public Object {
public:
    ImageBox(const ystr& name, vtypes::Rectangle rect);
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ImageBox(name, rect); }

    ystr getClassName() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    yarray<Image*> getUsedImages() override;
    void drawContent() override;

    static const PropertyDescriptions& propertyDescriptions();

    virtual Image* getImage() const;
    // The one place where the image and its name change.
    virtual void setImage(Image* image);
    virtual ystr getImageName() const;
    // The image of that name through the box's dataset ("null", the dataset's own names and names
    // qualified with another dataset's name); an unknown name throws and the box keeps its image.
    virtual void setImageByName(const ystr& name);
    // False, changing nothing, when the name equals the current image name; else setImageByName.
    virtual bool trySetImageByName(const ystr& name);

    // Size and centre from the image's source rectangle; nothing is notified.
    void resizeToImage();

    // An image of another dataset is dropped when that dataset unloads: the name then reads "null".
    ImageHold image{&imageName};
    ystr imageName;

protected:
    // The colour drawContent draws with: the object's colour, its alpha times the parent's derived
    // alpha (with inherit_alpha) and halved while disabled (with use_disabled_alpha).
    tarvo::Color getDrawColor() const;
    bool isDrawnDisabled() const;
    // Resolves an image name through the dataset.
    Image* findImage(const ystr& name) const;
};

}  // namespace tarvoui
