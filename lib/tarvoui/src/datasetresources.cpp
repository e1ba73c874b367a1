/*
 * Keeps a dataset's images and textures in two maps: lookup, registration, updating, unloading,
 * reloading and final deletion. An image name the dataset does not hold is split into a dataset
 * name and a rest, and the search goes on in that other dataset, while textures are looked up
 * locally. Registering refuses a key already taken, unregistering drops the entry without deleting
 * the object, and freeImagesAndTextures deletes what it removes.
 */
#include "tarvoui/dataset.h"

#include "tarvoui/image.h"
#include "tarvoui/tarvoui.h"
#include "tarvoui/texture.h"

#include <yktypes/log.h>

namespace tarvoui {

// Images and textures of a dataset.

Image* Dataset::getImage(const ystr& imageName) {
    if (imageName == "null")
        return nullImage;
    auto it = images.find(imageName);
    // An entry holding a null pointer counts as missing and falls through to the qualified lookup.
    if (it != images.end() && it->second)
        return it->second;
    ystr datasetName, rest;
    if (!splitQualified(imageName, datasetName, rest))
        throw _ResourceNotExistsException(imageName, "Image", name, __FILE__, __LINE__);
    Dataset* other = findDataset(datasetName);
    if (!other)
        throw _ResourceNotExistsException(imageName, "Image", name, __FILE__, __LINE__);
    // The rest may itself be qualified, so the search can pass through several datasets. A failure
    // further down names the rest and that dataset, not the full name asked for here.
    return other->getImage(rest);
}

// Looks at this dataset's own keys only, so "null" and qualified names that getImage resolves can
// still give false.
bool Dataset::hasImage(const ystr& imageName) const { return images.count(imageName) != 0; }

Texture* Dataset::getTexture(const ystr& textureName) {
    auto it = textures.find(textureName);
    if (it == textures.end())
        throw _ResourceNotExistsException(textureName, "Texture", name, __FILE__, __LINE__);
    return it->second;
}

void Dataset::registerImage(Image* image) { registerImage(image->getName(), image, "Image"); }

void Dataset::registerImage(const ystr& key, Image* image, const char* kind) {
    if (images.count(key))
        throw _ResourceExistsException(key, kind, name, __FILE__, __LINE__);
    images[key] = image;
    image->setDataset(this);
}

void Dataset::unregisterImage(Image* image) {
    auto it = images.find(image->getName());
    if (it == images.end() || it->second != image) {
        // Registered under another key (a texture's whole-texture image goes by the texture's name).
        for (it = images.begin(); it != images.end() && it->second != image; ++it) {
        }
        if (it == images.end())
            throw _ResourceNotExistsException(image->getName(), "Image", name, __FILE__, __LINE__);
    }
    images.erase(it);
    image->setDataset(nullptr);
}

void Dataset::registerTexture(Texture* texture) { registerTexture(texture->getFilename(), texture); }

void Dataset::registerTexture(const ystr& key, Texture* texture) {
    if (textures.count(key))
        throw _ResourceExistsException(key, "Texture", name, __FILE__, __LINE__);
    textures[key] = texture;
}

void Dataset::unregisterTexture(Texture* texture) {
    for (auto it = textures.begin(); it != textures.end(); ++it) {
        // Compared by pointer, because the key may differ from the texture's filename.
        if (it->second == texture) {
            textures.erase(it);
            return;
        }
    }
    throw _ResourceNotExistsException(texture->getFilename(), "Texture", name, __FILE__, __LINE__);
}

void Dataset::updateTextures(float timeDelta) {
    for (auto& entry : textures)
        entry.second->update(timeDelta);
}

void Dataset::unloadUnusedResources() {
    for (auto& entry : textures) {
        Texture* texture = entry.second;
        if (texture->isManaged() && texture->getUnusedTime() > 1.0f && texture->getTexture())
            texture->getTexture()->unload();
    }
}

void Dataset::reloadTextures() {
    for (auto& entry : textures) {
        // A texture whose file cannot be made for the new language keeps the old one; the others switch.
        try {
            // Starts from the requested filename, not the localized one now loaded, so the new
            // language is applied to the plain name.
            entry.second->reload(localizeFilename(entry.second->getRequestedFilename()));
        } catch (const yktypes::exception& e) {
            yktypes::Log::error(logTag, e.message());
        }
    }
}

void Dataset::freeImagesAndTextures(const std::set<ystr>* keepImages, const std::set<ystr>* keepTextures) {
    for (auto it = images.begin(); it != images.end();) {
        if (keepImages && keepImages->count(it->first)) {
            ++it;
            continue;
        }
        // The destructor runs while the entry is still in the map; one that unregistered the image
        // would invalidate `it`.
        delete it->second;
        it = images.erase(it);
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (keepTextures && keepTextures->count(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = textures.erase(it);
    }
}

}  // namespace tarvoui
