#pragma once
// A particle system: everything one particle file declares (textures, affectors, spaces with their
// emitters). The module keeps one loaded system per file as a prototype and hands out copies.

#include <map>

#include <tarvoparticle/activeobject.h>
#include <tarvoparticle/affector.h>

namespace ykxml {
class Node;
}

namespace tarvoparticle {

class Emitter;
class Space;
struct TextureWrapper;

class System : public ActiveObject, public AffectorContainer {
public:
    // The most particles the emitters of a loaded system may keep alive together. A file whose
    // emitters ask for more has their limits cut in file order (with one warning): the first keep
    // theirs, the one that crosses the budget gets the rest, the later ones nothing.
    static constexpr int kMaxParticles = 65535;

    // An empty name is replaced by "System" and the next number; loading replaces it anyway.
    System(const ystr& filename, const ystr& name);
    // A new system from a loaded one: shared cached textures, own affectors, spaces, emitters and
    // particles. Throws when a reference does not resolve; nothing of the copy is left behind then.
    System(const System& other);
    System& operator=(const System&) = delete;
    ~System() override;

    // Reads the file once; later calls only log. Throws on a missing or malformed file, an unknown
    // affector type, a malformed vector and an unresolved reference: what was read so far stays.
    // The emitters' limits come out within kMaxParticles in all.
    void load();
    // Updates every space while the system is enabled.
    void update(float timeDelta);

    // False when the space is already in the system; the system owns it from now on.
    bool addSpace(Space* space);
    // Registers a texture under a name (an empty name is generated). False for a null wrapper, when
    // the name is taken or when the wrapper is already registered under another name. The system
    // owns an uncached wrapper it registered.
    bool addTexture(TextureWrapper* wrapper, const ystr& name);

    const yarray<Space*>& getSpaces() const { return spaces; }
    yarray<Emitter*> getEmitters() const;
    Space* getSpace(const ystr& name) const;
    Emitter* getEmitter(const ystr& name) const;
    // Name to wrapper; never a null wrapper.
    std::map<ystr, TextureWrapper*> getTextures() const { return textures; }
    const ystr& getFilename() const { return filename; }
    bool isLoaded() const { return loaded; }

private:
    void readSpace(ykxml::Node* node);
    void readEmitter(ykxml::Node* node, Space* space);
    // The affector's reference name; empty when the element neither creates nor names one.
    ystr readAffector(ykxml::Node* node);
    ystr readTexture(ykxml::Node* node);
    // Creates an affector from its attributes ("type" names the factory) and records them.
    Affector* createAffector(std::map<ystr, ystr> attributes);
    void resolveReferences();
    // Cuts the emitters' limits to kMaxParticles in all.
    void capParticles();
    void clear();

    ystr filename;
    bool loaded = false;
    yarray<Space*> spaces;
    std::map<ystr, TextureWrapper*> textures;
    yarray<TextureWrapper*> ownedWrappers;  // the uncached wrappers of `textures`
    std::map<const Affector*, std::map<ystr, ystr>> affectorAttributes;
    std::map<Space*, yarray<ystr>> pendingAffectors;
    std::map<Emitter*, ystr> pendingTextures;
};

}  // namespace tarvoparticle
