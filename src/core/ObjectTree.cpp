/*
 * Gathers particle objects and textures from an object tree into lists the caller supplies, and
 * shortens paths. The texture walk goes from object to images to textures, then into the children.
 * Texture lists are only appended to, so one list can span several trees.
 */
#include <vorn/core/Engine.h>

#include <tarvoui/image.h>
#include <tarvoui/object.h>
#include <tarvoui/texture.h>
#include <tarvouiparticle/particlebase.h>

namespace vorn {

void collectParticleObjects(tarvoui::Object* object, yarray<tarvouiparticle::ParticleBase*>& list)
{
    tarvoui::collectObjectsOfType(object, list);
}

void collectUsedTextures(tarvoui::Object* object, yarray<tarvoui::Texture*>& list)
{
    if (!object)
        return;
    for (tarvoui::Image* image : object->getUsedImages())
        collectImageTextures(image, list);
    // The child objects alone (animators use no images), walked in place: the loading screen walks
    // the scene every frame.
    for (tarvoui::Object* child : object->childObjects)
        collectUsedTextures(child, list);
}

void collectImageTextures(tarvoui::Image* image, yarray<tarvoui::Texture*>& list)
{
    // Composite parts arrive here unchecked, so a null one ends quietly.
    if (!image)
        return;
    if (tarvoui::Texture* texture = image->getTexture()) {
        addUniqueTexture(texture, list);
        for (tarvoui::Texture* linked : texture->getLinkedTextures())
            addUniqueTexture(linked, list);
    } else if (auto* composite = dynamic_cast<tarvoui::CompositeImage*>(image)) {
        // Reached only when the image has no texture itself; recursion handles composites nested
        // in composites.
        for (const tarvoui::CompositeImage::Part& part : composite->getParts())
            collectImageTextures(part.image, list);
    }
}

void addUniqueTexture(tarvoui::Texture* texture, yarray<tarvoui::Texture*>& list)
{
    // The linear search keeps first-found order but slows as the list grows.
    if (texture && !list.contains(texture))
        list.push_back(texture);
}

ystr cutPathAtLastSlash(const ystr& path)
{
    size_t cut = path.rfind('/');
    // Backslashes count only without any forward slash: "a/b\c" gives "a", "a\b" gives "a".
    if (cut == ystr::npos)
        cut = path.rfind('\\');
    return cut == ystr::npos ? path : ystr(path.substr(0, cut));
}

} // namespace vorn
