#pragma once
// Two buttons built on the image button: one that flips a toggled state on every click and then shows a
// second set of state images, and one that draws a text over its image whose colour follows the button's
// hover, pushed and disabled states.

#include <tarvoui/imagebutton.h>
#include <tarvoui/label.h>

namespace tarvoui {

class ToggleButton : public ImageButton {
public:
    ToggleButton(const ystr& name, vtypes::Rectangle rect) : ImageButton(name, rect) {}
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ToggleButton(name, rect); }

    ystr getClassName() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    // While toggled, the toggled images stand in for the four state images.
    void update(float timeDelta) override;
    void drawContent() override;
    yarray<Image*> getUsedImages() override;
    // A release the image button takes flips the state; its "Click" is queued before the flip.
    bool handleMouseUp(int keyCode) override;

    static const PropertyDescriptions& propertyDescriptions();

    void setToggledImage(Image* image);
    void setToggledHoverImage(Image* image);
    void setToggledPushedImage(Image* image);
    void setToggledDisabledImage(Image* image);
    ystr getToggledImageName() const { return toggledImageName; }
    ystr getToggledHoverImageName() const { return toggledHoverImageName; }
    ystr getToggledPushedImageName() const { return toggledPushedImageName; }
    ystr getToggledDisabledImageName() const { return toggledDisabledImageName; }
    // False, changing nothing, when the name is the one that image has; else the dataset's image.
    bool trySetToggledImageByName(const ystr& name);
    bool trySetToggledHoverImageByName(const ystr& name);
    bool trySetToggledPushedImageByName(const ystr& name);
    bool trySetToggledDisabledImageByName(const ystr& name);

    bool toggled = false;
    // Held like the image box's image: dropped (name "null") when their dataset unloads.
    ImageHold toggledImage{&toggledImageName};
    ImageHold toggledHoverImage{&toggledHoverImageName};
    ImageHold toggledPushedImage{&toggledPushedImageName};
    ImageHold toggledDisabledImage{&toggledDisabledImageName};
    ystr toggledImageName;
    ystr toggledHoverImageName;
    ystr toggledPushedImageName;
    ystr toggledDisabledImageName;

private:
    // One toggled image and its name: set, or set by name unless the name is the stored one.
    static void setSlot(ImageHold& slot, ystr& slotName, Image* img);
    bool trySetSlotByName(ImageHold& slot, ystr& slotName, const ystr& name);
    // Runs step with the toggled images in the state images' places when toggled.
    template <class Step>
    void withStateImages(Step step);
};

class TextImageButton : public ImageButton, public LabelBase {
public:
    using EventReceiver::triggerEvent;

    TextImageButton(const ystr& name, vtypes::Rectangle rect);
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new TextImageButton(name, rect); }

    void notifyEvent(const ystr& type, EventInfo* args) override;
    ystr getClassName() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void drawContent() override;

    // The carrier's side of LabelBase, shared with ImageButton's.
    Dataset* getDataset() const override { return ImageButton::getDataset(); }

    tarvo::Color hoverTextColor{127, 127, 127, 255};
    tarvo::Color pushedTextColor{51, 51, 51, 51};
    tarvo::Color disabledTextColor{127, 127, 127, 255};
    bool useHoverTextColor = false;
    bool usePushedTextColor = false;
    bool useDisabledTextColor = false;
};

}  // namespace tarvoui
