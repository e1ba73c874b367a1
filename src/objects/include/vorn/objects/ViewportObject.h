#pragma once
// The viewport object ("VornViewport"): the container of the game's play area. Its subtree stands still
// while the session is paused or the loading screen is up; it swallows pointer input while the scene is
// locked or a scene transition runs; and it holds the part of itself in which the scene is shown, as
// fractions of its size. In developer mode, with its "debug" property and the framework's debug drawing
// on, a child hatches what lies outside that part.

#include <tarvo/rendersystem.h>
#include <vorn/objects/VornObject.h>
#include <vtypes/rectangle.h>
#include <yktypes/containers.h>

namespace vorn {

class ViewportDebugObject;

class VornViewportObject : public PausableObject {
public:
    using PausableObject::PausableObject;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    static const tarvoui::PropertyDescriptions& propertyDescriptions();
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float dt) override;
    bool onMouseDown(int keyCode) override;
    bool onMouseUp(int keyCode) override;
    bool onMouseMove() override;

    // Fractions of the object's size.
    vtypes::Rectangle getViewport() const { return viewport; }
    // x and y are clamped to 0..1, then w to 0..1 - x and h to 0..1 - y; what is not a number becomes 0.
    void setViewport(float x, float y, float w, float h);
    ViewportDebugObject* getDebugObject() const { return debugObject; }

private:
    // The viewport's own debug child, kept: a script cannot destroy it while the viewport stays.
    tarvoui::Kept<ViewportDebugObject> debugObject{"the viewport", this};
    vtypes::Rectangle viewport{0.0f, 0.0f, 1.0f, 1.0f};
    bool debug = false;

    // Input stops here while the scene is locked or a transition runs.
    static bool inputBlocked();
};

// The part of the engine's viewport object (engineViewport) the scene is shown in, as fractions of its
// size: its viewport, or the whole object when it is no viewport object.
vtypes::Rectangle getEngineViewportFractions();
// Moves the active scene's root, zoomed to scale s, to (x, y) as far as the zoomed scene still covers
// the viewport object's viewport; stops the root's move and scale animations first.
void setZoomedSceneRootPosition(float s, float x, float y);

// Hatches the parts of its parent viewport object outside the viewport and marks the viewport's edges.
class ViewportDebugObject : public tarvoui::Object {
public:
    ViewportDebugObject(const ystr& name, vtypes::Rectangle rect);

    ystr getClassName() const override;
    void drawDebug() override;

    // The vertices of the last debug drawing.
    const yarray<tarvo::ColoredVertex>& getVertices() const { return vertices; }

private:
    // Starts with room for 2,048 vertices and grows for a tall object.
    yarray<tarvo::ColoredVertex> vertices;

    // Appends the two triangles of the rectangle with the template's z and colour.
    void addRect(float x, float y, float w, float h, const tarvo::ColoredVertex& vertexTemplate);
};

} // namespace vorn
