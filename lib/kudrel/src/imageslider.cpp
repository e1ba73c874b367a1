/*
 * Arranges the slider's image boxes on a turning arc, the middle one largest and the outer ones
 * smaller, further back and fading, while a rotator on each box makes it rock. The base class
 * builds the boxes when the slider is registered in a dataset and collects the images; notifyEvent
 * then adds the rotators. updateLayout derives the whole picture from one clock, position, in
 * which a cycle is displayTime at rest followed by moveTime of turning by one step. Property
 * changes redraw with a time step of 0, so they do not advance that clock.
 */
#include "kudrel/imagesliders.h"

#include "screenparts.h"
#include "sliderclock.h"

#include <tarvoui/animators.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/imagebox.h>

#include <algorithm>
#include <cmath>

namespace kudrel {

// The rows differ in both values, so neighbouring boxes do not rock in step; rockingOf wraps the
// box index into the six rows.
const UpsellImageSlider::Rocking UpsellImageSlider::rockingTable[6] = {
    {0.1735f, 1.432f}, {0.1775f, 2.4682f}, {0.195f, 1.109f}, {0.1665f, 2.344f}, {0.1855f, 1.9282f}, {0.159f, 1.2048f},
};

namespace {

constexpr float stepAngle = 41.0f;

const UpsellImageSlider::Rocking& rockingOf(int box)
{
    return UpsellImageSlider::rockingTable[clock::wrap(box, 6)];
}

} // namespace

UpsellImageSlider::UpsellImageSlider(const ystr& name, vtypes::Rectangle rect) : UpsellImageSliderBase(name, rect) {}

tarvoui::Object* UpsellImageSlider::create(const ystr& name, vtypes::Rectangle rect)
{
    return new UpsellImageSlider(name, rect);
}

void UpsellImageSlider::notifyEvent(const ystr& type, tarvoui::EventInfo* info)
{
    // Read before the base call, which builds the boxes: only boxes made by this very event get a
    // rotator, so a repeated registration adds no second one.
    const bool hadBoxes = !imageBoxes.empty();
    UpsellImageSliderBase::notifyEvent(type, info);
    if (type != tarvoui::Event::RegisteredInDataset || hadBoxes || imageBoxes.empty())
        return;
    for (int i = 0; i < static_cast<int>(imageBoxes.size()); ++i) {
        tarvoui::ImageBox* box = imageBoxes[i];
        auto* rotator = new tarvoui::Animators::Rotator(box->getName() + "_rotator");
        rotator->function = tarvoui::Animator::Sine;
        rotator->amplitude = imageAnimationAmplitude;
        rotator->periods = -1.0f;
        rotator->speed = rockingOf(i).speed * imageAnimationSpeed;
        // The factor multiplies the speed and divides the timer, so their product at the start is
        // the same for every nonzero factor; a factor of 0 must not reach the division.
        rotator->timer = imageAnimationSpeed != 0.0f ? rockingOf(i).timer / imageAnimationSpeed : 0.0f;
        box->attachChild(rotator);
        if (tarvoui::Dataset* owner = box->getDataset()) {
            try {
                owner->registerObjects(rotator);
            } catch (...) {
                // Detached before it is deleted, so the box keeps no pointer to a dead animator.
                // Rotators already given to earlier boxes stay.
                box->detachChild(rotator);
                delete rotator;
                throw;
            }
        }
    }
    if (collectImages())
        updateLayout(0.0f);
}

ystr UpsellImageSlider::getClassName() const { return "UpsellImageSlider"; }

const tarvoui::PropertyDescriptions& UpsellImageSlider::propertyDescriptions()
{
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        UpsellImageSliderBase::propertyDescriptions(), {
            {"image_animation_amplitude", tarvoui::PropertyDescription::Float},
            {"image_animation_speed", tarvoui::PropertyDescription::Float},
        });
    return list;
}

tarvoui::PropertyDescriptions UpsellImageSlider::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr UpsellImageSlider::getProperty(const ystr& name) const
{
    if (name == "image_animation_amplitude")
        return tarvoui::propertytext::fromFloat(imageAnimationAmplitude);
    if (name == "image_animation_speed")
        return tarvoui::propertytext::fromFloat(imageAnimationSpeed);
    return UpsellImageSliderBase::getProperty(name);
}

bool UpsellImageSlider::setProperty(const ystr& name, const ystr& value)
{
    screenparts::dropDestroyed(imageBoxes);
    if (name == "image_animation_amplitude") {
        imageAnimationAmplitude = clock::readNumber(value);
        for (tarvoui::ImageBox* box : imageBoxes)
            for (tarvoui::Animator* animator : box->childAnimators)
                animator->amplitude = imageAnimationAmplitude;
    } else if (name == "image_animation_speed") {
        // Scaling by new over old keeps the animator's timer running on: going from 1 to 2 doubles
        // its present speed.
        const float speed = clock::readNumber(value);
        for (int i = 0; i < static_cast<int>(imageBoxes.size()); ++i)
            for (tarvoui::Animator* animator : imageBoxes[i]->childAnimators) {
                // After a speed of 0 the ratio is unknown: the table speed times the new factor.
                if (imageAnimationSpeed != 0.0f)
                    animator->speed *= speed / imageAnimationSpeed;
                else
                    animator->speed = rockingOf(i).speed * speed;
            }
        imageAnimationSpeed = speed;
    } else {
        return UpsellImageSliderBase::setProperty(name, value);
    }
    if (!images.empty())
        updateLayout(0.0f);
    return true;
}

void UpsellImageSlider::updateLayout(float timeDelta)
{
    screenparts::dropDestroyed(imageBoxes);
    position += timeDelta;
    if (!std::isfinite(position))
        position = 0.0f;
    const float D = displayTime;
    const float M = moveTime;
    const float C = D + M;
    const bool running = C > 0.0f;  // otherwise the first image stays
    const int N = static_cast<int>(images.size());
    const int B = static_cast<int>(imageBoxes.size());
    if (N == 0 || B == 0)
        return;

    const float x = clock::posmod(position, C);
    float e = 0.0f;
    if (running && x >= D)
        e = M > 0.0f ? (x - D) / M : 1.0f;
    // Whole cycles so far. With D = 3 and M = 1, position 7.5 gives x = 3.5, e = 0.5 and page 1.
    const int page = running ? clock::truncate(position / C) : 0;
    const int A = clock::wrap(page, B);
    // N * B is a multiple of both counts, so box and image choice wrap together. When page grows
    // by one, the box of slot i + 1 takes slot i and keeps its image.
    const int m = clock::wrap(page, N * B);
    const float half = getWidth() * 0.5f;
    const float radius = imageBoxes[0]->getWidth() * 0.27f + half;

    for (int i = 0; i < B; ++i) {
        tarvoui::ImageBox* box = imageBoxes[(i + A) % B];
        // With five boxes at rest the slots stand at -82, -41, 0, 41 and 82 degrees. At e = 1 each
        // has moved one step down, which is where the next page starts, so nothing jumps.
        const float angle = (static_cast<float>(i - (imageBoxCount - 1) / 2) - e) * stepAngle;
        const double s = std::sin(angle * clock::degreesToRadians);
        box->setX(static_cast<float>(clock::truncate(s * radius + half - box->getCenter().x)));
        const float a = std::fabs(angle);
        box->setZOrder(1000 - clock::truncate(a));
        const float scale = static_cast<float>(1.0 - std::fabs(s * 0.5));
        box->setScale(scale, scale);
        // Opaque up to 55 degrees, then fading to 0 at 90: a box at 82 degrees gets 8 / 35 * 255,
        // cut to 58.
        box->setAlpha(static_cast<unsigned char>(clock::truncate((90.0f - std::min(std::max(a, 55.0f), 90.0f)) / 35.0f * 255.0f)));
        box->setImage(images[(i + m) % N]);
    }
}

} // namespace kudrel
