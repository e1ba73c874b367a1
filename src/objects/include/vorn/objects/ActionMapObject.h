#pragma once
// The clickable colour regions of a scene: an object over part of the scene whose regions come from an
// action map of its chapter (stretched over the object) or from a shape of its own (a rectangle or an
// ellipse of one colour). A click on a coloured point runs the script handler of that colour, the table
// "_RRGGBB" whose element 1 is a function; dropping an inventory item on a region asks the handler
// whether the item may be used there. In select mode the object gives its parent a hit test shaped by
// the regions instead of taking clicks itself.

#include <cstdint>

#include <tarvo/color.h>
#include <tarvoui/buttonbase.h>
#include <vorn/objects/VornObject.h>
#include <vtypes/rectangle.h>

namespace tarvo {
class Texture;
}

namespace vorn {

class ActionMap;

// The debug overlay of action maps is drawn while this is on (the debug panel switches it).
bool& actionMapDebugEnabled();
// The raw colour (0xRRGGBBAA) under the pointer when an action-map object was last pressed; 0 when none.
uint32_t& pressedColor();

class ActionMapObject : public VornObject, public tarvoui::ButtonBase {
public:
    enum Shape { ShapeNone = 0, ShapeRect = 1, ShapeEllipse = 2 };

    ActionMapObject(const ystr& name, vtypes::Rectangle rect);
    ~ActionMapObject() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    using EventReceiver::triggerEvent;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    static const tarvoui::PropertyDescriptions& propertyDescriptions();
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float dt) override;
    using Object::isPointInside;
    bool isPointInside(float x, float y) override;
    void drawContent() override;
    bool handleMouseDown(int keyCode) override;
    bool handleMouseUp(int keyCode) override;
    void handleMouseCancel(int keyCode) override;

    // ButtonBase's view of the Object part.
    ystr getName() const override { return name; }
    bool isCursorInside() override { return Object::isCursorInside(); }
    int getFocusIndex() const override { return Object::getFocusIndex(); }
    tarvoui::Object* getParent() const override { return parent; }
    tarvoui::Dataset* getDataset() const override { return Object::getDataset(); }

    // The colour under a window point as 0xRRGGBBAA, or 0.
    uint32_t getRawColorAt(float x, float y);
    // The raw colour, but 0 while another colour is pressed and no inventory item is selected.
    uint32_t getColorAt(float x, float y);
    // Runs Lua text in the object's environment (empty: the active scene's).
    void executeAction(const ystr& code);
    void onAction(tarvoui::EventInfo* info);
    void setSelectMode(bool on);
    void destroyDebugTexture();
    // The hit test installed on the parent in select mode.
    static bool isPointInsideCallback(tarvoui::Object* parent, float x, float y);

    ActionMap* getActionMap() const { return actionMap; }
    void setActionMap(ActionMap* map) { actionMap = map; }
    const ystr& getEnvironment() const { return environment; }
    void setEnvironment(const ystr& value) { environment = value; }
    bool isSelectMode() const { return selectMode; }

private:
    ystr environment;
    ActionMap* actionMap = nullptr;
    tarvo::Color color{0, 0, 0, 0};
    tarvo::Texture* debugTexture = nullptr;
    vtypes::Rectangle debugRect;
    bool selectMode = false;
    int lastClickColor = 0;
    float doubleClickTimer = 0.0f;
    int shape = ShapeNone;

    uint32_t colorWord() const;
    void drawDebugTexture(const vtypes::Rectangle& rect);
    void drawMarker(float x, float y, float size, const vtypes::Rectangle& rect);
};

} // namespace vorn
