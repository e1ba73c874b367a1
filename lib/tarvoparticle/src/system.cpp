/*
 * Builds a particle system from an XML file, copies it and runs it. Loading creates the objects
 * while it walks the nodes and only notes references by name; once the whole tree is read,
 * resolveReferences turns those names into pointers. The copy constructor takes the same path from
 * the other system's stored attributes and names instead of the file, so a copy points at its own
 * spaces and affectors. The system owns its spaces, affectors and uncached textures, and clear
 * releases them; cached textures belong to the module.
 */
#include <tarvoparticle/system.h>

#include <algorithm>
#include <cstdint>

#include <tarvo/valuetext.h>
#include <tarvoparticle/emitter.h>
#include <tarvoparticle/space.h>
#include <tarvoparticle/tarvoparticle.h>
#include <ykxml/ykxml.h>
#include <yktypes/log.h>
#include <yktypes/path.h>

namespace tarvoparticle {

namespace {

// Deletes an uncached wrapper and its texture.
void deleteOwned(TextureWrapper* wrapper) {
    delete wrapper->texture;
    delete wrapper;
}

// Deletes a wrapper that no system or cache took. Only called right after loadTexture, while the
// cache is alive.
void dropUnregistered(TextureWrapper* wrapper) {
    // Null is accepted because loadTexture returns it when no texture could be created. A cached
    // wrapper stays with the module.
    if (wrapper && !wrapper->cached)
        deleteOwned(wrapper);
}

}  // namespace

System::System(const ystr& filename, const ystr& name) : ActiveObject(name, "System"), filename(filename) {}

// AffectorContainer starts empty: if the copy took over the other system's affector pointers, both
// destructors would delete them. The affectors are built anew in the body.
System::System(const System& other)
    : ActiveObject(other), AffectorContainer(), filename(other.filename), loaded(other.loaded) {
    try {
        for (const auto& [textureName, wrapper] : other.textures) {
            TextureWrapper* copy = loadTexture(wrapper->filename, wrapper->cached);
            if (!addTexture(copy, textureName))
                dropUnregistered(copy);
        }
        // The stored attributes already hold the final type, so they go straight to createAffector
        // and not through readAffector, which would append "Timed" a second time. An affector
        // without stored attributes is not copied.
        for (const Affector* affector : other.affectors) {
            const auto attributes = other.affectorAttributes.find(affector);
            if (attributes != other.affectorAttributes.end())
                createAffector(attributes->second);
        }
        for (const Space* source : other.spaces) {
            Space* space = new Space(*source);
            addSpace(space);
            const auto names = other.pendingAffectors.find(const_cast<Space*>(source));
            if (names != other.pendingAffectors.end())
                pendingAffectors[space] = names->second;
            for (Emitter* sourceEmitter : source->getEmitters()) {
                Emitter* emitter = new Emitter(*sourceEmitter);
                space->addEmitter(emitter);
                const auto texture = other.pendingTextures.find(sourceEmitter);
                pendingTextures[emitter] = texture != other.pendingTextures.end() ? texture->second : ystr();
            }
        }
        resolveReferences();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so whatever was
        // built so far is released here.
        clear();
        throw;
    }
}

System::~System() { clear(); }

void System::clear() {
    // Spaces go first because they point at affectors and their emitters at textures; both are
    // deleted only when no space is left to use them.
    for (Space* space : spaces)
        delete space;
    spaces.clear();
    for (Affector* affector : affectors)
        delete affector;
    affectors.clear();
    // Cached wrappers are not looked at: the module may have deleted them already, when its destroy
    // runs before the objects that hold systems are deleted.
    for (TextureWrapper* wrapper : ownedWrappers)
        deleteOwned(wrapper);
    ownedWrappers.clear();
    textures.clear();
    affectorAttributes.clear();
    pendingAffectors.clear();
    pendingTextures.clear();
}

void System::load() {
    if (filename.empty() || loaded) {
        yktypes::Log::write(kLogTag, "Already loaded: " + filename, yktypes::Log::INFO);
        return;
    }
    yktypes::Log::write(kLogTag, "Loading system: " + filename, yktypes::Log::INFO);
    // Set before the file is read, so a second call returns early even if this one throws.
    // loadSystem deletes a system whose load threw.
    loaded = true;
    ykxml::Document document(filename);
    ykxml::Node* root = document.root("");
    // Emptied so that the check after the properties can tell whether the file set a name. A name
    // given to the constructor does not survive this; without one in the file, "fire.xml" gives
    // "fire".
    name.clear();
    for (ykxml::Property* property = root->firstProperty(); property; property = property->next())
        ActiveObject::setProperty(property->getName(), property->getValue());
    if (name.empty()) {
        const yarray<ystr> pieces = filename.split(".", -1, true);
        if (!pieces.empty())
            name = pieces.front();
    }
    for (ykxml::Node* child = root->firstChild(); child; child = child->next()) {
        if (*child == "Space")
            readSpace(child);
        else if (*child == "Affector")
            readAffector(child);
        else if (*child == "Texture")
            readTexture(child);
    }
    // Limits are final only after all spaces are read, and references may name nodes that come
    // later in the file, so both steps wait for the end of the walk.
    capParticles();
    resolveReferences();
}

// Shares kMaxParticles out in emitter order, first come first served. If the maximum were 100,
// limits of 60, 60 and 10 would become 60, 40 and 0.
void System::capParticles() {
    const yarray<Emitter*> emitters = getEmitters();
    // Summed in 64 bits, since many emitters with large limits could overflow an int.
    std::int64_t asked = 0;
    for (const Emitter* emitter : emitters)
        asked += emitter->getLimit();
    if (asked <= kMaxParticles)
        return;
    yktypes::Log::warnf(kLogTag, "System '%s': its emitters ask for %lld live particles; their limits are cut to %d in all.",
                        name.c_str(), static_cast<long long>(asked), kMaxParticles);
    int left = kMaxParticles;
    for (Emitter* emitter : emitters) {
        const int granted = std::min(emitter->getLimit(), left);
        emitter->setLimit(granted);
        left -= granted;
    }
}

void System::readSpace(ykxml::Node* node) {
    // The space joins the system before its properties are read: if a value makes setProperty
    // throw, clear still finds the space and deletes it. readEmitter keeps the same order.
    Space* space = new Space("");
    addSpace(space);
    for (ykxml::Property* property = node->firstProperty(); property; property = property->next())
        space->setProperty(property->getName(), property->getValue());
    for (ykxml::Node* child = node->firstChild(); child; child = child->next()) {
        if (*child == "Emitter") {
            readEmitter(child, space);
        } else if (*child == "Affector") {
            // Both an affector declared here and a mere reference come back as a name, so
            // resolveReferences attaches them to the space in the same way.
            const ystr reference = readAffector(child);
            if (!reference.empty())
                pendingAffectors[space].push_back(reference);
        }
    }
}

void System::readEmitter(ykxml::Node* node, Space* space) {
    Emitter* emitter = new Emitter("");
    space->addEmitter(emitter);
    for (ykxml::Property* property = node->firstProperty(); property; property = property->next())
        emitter->setProperty(property->getName(), property->getValue());
    for (ykxml::Node* child = node->firstChild(); child; child = child->next()) {
        if (*child == "Texture") {
            const ystr reference = readTexture(child);
            if (!reference.empty())
                pendingTextures[emitter] = reference;
        }
    }
}

ystr System::readAffector(ykxml::Node* node) {
    if (node->findProperty("type", true)) {
        std::map<ystr, ystr> attributes;
        // emplace keeps the first of two properties with the same name.
        for (ykxml::Property* property = node->firstProperty(); property; property = property->next())
            attributes.emplace(property->getName(), property->getValue());
        // Timings select the variant that interpolates over several points: "Scaler" with timings
        // becomes "ScalerTimed".
        if (attributes.count("timings"))
            attributes["type"] = attributes["type"] + "Timed";
        return createAffector(std::move(attributes))->getName();
    }
    if (const char* reference = node->findProperty("reference", true))
        return reference;
    return ystr();
}

Affector* System::createAffector(std::map<ystr, ystr> attributes) {
    const ystr type = attributes["type"];
    const AffectorFactory factory = findAffectorFactory(type);
    if (!factory)
        throw yktypes::exception("Affector type '" + type + " does not exist!", __FILE__, __LINE__);
    const auto givenName = attributes.find("name");
    Affector* affector = factory(givenName != attributes.end() ? givenName->second : ystr());
    addAffector(affector);
    // The name the affector really has is stored, also when none was given, so a copy built from
    // these attributes carries the same name and the pending references still find it.
    attributes["name"] = affector->getName();
    // The map is sorted by name, so properties are set in alphabetical order and not in the order
    // of the file.
    for (const auto& [property, value] : attributes)
        if (property != "type")
            affector->setProperty(property, value);
    affectorAttributes[affector] = std::move(attributes);
    return affector;
}

ystr System::readTexture(ykxml::Node* node) {
    if (const char* file = node->findProperty("filename", true)) {
        // Without a name the texture goes by its filename as written in the node, not by the
        // joined path used to load it.
        const ystr textureName = node->getPropertyString("name", file);
        const ystr path = yktypes::Dir::joinPath(yktypes::Dir::baseDir(filename), file);
        TextureWrapper* wrapper = loadTexture(path, node->getPropertyBool("cached", false));
        if (!addTexture(wrapper, textureName))
            dropUnregistered(wrapper);
        return textureName;
    }
    if (const char* reference = node->findProperty("reference", true))
        return reference;
    return ystr();
}

// Needs all spaces, emitters, affectors and textures in place. An unknown name throws. The pending
// maps are left filled because the copy constructor reads them to wire its own objects.
void System::resolveReferences() {
    for (Space* space : spaces) {
        const auto names = pendingAffectors.find(space);
        if (names == pendingAffectors.end())
            continue;
        for (const ystr& affectorName : names->second) {
            Affector* affector = getAffector(affectorName);
            if (!affector)
                throw yktypes::exception("Affector reference '" + affectorName + "' does not exist!", __FILE__,
                                         __LINE__);
            space->addAffector(affector);
        }
    }
    for (Emitter* emitter : getEmitters()) {
        const auto reference = pendingTextures.find(emitter);
        if (reference == pendingTextures.end())
            continue;
        const auto texture = textures.find(reference->second);
        if (texture == textures.end())
            throw yktypes::exception("Texture reference '" + reference->second + "' does not exist!", __FILE__,
                                     __LINE__);
        emitter->setTexture(texture->second->texture);
    }
}

void System::update(float timeDelta) {
    if (!enabled)
        return;
    Space::WorkBudget budget;  // one for all spaces: a file cannot multiply it with spaces
    for (Space* space : spaces)
        space->update(timeDelta, budget);
}

// Takes ownership, as clear deletes every space in the list. A space already present is refused,
// since a second entry would be deleted twice.
bool System::addSpace(Space* space) {
    if (spaces.contains(space))
        return false;
    spaces.push_back(space);
    space->setSystem(this);
    return true;
}

// On false the system has not taken the wrapper and the caller still has to release it through
// dropUnregistered. For a name used twice, the first texture stays.
bool System::addTexture(TextureWrapper* wrapper, const ystr& textureName) {
    // A texture the render system could not create is not registered: a reference to it fails like
    // one to a name never declared, and every entry of the map has a texture.
    if (!wrapper)
        return false;
    const ystr key = textureName.empty() ? tarvo::generateName(name + "_Texture") : textureName;
    if (textures.count(key))
        return false;
    // A wrapper may stand in the map only once; an uncached one entered twice would also be in
    // ownedWrappers twice and be deleted twice.
    for (const auto& entry : textures)
        if (entry.second == wrapper)
            return false;
    textures[key] = wrapper;
    if (!wrapper->cached)
        ownedWrappers.push_back(wrapper);
    return true;
}

// Collects the emitters into a new list on each call, space by space in the order the spaces were
// added; capParticles hands out its limits in this order.
yarray<Emitter*> System::getEmitters() const {
    yarray<Emitter*> result;
    for (const Space* space : spaces) {
        const yarray<Emitter*> emitters = space->getEmitters();
        result.insert(result.end(), emitters.begin(), emitters.end());
    }
    return result;
}

// Returns the first match in the order of adding, or null. Names are not checked for being unique.
Space* System::getSpace(const ystr& spaceName) const {
    for (Space* space : spaces)
        if (space->getName() == spaceName)
            return space;
    return nullptr;
}

Emitter* System::getEmitter(const ystr& emitterName) const {
    for (Emitter* emitter : getEmitters())
        if (emitter->getName() == emitterName)
            return emitter;
    return nullptr;
}

}  // namespace tarvoparticle
