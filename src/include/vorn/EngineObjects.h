#pragma once
// The engine's object classes, as the UI framework creates them by type name.

#include <tarvoui/imagebox.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <tarvovideo/videoobject.h>
#include <vorn/ViewportObject.h>
#include <vorn/VornObject.h>
#include <yktypes/ystr.h>

// The engine's video object, registered as "VideoObject" in place of the library's.
class VornVideoObject : public tarvovideo::VideoObject {
public:
    using VideoObject::VideoObject;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);
};

// The engine's image box, registered as "ImageBox" in place of the framework's.
class VornImageBox : public tarvoui::ImageBox {
public:
    using ImageBox::ImageBox;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect);
};

// The engine's eleven object types in the order start-up registers them.
struct EngineObjectType {
    const char* name;
    tarvoui::ObjectFactory factory;
};
extern const EngineObjectType engineObjectTypes[11];
