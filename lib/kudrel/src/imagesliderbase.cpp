/*
 * Holds what the image sliders share: the image boxes, the numbered images of the dataset and the
 * two times of a cycle. The boxes are built once, when the slider is registered in a dataset,
 * because they have to be registered there too. From then on each update collects the images if
 * there are none yet and hands the time step to the derived class's updateLayout, which does the
 * placing.
 */
#include "kudrel/imagesliders.h"

#include "screenparts.h"
#include "sliderclock.h"

#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/imagebox.h>

namespace kudrel {

UpsellImageSliderBase::UpsellImageSliderBase(const ystr& name, vtypes::Rectangle rect) : Object(name, rect) {}

UpsellImageSliderBase::~UpsellImageSliderBase()
{
    screenparts::dropDestroyed(imageBoxes);
    for (tarvoui::ImageBox* box : imageBoxes)
        screenparts::releasePart(this, box);
}

// The slider's own name is part of it, so two sliders in one dataset do not clash: kind
// "KudrelUpsellImageBox_", index 0 and slider "top" give "KudrelUpsellImageBox_0_top".
ystr UpsellImageSliderBase::partName(const char* kind, int index) const
{
    return ystr(kind) + ystr(index) + "_" + getName();
}

tarvoui::Kept<tarvoui::ImageBox> UpsellImageSliderBase::keep(tarvoui::ImageBox* part)
{
    return tarvoui::Kept<tarvoui::ImageBox>(part, "the image slider", this);
}

void UpsellImageSliderBase::notifyEvent(const ystr& type, tarvoui::EventInfo* info)
{
    Object::notifyEvent(type, info);
    if (type != tarvoui::Event::RegisteredInDataset || !imageBoxes.empty() || !info || !info->dataset)
        return;
    for (int i = 0; i < imageBoxCount; ++i) {
        auto* box = new tarvoui::ImageBox(partName("KudrelUpsellImageBox_", i), vtypes::Rectangle(0, 0, -1, -1));
        try {
            // Registered before it is attached, so a refused box can simply be deleted: neither
            // the slider nor imageBoxes refers to it yet.
            info->dataset->registerObjects(box);
        } catch (...) {
            delete box;
            throw;
        }
        attachChild(box);
        imageBoxes.push_back(keep(box));
    }
}

ystr UpsellImageSliderBase::getClassName() const { return "UpsellImageSliderBase"; }

const tarvoui::PropertyDescriptions& UpsellImageSliderBase::propertyDescriptions()
{
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        Object::propertyDescriptions(), {
            {"image_name_prefix", tarvoui::PropertyDescription::String},
            {"display_time", tarvoui::PropertyDescription::Float},
            {"move_time", tarvoui::PropertyDescription::Float},
        });
    return list;
}

tarvoui::PropertyDescriptions UpsellImageSliderBase::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr UpsellImageSliderBase::getProperty(const ystr& name) const
{
    if (name == "image_name_prefix")
        return imageNamePrefix;
    if (name == "display_time")
        return tarvoui::propertytext::fromFloat(displayTime);
    if (name == "move_time")
        return tarvoui::propertytext::fromFloat(moveTime);
    return Object::getProperty(name);
}

bool UpsellImageSliderBase::setProperty(const ystr& name, const ystr& value)
{
    if (name == "image_name_prefix") {
        imageNamePrefix = value;
        // Emptying the list is what makes the next update look the images up under the new prefix;
        // collectImages does nothing while it holds any.
        images.clear();
        return true;
    }
    if (name == "display_time") {
        displayTime = clock::readNumber(value);
        return true;
    }
    if (name == "move_time") {
        moveTime = clock::readNumber(value);
        return true;
    }
    return Object::setProperty(name, value);
}

void UpsellImageSliderBase::update(float timeDelta)
{
    Object::update(timeDelta);
    screenparts::dropDestroyed(imageBoxes);
    if (imageBoxes.empty() || imageNamePrefix.empty())
        return;
    collectImages();
    if (!images.empty())
        updateLayout(timeDelta);
}

// Returns true only from the call that fills the list, so overrides can hang their one-time set-up
// on it. While nothing is found, each update tries again.
bool UpsellImageSliderBase::collectImages()
{
    tarvoui::Dataset* own = getDataset();
    if (!images.empty() || !own)
        return false;
    // Stops at the first missing number, so images 0, 1 and 3 give two; 100 is the upper limit.
    // Other exceptions pass to the caller.
    for (int i = 0; i < 100; ++i) {
        try {
            images.push_back(own->getImage(imageNamePrefix + ystr(i)));
        } catch (const tarvoui::_ResourceNotExistsException&) {
            break;
        }
    }
    return !images.empty();
}

} // namespace kudrel
