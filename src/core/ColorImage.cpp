/*
 * Draws images that are one solid colour, taken from their name, and deletes those that go unused.
 * Each image joins a shared list when built and leaves it when destroyed. updateAll() adds to the
 * idle time of the listed images and draw() resets it; an image past the limit is deleted only if
 * no object or composite image in the registered datasets refers to it.
 */
#include <vorn/core/ColorImage.h>

#include <unordered_set>

#include <tarvo/rendersystem.h>
#include <tarvo/tarvo.h>
#include <tarvoui/dataset.h>
#include <tarvoui/object.h>
#include <tarvoui/tarvoui.h>
#include <yktypes/log.h>

namespace vorn {

namespace {

tarvo::Color tinted(const tarvo::Color& a, const tarvo::Color& b)
{
    // Adding 127 rounds to the nearest value: 200 times 200 gives 157, where plain division would
    // give 156. A factor of 255 leaves the other channel unchanged.
    auto mul = [](unsigned char x, unsigned char y) { return (unsigned char)((unsigned(x) * unsigned(y) + 127) / 255); };
    return tarvo::Color(mul(a.r, b.r), mul(a.g, b.g), mul(a.b, b.b), mul(a.a, b.a));
}

using ImageSet = std::unordered_set<const tarvoui::Image*>;

// The image and, for a composite one, its parts, each once.
void addInUse(const tarvoui::Image* image, ImageSet& used)
{
    // A failed insert means the image was already visited, so shared parts are walked once and a
    // composite that contains itself can't recurse forever.
    if (!image || !used.insert(image).second)
        return;
    if (auto* composite = dynamic_cast<const tarvoui::CompositeImage*>(image))
        for (const tarvoui::CompositeImage::Part& part : composite->getParts())
            addInUse(part.image.get(), used);
}

// What the objects of every registered dataset use, and the parts of every composite image.
ImageSet collectImagesInUse()
{
    ImageSet used;
    for (const auto& [datasetName, dataset] : tarvoui::datasets) {
        for (const auto& [objectName, object] : dataset->getObjects())
            for (tarvoui::Image* image : object->getUsedImages())
                addInUse(image, used);
        for (const auto& [imageName, image] : dataset->getImages())
            if (auto* composite = dynamic_cast<const tarvoui::CompositeImage*>(image))
                for (const tarvoui::CompositeImage::Part& part : composite->getParts())
                    addInUse(part.image.get(), used);
    }
    return used;
}

}  // namespace

void ColorImage::updateAll(float dt)
{
    yarray<ColorImage*> due;
    for (ColorImage* image : colorImageList()) {
        image->idleTime += dt;
        if (image->idleTime > colorImageIdleLimit)
            due.push_back(image);
    }
    // Searching all datasets is costly, so it happens only when some image is past the limit.
    if (due.empty())
        return;
    const ImageSet used = collectImagesInUse();
    yarray<ColorImage*> doomed;
    for (ColorImage* image : due) {
        if (used.count(image)) {
            // Referenced but not drawn, so it gets a full new idle period; otherwise the search
            // would repeat on every update.
            image->idleTime = 0.0f;
            continue;
        }
        if (tarvoui::Dataset* owner = image->getDataset()) {
            yktypes::Log::debug("vorn", "Unregistering ColorImage from " + owner->getName() + " dataset: " +
                                            image->getName());
            // Done before the delete, so the dataset isn't left with a pointer to a dead image.
            owner->unregisterImage(image);
        }
        doomed.push_back(image);
    }
    // The destructor changes colorImageList(), so images can't be deleted in the first loop, which
    // is still walking that list.
    for (ColorImage* image : doomed)
        delete image;
}

ColorImage::ColorImage(const ystr& name) : tarvoui::Image(nullptr, name, vtypes::Rectangle(0, 0, 1, 1)),
    fillColor(name.c_str())
{
    colorImageList().push_back(this);
}

ColorImage::~ColorImage()
{
    colorImageList().remove(this);
}

void ColorImage::draw(yarray<tarvo::TexturedVertex> quad, tarvo::Color tint)
{
    // Reset before the early return, so a call counts as use even when nothing can be drawn.
    idleTime = 0.0f;
    if (!tarvo::renderSystem || quad.size() < 4)
        return;
    // Only the corner positions are kept, as a solid colour needs no texture coordinates. The four
    // must come in triangle strip order.
    tarvo::PlainVertex plain[4];
    for (int i = 0; i < 4; ++i)
        plain[i] = tarvo::PlainVertex{quad[i].x, quad[i].y, quad[i].z};
    tarvo::renderSystem->renderPlainTinted(tarvo::RenderOperation::TriangleStrip, plain, 4, tinted(fillColor, tint));
}

void ColorImage::draw(vtypes::Rectangle rect, tarvo::Color tint)
{
    idleTime = 0.0f;
    if (tarvo::renderSystem)
        tarvo::renderSystem->drawFilledRect(rect, tinted(fillColor, tint));
}

}  // namespace vorn
