#pragma once
// The base of the named objects of a particle file (systems, spaces, emitters): a name, visible and
// enabled flags, and for objects placed in a space, a position.

#include <tarvoparticle/properties.h>
#include <vtypes/vector3.h>

namespace tarvoparticle {

class ActiveObject {
public:
    // An empty name is replaced by a generated one: "ActiveObject1", "ActiveObject2", ...
    explicit ActiveObject(const ystr& name);
    virtual ~ActiveObject();

    virtual PropertyList getPropertyDescriptions() const;

    // "name", "visible" and "enabled"; any other name is a warning and gives false.
    bool setProperty(const ystr& property, const ystr& value);

    ystr getName() const { return name; }
    void setName(const ystr& value) { name = value; }
    bool isVisible() const { return visible; }
    void setVisible(bool value) { visible = value; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool value) { enabled = value; }

protected:
    // For subclasses: an empty name is generated from their own prefix.
    ActiveObject(const ystr& name, const char* prefix);
    ActiveObject(const ActiveObject& other) = default;

    ystr name;
    bool visible = true;
    bool enabled = true;
};

class SpaceObject : public ActiveObject {
public:
    explicit SpaceObject(const ystr& name);

    PropertyList getPropertyDescriptions() const override;

    // "position" (x,y,z); other names go to ActiveObject.
    bool setProperty(const ystr& property, const ystr& value);

    vtypes::Vector3 getPosition() const { return position; }
    void setPosition(const vtypes::Vector3& value) { position = value; }

protected:
    SpaceObject(const ystr& name, const char* prefix);
    SpaceObject(const SpaceObject& other) = default;

    vtypes::Vector3 position;
};

}  // namespace tarvoparticle
