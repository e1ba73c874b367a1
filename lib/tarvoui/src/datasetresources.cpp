#include "tarvoui/dataset.h"

namespace tarvoui {

// Images and textures of a dataset.

Image* Dataset::getImage(const ystr& imageName) {
    auto it = images.find(imageName);
    if (it != images.end() && it->second)
        return it->second;
    ystr datasetName, rest;
    if (!splitQualified(imageName, datasetName, rest))
        throw _ResourceNotExistsException(imageName, "Image", name, __FILE__, __LINE__);
    Dataset* other = findDataset(datasetName);
    if (!other)
        throw _ResourceNotExistsException(imageName, "Image", name, __FILE__, __LINE__);
    return other->getImage(rest);
}

bool Dataset::hasImage(const ystr& imageName) const { return images.count(imageName) != 0; }

Texture* Dataset::getTexture(const ystr& textureName) {
    auto it = textures.find(textureName);
    if (it == textures.end())
        throw _ResourceNotExistsException(textureName, "Texture", name, __FILE__, __LINE__);
    return it->second;
}

void Dataset::registerImage(Image*) {}
void Dataset::unregisterImage(Image*) {}
void Dataset::registerTexture(Texture*) {}
void Dataset::unregisterTexture(Texture*) {}
void Dataset::updateTextures(float) {}
void Dataset::unloadUnusedResources() {}
void Dataset::reloadTextures() {}
void Dataset::freeImagesAndTextures(const std::set<ystr>*, const std::set<ystr>*) {}

}  // namespace tarvoui
