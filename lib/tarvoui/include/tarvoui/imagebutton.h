#pragma once
// The framework's button: an image box with four optional state images (normal, hover, pushed,
// disabled). Without a hover image it glows additively while hovered; without a pushed image it darkens
// while pushed. It raises "MouseDown", "MouseUp" and "Click" (and "ButtonDown", "ButtonUp",
// "ButtonTrigger" for controller buttons), and "HoverStarted" and "HoverFinished".

#include <tarvoui/buttonbase.h>
#include <tarvoui/imagebox.h>

namespace tarvoui {

class ImageButton : public ImageBox, public ButtonBase {
public:
    using EventReceiver::triggerEvent;

    ImageButton(const ystr& name, vtypes::Rectangle rect);
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ImageButton(name, rect); }

    ystr getClassName() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;
    yarray<Image*> getUsedImages() override;
    void drawContent() override;
    bool handleMouseDown(int keyCode) override;
    bool handleMouseUp(int keyCode) override;
    void handleMouseCancel(int keyCode) override;
    bool handleMouseMove() override;
    bool handleButtonDown(int buttonCode) override;
    bool handleButtonUp(int buttonCode) override;

    // The normal image: what "image" and the by-name operations of the image box set.
    Image* getImage() const override;
    void setImage(Image* image) override;

    static const PropertyDescriptions& propertyDescriptions();

    void setHoverImage(Image* image);
    void setPushedImage(Image* image);
    void setDisabledImage(Image* image);
    Image* getHoverImage() const { return hoverImage; }
    Image* getPushedImage() const { return pushedImage; }
    Image* getDisabledImage() const { return disabledImage; }
    ystr getHoverImageName() const { return hoverImageName; }
    ystr getPushedImageName() const { return pushedImageName; }
    ystr getDisabledImageName() const { return disabledImageName; }
    bool trySetHoverImageByName(const ystr& name);
    bool trySetPushedImageByName(const ystr& name);

    // ButtonBase's view of the Object part.
    ystr getName() const override { return name; }
    bool isCursorInside() override { return Object::isCursorInside(); }
    int getFocusIndex() const override { return Object::getFocusIndex(); }
    Object* getParent() const override { return parent; }
    Dataset* getDataset() const override { return Object::getDataset(); }

    // Held like the image box's image: dropped (name "null") when their dataset unloads.
    ImageHold normalImage{&normalImageName};
    ImageHold hoverImage{&hoverImageName};
    ImageHold pushedImage{&pushedImageName};
    ImageHold disabledImage{&disabledImageName};
    ystr normalImageName;
    ystr hoverImageName;
    ystr pushedImageName;
    ystr disabledImageName;
};

}  // namespace tarvoui
