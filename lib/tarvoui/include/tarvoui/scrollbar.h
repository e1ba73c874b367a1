#pragma once
// Scroll bars: they show and drive a scroll area's offset along one axis. A bar lives under the same
// Container as the area and finds it there at the time of use.
//
// A plain bar (no skin) draws a filled slider in its own colour that fades out once the area stops and
// can hide itself when there is nothing to scroll. A skinned bar creates four image buttons
// (background, slider, forward, backward) whose images are named "<skin>/<part name>"; buttons of the
// four kinds that a dataset puts under the bar take over their roles while they are attached.
//
// Clicking the background pages, the arrow buttons step, dragging the slider moves the area. With a
// grid size, the bar makes the area's inertial motion end on grid lines.

#include <tarvoui/imagebutton.h>
#include <tarvoui/object.h>
#include <tarvoui/scrollbarskins.h>

namespace tarvoui {

class Container;
class ScrollArea;
class ScrollBar;

// The base of the four kinds of scroll bar buttons: an image button that knows its role and runs its
// action on its bar from its own queued events.
class ScrollBarButton : public ImageButton {
public:
    enum Role { Background = 0, Slider = 1, Forward = 2, Backward = 3 };

    ScrollBarButton(const ystr& name, vtypes::Rectangle rect, Role role);
    ~ScrollBarButton() override;

    void notifyEvent(const ystr& type, EventInfo* args) override;
    Role getRole() const { return role; }
    // The bar this button is a skinned or custom button of, or null.
    ScrollBar* getBar() const { return bar; }

private:
    friend class ScrollBar;
    void onBackgroundClick(EventInfo* args);
    void onStepClick(EventInfo* args);
    void onSliderMouseDown(EventInfo* args);
    void onSliderClick(EventInfo* args);

    Role role;
    ScrollBar* bar = nullptr;
};

class ScrollBarButtonBackground : public ScrollBarButton {
public:
    ScrollBarButtonBackground(const ystr& name, vtypes::Rectangle rect);
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ScrollBarButtonBackground(name, rect); }
    ystr getClassName() const override;
};

class ScrollBarButtonSlider : public ScrollBarButton {
public:
    ScrollBarButtonSlider(const ystr& name, vtypes::Rectangle rect);
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ScrollBarButtonSlider(name, rect); }
    ystr getClassName() const override;
};

class ScrollBarButtonForward : public ScrollBarButton {
public:
    ScrollBarButtonForward(const ystr& name, vtypes::Rectangle rect);
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ScrollBarButtonForward(name, rect); }
    ystr getClassName() const override;
};

class ScrollBarButtonBackward : public ScrollBarButton {
public:
    ScrollBarButtonBackward(const ystr& name, vtypes::Rectangle rect);
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ScrollBarButtonBackward(name, rect); }
    ystr getClassName() const override;
};

// What the two orientations share; the orientation decides the axis and the skin part names.
class ScrollBar : public Object {
public:
    ScrollBar(const ystr& name, vtypes::Rectangle rect);
    ~ScrollBar() override;

    void notifyEvent(const ystr& type, EventInfo* args) override;
    ystr getClassName() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;
    void drawContent() override;
    bool handleMouseMove() override;

    static const PropertyDescriptions& propertyDescriptions();

    // Scrolls by v units along the bar's axis (positive: forward, the offset grows); with inertia the
    // area coasts exactly that far.
    virtual void addScrollValue(float value);
    virtual ystr getSkinNameBackground() const = 0;
    virtual ystr getSkinNameSliderNormal() const = 0;
    virtual ystr getSkinNameSliderHover() const = 0;
    virtual ystr getSkinNameSliderPushed() const = 0;
    virtual ystr getSkinNameForwardNormal() const = 0;
    virtual ystr getSkinNameForwardHover() const = 0;
    virtual ystr getSkinNameForwardPushed() const = 0;
    virtual ystr getSkinNameBackwardNormal() const = 0;
    virtual ystr getSkinNameBackwardHover() const = 0;
    virtual ystr getSkinNameBackwardPushed() const = 0;
    // The plain slider's rectangle in the bar's draw space.
    virtual vtypes::Rectangle getBarDrawRect();
    // The page jump for a click at (x, y) of a background of the given size.
    virtual float calcScrollJump(float x, float y, float width, float height);
    // The scroll for wheel amounts (x, y).
    virtual float calcScrollMove(float x, float y);
    // Lays out the skinned buttons.
    virtual void updateChildren();
    // Scrolls so that the slider stands at (x, y) of the background's space.
    virtual void moveScrollBar(float x, float y);
    // Places the slider after the area's offset.
    virtual void updateBar();
    // Makes the area's running motion along the bar's axis end on a grid line.
    virtual void adjustDragSpeed();
    // The area is larger than the container along the bar's axis.
    virtual bool isScrollable();

    ystr getSkin() const { return skin; }
    // For each axis of the area that is not moving: its motion starts again from the current offset.
    void initAreaScrolling();
    // The parent as a Container, and that container's area; null when either is missing.
    Container* getContainer() const;
    ScrollArea* getScrollArea() const;
    // The button of a role: the custom one when present, else the skinned one.
    ScrollBarButton* getActiveButton(ScrollBarButton::Role role) const;
    ScrollBarButton* getCustomButton(ScrollBarButton::Role role) const { return custom[role]; }
    ScrollBarButton* getSkinnedButton(ScrollBarButton::Role role) const { return skinned[role]; }

    ystr skin;
    float gridSize = 0.0f;
    bool useFading = true;
    bool heightHide = true;
    bool useStretchedSlider = true;
    float fadeTimer = 0.0f;
    // Indexed by ScrollBarButton::Role: background, slider, forward, backward.
    ScrollBarButton* custom[4] = {nullptr, nullptr, nullptr, nullptr};
    ScrollBarButton* skinned[4] = {nullptr, nullptr, nullptr, nullptr};
    vtypes::Vector2 sliderGrabPoint;

protected:
    // 0 for x (horizontal), 1 for y (vertical).
    virtual int axis() const = 0;
    // The orientation's link in the container.
    virtual void linkInto(Container* container, bool attach) = 0;

private:
    friend class ScrollBarButton;
    void applySkin();
    void dropSkin();
    // Detaches, unregisters and deletes a skinned button.
    void discard(ScrollBarButton* button);
    // A custom button of the role came or went: the skinned one shows exactly when there is none.
    void showSkinnedFor(ScrollBarButton::Role role);
    void forget(ScrollBarButton* button);
};

// An orientation: its axis (0 for x, 1 for y) and its skin part names.
template <class SkinNames, int Axis>
class OrientedScrollBar : public ScrollBar, public SkinNames {
public:
    OrientedScrollBar(const ystr& name, vtypes::Rectangle rect) : ScrollBar(name, rect) {}
    ystr getSkinNameBackground() const override { return SkinNames::SkinNameBackground; }
    ystr getSkinNameSliderNormal() const override { return SkinNames::SkinNameSliderNormal; }
    ystr getSkinNameSliderHover() const override { return SkinNames::SkinNameSliderHover; }
    ystr getSkinNameSliderPushed() const override { return SkinNames::SkinNameSliderPushed; }
    ystr getSkinNameForwardNormal() const override { return SkinNames::SkinNameForwardNormal; }
    ystr getSkinNameForwardHover() const override { return SkinNames::SkinNameForwardHover; }
    ystr getSkinNameForwardPushed() const override { return SkinNames::SkinNameForwardPushed; }
    ystr getSkinNameBackwardNormal() const override { return SkinNames::SkinNameBackwardNormal; }
    ystr getSkinNameBackwardHover() const override { return SkinNames::SkinNameBackwardHover; }
    ystr getSkinNameBackwardPushed() const override { return SkinNames::SkinNameBackwardPushed; }

protected:
    int axis() const override { return Axis; }
};

class ScrollBarV : public OrientedScrollBar<ScrollBarVSkinNames, 1> {
public:
    ScrollBarV(const ystr& name, vtypes::Rectangle rect) : OrientedScrollBar(name, rect) {}
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ScrollBarV(name, rect); }
    ystr getClassName() const override;

protected:
    void linkInto(Container* container, bool attach) override;
};

class ScrollBarH : public OrientedScrollBar<ScrollBarHSkinNames, 0> {
public:
    ScrollBarH(const ystr& name, vtypes::Rectangle rect) : OrientedScrollBar(name, rect) {}
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ScrollBarH(name, rect); }
    ystr getClassName() const override;

protected:
    void linkInto(Container* container, bool attach) override;
};

}  // namespace tarvoui
