#pragma once
// The engine's object classes, as the UI framework creates them by type name.

#include <tarvoui/imagebox.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <tarvovideo/videoobject.h>
#include <vorn/objects/HiddenObject.h>
#include <vorn/objects/ViewportObject.h>
#include <vorn/objects/VornObject.h>
#include <yktypes/ystr.h>

namespace vorn {

// The engine's video object, registered as "VideoObject" in place of the library's.
// Its "speed" follows the debug overlay's time warp (for a video with a sound track, whose timer follows the
// sound rather than dt); inside a PausableObject it stands still while the session is paused.
class VornVideoObject : public tarvovideo::VideoObject {
public:
    using VideoObject::VideoObject;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);

    ystr getClassName() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;
    // Paused inside a PausableObject while the session is paused, and without a clip; otherwise the
    // library's rule. Whether there is such an ancestor is decided at the first query, for good.
    bool isPaused() override;

    // -1 not asked yet, 0 no, 1 an ancestor is a PausableObject.
    int pausableAncestor = -1;
    // The speed asked for; the library's own speed is this times the time warp's factor when the
    // video has a sound track.
    float speed = 1.0f;

private:
    // The library speed for the asked speed.
    float scaledSpeed(float value);
};

// Every engine video object of the tree (the object first, then its children in order).
void collectVideoObjects(tarvoui::Object* object, yarray<VornVideoObject*>& list);

// The engine's eleven object types in the order start-up registers them.
struct EngineObjectType {
    const char* name;
    tarvoui::ObjectFactory factory;
};
extern const EngineObjectType engineObjectTypes[11];

} // namespace vorn
