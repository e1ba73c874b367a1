/*
 * Gives named objects their text properties and adds a position for those that have one. A
 * property name is tried at the most derived level first: SpaceObject takes "position" and hands
 * the rest to ActiveObject, which logs and refuses what it does not know. Description lists grow
 * the other way, from the base list outwards.
 */
#include <tarvoparticle/activeobject.h>

#include <tarvo/valuetext.h>
#include <yktypes/log.h>

#include "propertylists.h"

namespace tarvoparticle {

namespace {

// Used only while constructing: setting "name" to an empty text later stores it as it is.
ystr nameOrGenerated(const ystr& name, const char* prefix) { return name.empty() ? tarvo::generateName(prefix) : name; }

}  // namespace

ActiveObject::ActiveObject(const ystr& name) : ActiveObject(name, "ActiveObject") {}

ActiveObject::ActiveObject(const ystr& name, const char* prefix) : name(nameOrGenerated(name, prefix)) {}

ActiveObject::~ActiveObject() = default;

PropertyList ActiveObject::getPropertyDescriptions() const {
    static const PropertyList own{{"name", PropertyDescription::String},
                                  {"visible", PropertyDescription::Bool},
                                  {"enabled", PropertyDescription::Bool}};
    return own;
}

bool ActiveObject::setProperty(const ystr& property, const ystr& value) {
    if (property == "name") {
        name = value;
    } else if (property == "visible") {
        visible = value.toBool();
    } else if (property == "enabled") {
        enabled = value.toBool();
    } else {
        yktypes::Log::warnf(kLogTag, "Property '%s' does not exist in '%s'!", property.c_str(), name.c_str());
        return false;
    }
    return true;
}

SpaceObject::SpaceObject(const ystr& name) : SpaceObject(name, "SpaceObject") {}

SpaceObject::SpaceObject(const ystr& name, const char* prefix) : ActiveObject(name, prefix) {}

PropertyList SpaceObject::getPropertyDescriptions() const {
    static const PropertyList own{{"position", PropertyDescription::Vector3}};
    return extendList(ActiveObject::getPropertyDescriptions(), own);
}

bool SpaceObject::setProperty(const ystr& property, const ystr& value) {
    if (property == "position") {
        // The text is converted before the assignment, so a conversion that throws leaves the old
        // position in place.
        position = tarvo::stringToVector3(value);
        return true;
    }
    return ActiveObject::setProperty(property, value);
}

}  // namespace tarvoparticle
