/*
 * Wraps a render-system texture that it owns and manages when its data is in memory. Loading or
 * queueing resets an idle clock that update advances, and a managed texture left idle too long is
 * unloaded. Linked textures are brought in along with the one requested. Filter, address mode and
 * load mode are remembered here so that reload can carry them over to a replacement.
 */
#include "tarvoui/texture.h"

#include <tarvo/rendersystem.h>
#include <yktypes/exceptions.h>

#include "tarvoui/tarvoui.h"

namespace tarvoui {

namespace {

bool inMemoryOrOnItsWay(const tarvo::Texture* texture) {
    return texture->isLoaded() || texture->isAsyncDataReady() || texture->isAsyncLoadQueued();
}

}  // namespace

Texture::Texture(const ystr& requestedFilename, tarvo::Texture* texture, bool managed)
    : requestedFilename(requestedFilename), texture(texture), managed(managed) {
    if (texture) {
        loadMode = texture->getLoadMode();
        filter = texture->getFilter();
        addressMode = texture->getAddressMode();
        takeFilename(texture->getFilename());
    }
}

Texture::~Texture() {
    // Links are mutual, so the others must drop their pointer to this one before it goes.
    for (Texture* other : links)
        other->links.removeAll(this);
    delete texture;
}

void Texture::takeFilename(const ystr& name) {
    filename = name;
    scaleX = scaleY = getTextureExtensionScale(name);
}

int Texture::getWidth() const {
    if (!texture)
        return 0;
    // Truncates: 101 pixels at scale 0.5 give 50.
    return static_cast<int>(static_cast<float>(texture->getWidth()) * scaleX);
}

int Texture::getHeight() const {
    if (!texture)
        return 0;
    return static_cast<int>(static_cast<float>(texture->getHeight()) * scaleY);
}

void Texture::setFilter(tarvo::Texture::Filter value) {
    filter = value;
    if (texture)
        texture->setFilter(value);
}

void Texture::setAddressMode(tarvo::Texture::AddressMode value) {
    addressMode = value;
    if (texture)
        texture->setAddressMode(value);
}

void Texture::load() {
    unusedTime = 0.0f;
    if (texture && !texture->isLoaded())
        texture->load();
    for (Texture* other : links) {
        other->unusedTime = 0.0f;
        if (other->texture && !inMemoryOrOnItsWay(other->texture))
            other->texture->loadAsync();
    }
}

void Texture::loadAsync(bool ignoreLinked) {
    unusedTime = 0.0f;
    if (texture && !inMemoryOrOnItsWay(texture))
        texture->loadAsync();
    if (ignoreLinked)
        return;
    // Links point both ways, so without passing true two linked textures would call each other
    // endlessly.
    for (Texture* other : links)
        other->loadAsync(true);
}

void Texture::update(float timeDelta) {
    if (!managed || !texture)
        return;
    if (!texture->isLoaded() && !texture->isAsyncDataReady())
        return;
    unusedTime += timeDelta;
    const float limit = getTextureIdleLimit();
    // A limit of zero or less switches unloading off.
    if (limit > 0.0f && unusedTime >= limit) {
        texture->unload();
        unusedTime = 0.0f;
    }
}

void Texture::reload(const ystr& newFilename) {
    if (newFilename == filename)
        return;
    tarvo::Texture* replacement = nullptr;
    if (tarvo::renderSystem)
        replacement = tarvo::renderSystem->createTexture(true, newFilename, loadMode);
    // Checked before the old texture is deleted, so a failed reload leaves it in use. A missing
    // render system ends here too.
    if (!replacement)
        throw yktypes::_file_could_not_open(newFilename, true, __FILE__, __LINE__);
    delete texture;
    texture = replacement;
    unusedTime = 0.0f;
    takeFilename(texture->getFilename());
    texture->setFilter(filter);
    texture->setAddressMode(addressMode);
}

void Texture::addLink(Texture* other) {
    if (!other || other == this)
        return;
    // Either side may already hold the link, so each list is checked for itself.
    if (!links.contains(other))
        links.push_back(other);
    if (!other->links.contains(this))
        other->links.push_back(this);
}

}  // namespace tarvoui
