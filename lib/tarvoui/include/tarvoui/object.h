#pragma once
// The visible node of a UI tree and the base of every widget: a rectangle in its parent's space, scale,
// pivot, rotation, colour (its alpha is the opacity), visibility, hit-test mode, anchors that decide how
// it follows a resize of its parent, clipping, a focus index, and the animators it runs on itself.
//
// An object hit-tests points in window space, offers the input that reaches the root of its tree to its
// children from the topmost down until one takes it, and draws itself and its subtree, each object in
// its own transformed space.

#include <tarvo/color.h>
#include <tarvoui/baseobject.h>
#include <vtypes/rectangle.h>
#include <vtypes/vector2.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {

class Animator;
class Image;

class Object : public BaseObject {
public:
    enum HitTest { HIT_TEST_ENABLED = 0, HIT_TEST_DISABLED = 1, HIT_TEST_DISABLED_RECURSIVE = 2 };

    // A size of -1 asks for the size of the content (an image box takes its image's); that axis of the
    // centre starts at 0.
    Object(const ystr& name, vtypes::Rectangle rect);
    ~Object() override;

    ystr getClassName() const override;
    bool isAnimated() const override;
    bool isWaitingAnimation() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    bool setNumberProperty(const ystr& name, double value) override;
    void update(float timeDelta) override;

    // Object's own entries, after BaseObject's.
    static const PropertyDescriptions& propertyDescriptions();

    // Focus.
    virtual int getFocusIndex() const;
    virtual bool isFocused() const;
    virtual void setFocused(bool focused);

    virtual yarray<Image*> getUsedImages();

    // Hit testing; points are in window space.
    virtual void clearChildUnderCursor();
    virtual bool isPointInside(float x, float y);
    // The same test for a point; a subclass that overrides the float form adds `using Object::isPointInside;`.
    bool isPointInside(const vtypes::Vector2& point) { return isPointInside(point.x, point.y); }
    bool isCursorInside();
    Object* getChildUnderPoint(float x, float y);
    Object* getChildUnderPoint(const vtypes::Vector2& point) { return getChildUnderPoint(point.x, point.y); }
    Object* getChildUnderCursor();
    // What getChildUnderPoint would answer when that answer lies in the subtree of `within` (this object
    // or a descendant); null when it lies elsewhere or there is none. Only what lies above `within` and
    // `within`'s own subtree are tested: a holder asking whether the pointer is over one of its parts
    // need not test the whole tree.
    Object* getChildUnderPointWithin(Object* within, float x, float y);

    // The input offer: children from the topmost down, then the object's own handler.
    virtual bool onMouseDown(int keyCode);
    virtual bool onMouseUp(int keyCode);
    virtual bool onMouseCancel(int keyCode);
    virtual bool onMouseMove();
    virtual bool onMouseScroll(float x, float y);
    virtual bool onKeyDown(int keyCode);
    virtual bool onKeyUp(int keyCode);
    virtual bool onChar(unsigned int charCode);
    virtual bool onTouch(const yarray<vtypes::Vector2>& touches);
    virtual bool onButtonDown(int buttonCode);
    virtual bool onButtonUp(int buttonCode);

    // Drawing: draw is the whole subtree; drawContent the object's own picture in getDrawRect.
    void draw();
    virtual void drawContent();
    virtual void drawDebug();

    // What a subclass overrides to react to input itself.
    virtual bool handleMouseDown(int keyCode);
    virtual bool handleMouseUp(int keyCode);
    virtual void handleMouseCancel(int keyCode);
    virtual bool handleMouseMove();
    virtual bool handleMouseScroll(float x, float y);
    virtual bool handleKeyDown(int keyCode);
    virtual bool handleKeyUp(int keyCode);
    virtual bool handleChar(unsigned int charCode);
    virtual bool handleTouch(const yarray<vtypes::Vector2>& touches);
    virtual bool handleButtonDown(int buttonCode);
    virtual bool handleButtonUp(int buttonCode);

    // Plain accessors.
    vtypes::Rectangle getRect() const { return rect; }
    vtypes::Vector2 getPosition() const { return rect.getPosition(); }
    vtypes::Vector2 getSize() const { return rect.getSize(); }
    float getX() const { return rect.x; }
    float getY() const { return rect.y; }
    float getWidth() const { return rect.w; }
    float getHeight() const { return rect.h; }
    vtypes::Vector2 getScale() const { return scaleFactors; }
    vtypes::Vector2 getCenter() const { return center; }
    float getAngle() const { return angle; }
    tarvo::Color getColor() const { return color; }
    bool isVisible() const { return visible; }
    // (-center.x, -center.y, w, h): the object's rectangle in its draw space.
    vtypes::Rectangle getDrawRect() const { return vtypes::Rectangle(-center.x, -center.y, rect.w, rect.h); }

    void setPosition(float x, float y) { rect.x = x, rect.y = y; }
    void setX(float x) { rect.x = x; }
    void setY(float y) { rect.y = y; }
    void setScale(float x, float y) { scaleFactors.set(x, y); }
    void setCenter(float x, float y) { center.set(x, y); }
    void setAngle(float degrees) { angle = degrees; }
    void setColor(const tarvo::Color& value) { color = value; }
    void setAlpha(unsigned char alpha) { color.a = alpha; }
    void setVisible(bool value) { visible = value; }

    // Size changes that the anchored children follow; each notifies "Resized".
    void setWidth(float w);
    void setHeight(float h);
    void propagateWidthChange(float delta);
    void propagateHeightChange(float delta);

    // Tree. attachChild and detachChild take child objects and animators. attachChild refuses a
    // child that has a parent (_ObjectHasParentException) and this object itself or one of its
    // ancestors (_GenericException); a refused call changes nothing.
    void attachChild(BaseObject* child);
    void detachChild(BaseObject* child);
    // attachChild, then the dataset's registerObjects; an object another dataset owns is refused
    // before it is attached.
    void attachAndRegisterChild(BaseObject* child);
    void destroyChildren();

    // Transforms between the object's local space and an ancestor's (null: window space).
    vtypes::Vector2 transformToAncestorSpace(vtypes::Vector2 point, const Object* ancestor) const;
    yarray<vtypes::Vector2> transformToAncestorSpace(yarray<vtypes::Vector2> points, const Object* ancestor) const;
    vtypes::Vector2 transformToLocalSpace(vtypes::Vector2 point, const Object* ancestor) const;
    yarray<vtypes::Vector2> transformToLocalSpace(yarray<vtypes::Vector2> points, const Object* ancestor) const;
    // The corners (0, 0), (0, h), (w, 0), (w, h) in the ancestor's space, and the box around them.
    yarray<vtypes::Vector2> getDerivedCorners(const Object* ancestor) const;
    vtypes::Rectangle getBoundingRect(const Object* ancestor) const;
    vtypes::Vector2 getDerivedPosition(const Object* ancestor) const;
    vtypes::Vector2 getDerivedCenter() const;
    vtypes::Vector2 getDerivedScale(const Object* ancestor) const;
    float getDerivedAngle(const Object* ancestor) const;
    unsigned char getDerivedAlpha(const Object* ancestor) const;
    tarvo::Color getDerivedColor() const;
    bool isDerivedVisible() const;

    // Dynamic animators: each animates one value of this object towards a target over one period of
    // 1 / |speed| seconds. The immediate forms first delete the running animators of their class; the
    // queued forms add one beside them that waits for its delay and then starts from the value it finds.
    Animator* moveX(float x, float speed);
    Animator* moveY(float y, float speed);
    Animator* scaleX(float x, float speed);
    Animator* scaleY(float y, float speed);
    Animator* resizeX(float w, float speed);
    Animator* resizeY(float h, float speed);
    Animator* rotate(float degrees, float speed);
    Animator* fadeRed(float red, float speed);
    Animator* fadeGreen(float green, float speed);
    Animator* fadeBlue(float blue, float speed);
    Animator* fadeAlpha(float alpha, float speed);
    void move(float x, float y, float speed);
    void scaleXY(float x, float y, float speed);
    void scale(float x, float y, float speed) { scaleXY(x, y, speed); }

    Animator* moveXQueue(float x, float speed, float delay);
    Animator* moveYQueue(float y, float speed, float delay);
    Animator* scaleXQueue(float x, float speed, float delay);
    Animator* scaleYQueue(float y, float speed, float delay);
    Animator* resizeXQueue(float w, float speed, float delay);
    Animator* resizeYQueue(float h, float speed, float delay);
    Animator* rotateQueue(float degrees, float speed, float delay);
    Animator* fadeAlphaQueue(float alpha, float speed, float delay);
    void moveQueue(float x, float y, float speed, float delay);
    void scaleQueue(float x, float y, float speed, float delay);

    void stopMoveX();
    void stopMoveY();
    void stopScaleX();
    void stopScaleY();
    void stopResizeX();
    void stopResizeY();
    void stopRotate();
    void stopFadeAlpha();
    void stopMove();
    void stopScale();
    void stopResize();
    void stopFadeColor();

    // A sine movement of y: offset + amplitude * sin(2 pi (phase + periods * elapsed * speed)), for
    // `periods` periods in 1 / speed seconds.
    Animator* moveYSine(float offset, float amplitude, float speed, float phase, float periods);

    const yarray<Animator*>& getDynamicAnimators() const { return dynamicAnimators; }

    vtypes::Rectangle rect;
    vtypes::Vector2 scaleFactors{1.0f, 1.0f};  // about the centre; the property "scale"
    vtypes::Vector2 center;
    Object* childUnderCursor = nullptr;
    bool childUnderCursorValid = false;
    // The cursor position the cached answer was found for: a pointer event that moves the cursor
    // within the frame makes the answer stale even before the next clearing.
    vtypes::Vector2 childUnderCursorPoint;
    yarray<Animator*> dynamicAnimators;
    bool visible = true;
    float angle = 0.0f;
    int hitTest = HIT_TEST_ENABLED;
    bool inheritAlpha = true;
    tarvo::Color color{255, 255, 255, 255};
    bool anchorLeft = true;
    bool anchorRight = false;
    bool anchorTop = true;
    bool anchorBottom = false;
    bool retainAnchorAspect = false;
    bool clip = false;
    bool useDisabledAlpha = true;
    int focusIndex = -1;
    bool (*pointInsideCallback)(Object* object, float x, float y) = nullptr;
    tarvo::Color debugColor{0, 0, 0, 32};

protected:
    // The object, its parent chain and its own enabled flags allow it to take input.
    bool canTakeInput() const;
    void releaseForDeferredDeletion() override;

private:
    friend class Dataset;

    template <class A>
    Animator* startDynamic(float target, float speed);
    template <class A>
    Animator* queueDynamic(float target, float speed, float delay);
    template <class A>
    void removeDynamic();
    void setSizeInternal(float w, float h);

    // The dataset whose list of filled cursor caches holds this object (see Dataset::clearChildUnderCursor).
    Dataset* cursorCacheList = nullptr;
};

// Appends to list every object of the tree under root that is a T: root first, then each child's
// tree in child order (animators are no objects and are passed over). Nothing for a null root.
template <class T>
void collectObjectsOfType(Object* root, yarray<T*>& list)
{
    if (!root)
        return;
    if (T* match = dynamic_cast<T*>(root))
        list.push_back(match);
    // The child objects alone, walked in place (animators are no objects).
    for (Object* child : root->childObjects)
        collectObjectsOfType(child, list);
}

}  // namespace tarvoui
