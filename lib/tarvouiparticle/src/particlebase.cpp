/*
 * Keeps a particle system loaded from a file and fits its emitters to the object's rectangle.
 * Setting a file name sends SettingsChanged to the object itself, and that event loads or stops
 * the system. Particle then updates and draws the spaces of the whole system, while ParticleSystem
 * leaves that to the ParticleSpace objects, whose list it keeps. Those objects hold plain pointers
 * into the system, so they have to be unbound before it is deleted.
 */
#include <tarvouiparticle/particlebase.h>

#include <tarvo/rendersystem.h>
#include <tarvoparticle/emitter.h>
#include <tarvoparticle/space.h>
#include <tarvoparticle/tarvoparticle.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvouiparticle/particlespace.h>
#include <tarvouiparticle/tarvouiparticle.h>
#include <yktypes/path.h>

#include "particledrawing.h"

namespace tarvouiparticle {

namespace {

const ystr kSettingsChanged = "SettingsChanged";

}  // namespace

namespace {

// One axis of resizeEmitters: the factor that takes the first emitter's extent `first` to `size`.
void resizeAxis(const yarray<tarvoparticle::Emitter*>& emitters, float size, float first,
                float vtypes::Vector3::*axis) {
    // An object without extent on this axis leaves the emitters as they are, so a rect of
    // "0,0,0,0" keeps the sizes from the file.
    if (size <= 0)
        return;
    // The first emitter gets exactly `size` and the others keep their proportion to it: with first
    // 20 and size 50, k is 2.5 and an emitter of 8 becomes 20. A first extent of 0 gives no ratio,
    // so k is the size itself and each emitter is set to it.
    const float k = first > 0 ? size / first : size;
    for (tarvoparticle::Emitter* emitter : emitters) {
        vtypes::Vector3 d = emitter->getDimensions();
        d.*axis = first > 0 ? d.*axis * k : k;
        emitter->setDimensions(d);
    }
}

}  // namespace

void resizeEmitters(const yarray<tarvoparticle::Emitter*>& emitters, float w, float h) {
    if (emitters.empty())
        return;
    // The factors start from the current extents, not from those in the file: after a resize to
    // 50, one to 100 doubles. The z extent is left alone.
    const vtypes::Vector3 first = emitters[0]->getDimensions();
    resizeAxis(emitters, w, first.x, &vtypes::Vector3::x);
    resizeAxis(emitters, h, first.y, &vtypes::Vector3::y);
}

// ------------------------------------------------------------------------------------------ ParticleBase

ParticleBase::ParticleBase(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {}

ParticleBase::~ParticleBase() {
    delete system;
    system = nullptr;
}

void ParticleBase::notifyEvent(const ystr& type, tarvoui::EventInfo* args) {
    if (type == tarvoui::Event::Resized) {
        resizeSystem();
    } else if (type == kSettingsChanged) {
        if (filename.empty() && filepath.empty())
            stopSystem();
        else
            loadSystem();
    } else {
        Object::notifyEvent(type, args);
    }
}

ystr ParticleBase::getClassName() const { return "ParticleBase"; }

const tarvoui::PropertyDescriptions& ParticleBase::propertyDescriptions() {
    using T = tarvoui::PropertyDescription;
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        Object::propertyDescriptions(), {{"filename", T::String}, {"filepath", T::String}, {"always_enabled", T::Bool}});
    return list;
}

tarvoui::PropertyDescriptions ParticleBase::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr ParticleBase::getProperty(const ystr& name) const {
    if (name == "filename")
        return filename;
    if (name == "filepath")
        return filepath;
    if (name == "always_enabled")
        return tarvoui::propertytext::fromBool(alwaysEnabled);
    return Object::getProperty(name);
}

bool ParticleBase::setProperty(const ystr& name, const ystr& value) {
    if (name == "filename") {
        filename = value;
        // At most one of the two names is set at a time, so clearing the other must come before
        // the event, which reads both.
        filepath.clear();
        notifyEvent(kSettingsChanged, nullptr);
    } else if (name == "filepath") {
        filepath = value;
        filename.clear();
        notifyEvent(kSettingsChanged, nullptr);
    } else if (name == "always_enabled") {
        alwaysEnabled = value.toBool();
    } else {
        return Object::setProperty(name, value);
    }
    return true;
}

void ParticleBase::stopSystem() {
    delete system;
    // update, drawContent and loadSystem take a null pointer to mean that nothing is loaded.
    system = nullptr;
}

void ParticleBase::resetSystem() {
    if (!system)
        return;
    for (tarvoparticle::Space* space : system->getSpaces())
        space->reset();
}

void ParticleBase::loadSystem() {
    if (system)
        return;
    // A filepath skips the default folder, but both kinds are joined to the dataset's folder if it
    // has one. With a dataset folder "ui", the filename "fire.xml" is looked up in "particles"
    // below "ui", the filepath "fire.xml" directly in "ui".
    ystr path = filepath;
    if (path.empty()) {
        path = filename;
        const ystr folder = getDefaultPath();
        if (!folder.empty())
            path = yktypes::Dir::joinPath(folder, path);
    }
    if (tarvoui::Dataset* owner = getDataset()) {
        const ystr folder = owner->getFolder();
        if (!folder.empty())
            path = yktypes::Dir::joinPath(folder, path);
    }
    system = tarvoparticle::loadSystem(yktypes::Dir::normalize(path), "");
    // A Resized event that came before the system was loaded had no effect, so the size is applied
    // here.
    resizeSystem();
}

void ParticleBase::resizeSystem() {
    if (system)
        resizeEmitters(system->getEmitters(), getWidth(), getHeight());
}

// ---------------------------------------------------------------------------------------------- Particle

Particle::Particle(const ystr& name, vtypes::Rectangle rect) : ParticleBase(name, rect) {
    debugColor = tarvo::Color(191, 127, 255, 32);
}

Particle::~Particle() = default;

tarvoui::Object* Particle::create(const ystr& name, vtypes::Rectangle rect) { return new Particle(name, rect); }

ystr Particle::getClassName() const { return "Particle"; }

void Particle::update(float timeDelta) {
    if (system) {
        system->setEnabled(isEnabled() && (!parent || parent->isDerivedEnabled()));
        system->update(timeDelta);
    }
    Object::update(timeDelta);
}

void Particle::drawContent() {
    if (!system)
        return;
    system->setVisible(isVisible() && getColor().a > 0 && (!parent || parent->isDerivedVisible()));
    // Tested again after the parent's alpha is applied: an own alpha of 200 under a derived alpha
    // of 1 gives 200 * 1 / 255, cut to 0, and nothing is drawn.
    const tarvo::Color colour = particleDrawColour(*this);
    if (system->isVisible() && colour.a > 0) {
        const vtypes::Vector2 offset = particleDrawOffset(*this);
        for (tarvoparticle::Space* space : system->getSpaces())
            space->draw(colour, offset);
    }
    // Whatever blend mode the spaces used must not carry over to the objects drawn next.
    if (tarvo::renderSystem)
        tarvo::renderSystem->setTextureBlendMode(tarvo::BlendMode::Default);
}

// ---------------------------------------------------------------------------------------- ParticleSystem

ParticleSystem::ParticleSystem(const ystr& name, vtypes::Rectangle rect) : ParticleBase(name, rect) {}

ParticleSystem::~ParticleSystem() {
    // Runs before the base destructor deletes the system. Clearing each systemObject also keeps a
    // space object that outlives this one from reaching into the destroyed list. The space objects
    // keep their names and look them up again on their next update.
    unbindSpaceObjects();
    const yarray<ParticleSpace*> bound = spaceObjects;
    spaceObjects.clear();
    for (ParticleSpace* space : bound)
        space->systemObject = nullptr;
}

tarvoui::Object* ParticleSystem::create(const ystr& name, vtypes::Rectangle rect) {
    return new ParticleSystem(name, rect);
}

ystr ParticleSystem::getClassName() const { return "ParticleSystem"; }

void ParticleSystem::unbindSpaceObjects() {
    for (ParticleSpace* space : spaceObjects)
        space->unbindSpace();
}

void ParticleSystem::stopSystem() {
    // The space objects stay in the list and only lose their pointers into the system, so they
    // bind again once a new one is loaded.
    if (system)
        unbindSpaceObjects();
    ParticleBase::stopSystem();
}

void ParticleSystem::resetSystem() {
    // The spaces survive a reset, but unbinding makes each emitter object take its emitter's
    // current values as the new reference when it binds again.
    if (system)
        unbindSpaceObjects();
    ParticleBase::resetSystem();
}

}  // namespace tarvouiparticle
