/*
 * Ties UI objects to single spaces and emitters of a loaded particle system. A ParticleSpace finds
 * its ParticleSystem, then the space in it, then lets its emitter objects bind before it advances
 * the space; a ParticleEmitter finds its ParticleSpace and through it the emitter. Each link
 * between objects is stored twice, as a pointer on one side and a list entry on the other, and
 * both must change together. Placement is passed on while drawing, always computed from values
 * saved at binding.
 */
#include <tarvouiparticle/particlespace.h>

#include <algorithm>

#include <tarvo/rendersystem.h>
#include <tarvoparticle/emitter.h>
#include <tarvoparticle/space.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvouiparticle/particlebase.h>
#include <tarvouiparticle/tarvouiparticle.h>
#include <yktypes/log.h>

#include "particledrawing.h"

namespace tarvouiparticle {

namespace {

template <class T>
void removeFrom(yarray<T*>& list, T* item) {
    // An item that is not in the list leaves it unchanged.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// A bound object still answers to the name: its own name, or its name qualified by its dataset (a
// qualified name would otherwise never match and the binding would be taken anew on every update).
bool answersTo(const tarvoui::BaseObject* object, const ystr& name) {
    return object->getName() == name || object->getFullName() == name;
}

// The enabled state a bound part takes: the object's own flag and its parent's derived one.
bool enabledState(const tarvoui::Object& object) {
    return object.isEnabled() && (!object.getParent() || object.getParent()->isDerivedEnabled());
}

}  // namespace

// ----------------------------------------------------------------------------------------- ParticleSpace

ParticleSpace::ParticleSpace(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {
    debugColor = tarvo::Color(255, 127, 255, 32);
}

ParticleSpace::~ParticleSpace() {
    if (systemObject)
        removeFrom(systemObject->spaceObjects, this);
    systemObject = nullptr;
    boundSpace = nullptr;
    // The emitter objects lose their pointer back to this object, so that their own destructors do
    // not touch its list later. Their names stay, and the next update looks them up again.
    const yarray<ParticleEmitter*> bound = emitterObjects;
    emitterObjects.clear();
    for (ParticleEmitter* emitter : bound) {
        emitter->spaceObject = nullptr;
        emitter->boundEmitter = nullptr;
    }
}

tarvoui::Object* ParticleSpace::create(const ystr& name, vtypes::Rectangle rect) {
    return new ParticleSpace(name, rect);
}

void ParticleSpace::notifyEvent(const ystr& type, tarvoui::EventInfo* args) {
    if (type == tarvoui::Event::Resized) {
        // Only the emitters of the bound space are scaled, relative to the first one in that
        // space.
        if (boundSpace)
            resizeEmitters(boundSpace->getEmitters(), getWidth(), getHeight());
        return;
    }
    Object::notifyEvent(type, args);
}

ystr ParticleSpace::getClassName() const { return "ParticleSpace"; }

const tarvoui::PropertyDescriptions& ParticleSpace::propertyDescriptions() {
    using T = tarvoui::PropertyDescription;
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        Object::propertyDescriptions(), {{"system_object", T::String}, {"space", T::String}});
    return list;
}

tarvoui::PropertyDescriptions ParticleSpace::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr ParticleSpace::getProperty(const ystr& name) const {
    if (name == "system_object")
        return systemObjectName;
    if (name == "space")
        return spaceName;
    return Object::getProperty(name);
}

bool ParticleSpace::setProperty(const ystr& name, const ystr& value) {
    // Only the name is stored; the old binding holds until the next update. Both names can thus be
    // set one after the other without a lookup of the new space in the old system.
    if (name == "system_object")
        systemObjectName = value;
    else if (name == "space")
        spaceName = value;
    else
        return Object::setProperty(name, value);
    return true;
}

void ParticleSpace::update(float timeDelta) {
    // The order matters: the space is looked up through the system object, and the emitters have
    // to be in place before the space advances and emits from them.
    bindSystemObject();
    bindSpace();
    // Iterates over a copy, because bindEmitter removes its object from emitterObjects when the
    // emitter's name is not found.
    const yarray<ParticleEmitter*> bound = emitterObjects;
    for (ParticleEmitter* emitter : bound)
        emitter->bindEmitter();
    if (boundSpace) {
        boundSpace->setEnabled(enabledState(*this));
        boundSpace->update(timeDelta);
    }
    Object::update(timeDelta);
}

void ParticleSpace::unbindSpace() {
    boundSpace = nullptr;
    // The emitter objects stay in the list with their spaceObject set, so the next update can bind
    // them again.
    for (ParticleEmitter* emitter : emitterObjects)
        emitter->boundEmitter = nullptr;
}

void ParticleSpace::dropSystemObject() {
    if (systemObject)
        removeFrom(systemObject->spaceObjects, this);
    systemObject = nullptr;
    unbindSpace();
}

void ParticleSpace::bindSystemObject() {
    if (!getDataset()) {
        dropSystemObject();
        return;
    }
    // Compares names instead of searching the dataset on each update. A changed name fails here
    // and leads to the drop and the new lookup below.
    if (systemObject && answersTo(systemObject, systemObjectName))
        return;
    dropSystemObject();
    if (systemObjectName.empty())
        return;
    // The cast also yields null for a null object, so a missing object and one of another type end
    // in the same warning.
    if (auto* found = dynamic_cast<ParticleSystem*>(getDataset()->tryGetObject(systemObjectName))) {
        systemObject = found;
        found->spaceObjects.push_back(this);
        return;
    }
    yktypes::Log::warnf(logTag, "ParticleSpace '%s': referenced object '%s' not a subclass of ParticleSystem!",
                        getName().c_str(), systemObjectName.c_str());
    // Without the names later updates stop at the empty test above, so the warning is logged once
    // instead of on each update.
    systemObjectName.clear();
    spaceName.clear();
}

void ParticleSpace::bindSpace() {
    if (!systemObject) {
        boundSpace = nullptr;
        return;
    }
    if (boundSpace && boundSpace->getName() == spaceName)
        return;
    // The emitter objects keep their emitters here, since those are looked up in the whole system
    // and do not depend on the space's name.
    boundSpace = nullptr;
    tarvoparticle::System* system = systemObject->getSystem();
    // With no system loaded the name is kept, and each update tries again without a warning until
    // there is one.
    if (spaceName.empty() || !system)
        return;
    boundSpace = system->getSpace(spaceName);
    if (!boundSpace) {
        yktypes::Log::warnf(logTag, "ParticleSpace '%s': cannot find space '%s' in ParticleSystem '%s'!",
                            getName().c_str(), spaceName.c_str(), systemObject->getName().c_str());
        // Only the space's name is dropped; the link to the system object was good and stays.
        spaceName.clear();
    }
}

void ParticleSpace::drawContent() {
    if (!boundSpace)
        return;
    boundSpace->setVisible(isVisible() && getColor().a > 0);
    // The space's origin is put at the middle of the rectangle: a draw rect of (0, 0, 200, 100)
    // gives the offset (100, 50). syncEmitter subtracts the same half size to match.
    boundSpace->draw(particleDrawColour(*this), particleDrawOffset(*this));
    if (tarvo::renderSystem)
        tarvo::renderSystem->setTextureBlendMode(tarvo::BlendMode::Default);
}

// --------------------------------------------------------------------------------------- ParticleEmitter

ParticleEmitter::ParticleEmitter(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {
    debugColor = tarvo::Color(191, 255, 127, 32);
}

ParticleEmitter::~ParticleEmitter() {
    // Otherwise the space object's update would call bindEmitter on a destroyed object. The
    // emitter itself stays in the system with its last values.
    if (spaceObject)
        removeFrom(spaceObject->emitterObjects, this);
    spaceObject = nullptr;
    boundEmitter = nullptr;
}

tarvoui::Object* ParticleEmitter::create(const ystr& name, vtypes::Rectangle rect) {
    return new ParticleEmitter(name, rect);
}

void ParticleEmitter::notifyEvent(const ystr& type, tarvoui::EventInfo* args) {
    if (type == tarvoui::Event::EnabledChanged) {
        applyEnabled();
        return;
    }
    Object::notifyEvent(type, args);
}

ystr ParticleEmitter::getClassName() const { return "ParticleEmitter"; }

const tarvoui::PropertyDescriptions& ParticleEmitter::propertyDescriptions() {
    using T = tarvoui::PropertyDescription;
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        Object::propertyDescriptions(), {{"space_object", T::String}, {"emitter", T::String}});
    return list;
}

tarvoui::PropertyDescriptions ParticleEmitter::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr ParticleEmitter::getProperty(const ystr& name) const {
    if (name == "space_object")
        return spaceObjectName;
    if (name == "emitter")
        return emitterName;
    return Object::getProperty(name);
}

bool ParticleEmitter::setProperty(const ystr& name, const ystr& value) {
    if (name == "space_object")
        spaceObjectName = value;
    else if (name == "emitter")
        emitterName = value;
    else
        return Object::setProperty(name, value);
    return true;
}

void ParticleEmitter::applyEnabled() {
    // Called on the object's own event and on each update; the latter picks up a change in the
    // parent's derived state.
    if (boundEmitter)
        boundEmitter->setEnabled(enabledState(*this));
}

void ParticleEmitter::update(float timeDelta) {
    bindSpaceObject();
    // The space object's update may have bound the emitter already, in which case this returns at
    // the name test.
    bindEmitter();
    applyEnabled();
    Object::update(timeDelta);
}

void ParticleEmitter::dropSpaceObject() {
    if (spaceObject)
        removeFrom(spaceObject->emitterObjects, this);
    spaceObject = nullptr;
    boundEmitter = nullptr;
}

void ParticleEmitter::bindSpaceObject() {
    if (!getDataset()) {
        dropSpaceObject();
        return;
    }
    if (spaceObject && answersTo(spaceObject, spaceObjectName))
        return;
    dropSpaceObject();
    if (spaceObjectName.empty())
        return;
    if (auto* found = dynamic_cast<ParticleSpace*>(getDataset()->tryGetObject(spaceObjectName))) {
        spaceObject = found;
        found->emitterObjects.push_back(this);
        return;
    }
    yktypes::Log::warnf(logTag, "ParticleEmitter '%s': referenced object '%s' not a subclass of ParticleSpace!",
                        getName().c_str(), spaceObjectName.c_str());
    // Both names go, so the failed lookup is neither repeated nor reported again.
    spaceObjectName.clear();
    emitterName.clear();
}

void ParticleEmitter::bindEmitter() {
    if (!spaceObject) {
        boundEmitter = nullptr;
        return;
    }
    // Returning here also protects the saved reference values. Taken anew on each update, a scale
    // of 2 would compound and turn a size of 1 into 2, then 4.
    if (boundEmitter && boundEmitter->getName() == emitterName)
        return;
    boundEmitter = nullptr;
    ParticleSystem* systemObject = spaceObject->systemObject;
    if (emitterName.empty() || !systemObject || !systemObject->getSystem())
        return;
    tarvoparticle::Emitter* emitter = systemObject->getSystem()->getEmitter(emitterName);
    if (!emitter) {
        yktypes::Log::warnf(logTag, "ParticleEmitter '%s': cannot find emitter '%s' in ParticleSpace '%s'!",
                            getName().c_str(), emitterName.c_str(), spaceObject->getName().c_str());
        // The space object's list is left as well, so that it holds only objects bound to it.
        dropSpaceObject();
        spaceObjectName.clear();
        emitterName.clear();
        return;
    }
    boundEmitter = emitter;
    bindCenter = spaceObject->transformToLocalSpace(getDerivedCenter(), nullptr);
    emitter->setPosition(vtypes::Vector3(bindCenter.x, bindCenter.y, 0.0f));
    // The object's size replaces the emitter's on x and y only where it is positive; a side of 0
    // keeps the emitter's own extent.
    vtypes::Vector3 dimensions = emitter->getDimensions();
    if (getWidth() > 0)
        dimensions.x = getWidth();
    if (getHeight() > 0)
        dimensions.y = getHeight();
    emitter->setDimensions(dimensions);
    bindAngle = getDerivedAngle(nullptr);
    // Read after setPosition above, so the reference is the object's centre in the space object,
    // not the position from the file.
    bindPosition = emitter->getPosition();
    bindDirectionMin = emitter->getMinDirection();
    bindDirectionMax = emitter->getMaxDirection();
    bindSizeMin = emitter->getMinSize();
    bindSizeMax = emitter->getMaxSize();
    // Until this call the position is still measured from the rectangle's corner, and the space
    // may emit before the object is next drawn.
    syncEmitter();
}

void ParticleEmitter::drawContent() {
    // syncEmitter uses both pointers unchecked. As it runs from drawing, a hidden object leaves
    // its emitter where it was.
    if (spaceObject && boundEmitter)
        syncEmitter();
}

void ParticleEmitter::syncEmitter() {
    const vtypes::Vector2 local = spaceObject->transformToLocalSpace(getDerivedCenter(), nullptr);
    const vtypes::Rectangle spaceRect = spaceObject->getDrawRect();
    const vtypes::Vector2 half(spaceRect.w * 0.5f, spaceRect.h * 0.5f);
    // Shifts from the corner to the centre of the space object. In a 200 by 100 rect, bound at
    // (75, 25) and now at (40, 30), the offset is (-135, -45); added to the bound position it
    // gives (-60, -20).
    const vtypes::Vector2 offset = local - bindCenter - half;
    boundEmitter->setPosition(bindPosition + vtypes::Vector3(offset.x, offset.y, 0.0f));

    const float angleNow = getAngle() + (parent ? parent->getDerivedAngle(nullptr) : 0.0f);
    // The sign is reversed: bound at 0 and turned to 90, the object gives a delta of -90. Only x
    // and y turn; z keeps its bound value.
    const float delta = bindAngle - angleNow;
    const vtypes::Vector2 minTurned = vtypes::Vector2(bindDirectionMin.x, bindDirectionMin.y).rotated(delta);
    const vtypes::Vector2 maxTurned = vtypes::Vector2(bindDirectionMax.x, bindDirectionMax.y).rotated(delta);
    boundEmitter->setMinDirection(vtypes::Vector3(minTurned.x, minTurned.y, bindDirectionMin.z));
    boundEmitter->setMaxDirection(vtypes::Vector3(maxTurned.x, maxTurned.y, bindDirectionMax.z));

    // Only the scale relative to the space object counts: 2 against 1 turns a bound size of (1, 2)
    // into (2, 4), while 2 against 2 leaves it unchanged.
    const vtypes::Vector2 s = getDerivedScale(nullptr) / spaceObject->getDerivedScale(nullptr);
    boundEmitter->setMinSize(bindSizeMin * s);
    boundEmitter->setMaxSize(bindSizeMax * s);
}

}  // namespace tarvouiparticle
