/*
 * Shows one image at a time, sliding sideways to the next, with an optional row of indicators
 * below and swiping by mouse or finger. Everything is drawn from position, a clock in seconds that
 * runs forwards or backwards with direction. The mouse handlers only record the drag; updateLayout
 * turns it into a position on that clock, so after release the slides go on from where they were
 * let go. A release in motion leaves flingStep, which drives the clock until the next resting
 * phase.
 */
#include "kudrel/imagesliders.h"

#include "screenparts.h"
#include "sliderclock.h"

#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/image.h>
#include <tarvoui/imagebox.h>
#include <tarvoui/tarvoui.h>

#include <algorithm>
#include <cmath>

namespace kudrel {

UpsellImageSliderStatic::UpsellImageSliderStatic(const ystr& name, vtypes::Rectangle rect)
    : UpsellImageSliderBase(name, rect)
{
    displayTime = 5.0f;
    moveTime = 5.0f;
    // Has to be set before registration, when the base class builds the boxes. Two are enough: one
    // image leaves while the next enters.
    imageBoxCount = 2;
}

UpsellImageSliderStatic::~UpsellImageSliderStatic()
{
    screenparts::dropDestroyed(indicatorBoxes);
    for (tarvoui::ImageBox* box : indicatorBoxes)
        screenparts::releasePart(this, box);
}

tarvoui::Object* UpsellImageSliderStatic::create(const ystr& name, vtypes::Rectangle rect)
{
    return new UpsellImageSliderStatic(name, rect);
}

void UpsellImageSliderStatic::notifyEvent(const ystr& type, tarvoui::EventInfo* info)
{
    const bool hadBoxes = !imageBoxes.empty();
    UpsellImageSliderBase::notifyEvent(type, info);
    if (type == tarvoui::Event::RegisteredInDataset && !hadBoxes)
        for (tarvoui::ImageBox* box : imageBoxes)
            box->clip = true;
}

ystr UpsellImageSliderStatic::getClassName() const { return "UpsellImageSliderStatic"; }

const tarvoui::PropertyDescriptions& UpsellImageSliderStatic::propertyDescriptions()
{
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        UpsellImageSliderBase::propertyDescriptions(), {
            {"image_indicator_active", tarvoui::PropertyDescription::String},
            {"image_indicator_inactive", tarvoui::PropertyDescription::String},
            {"image_indicator_offset", tarvoui::PropertyDescription::Float},
        });
    return list;
}

tarvoui::PropertyDescriptions UpsellImageSliderStatic::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr UpsellImageSliderStatic::getProperty(const ystr& name) const
{
    if (name == "image_indicator_active")
        return imageIndicatorActive;
    if (name == "image_indicator_inactive")
        return imageIndicatorInactive;
    if (name == "image_indicator_offset")
        return tarvoui::propertytext::fromFloat(imageIndicatorOffset);
    return UpsellImageSliderBase::getProperty(name);
}

bool UpsellImageSliderStatic::setProperty(const ystr& name, const ystr& value)
{
    if (name == "image_indicator_active") {
        imageIndicatorActive = value;
        return true;
    }
    if (name == "image_indicator_inactive") {
        imageIndicatorInactive = value;
        return true;
    }
    if (name == "image_indicator_offset") {
        imageIndicatorOffset = clock::readNumber(value);
        return true;
    }
    return UpsellImageSliderBase::setProperty(name, value);
}

void UpsellImageSliderStatic::removeIndicators()
{
    screenparts::dropDestroyed(indicatorBoxes);
    for (tarvoui::ImageBox* box : indicatorBoxes) {
        if (!childObjects.contains(box))
            continue;
        // Unregistered before it is released, since the boxes of the next image set are registered
        // under the same names. A box that is no longer a child is left alone.
        if (tarvoui::Dataset* owner = box->getDataset())
            owner->unregisterObjects(box);
        screenparts::releasePart(this, box);
    }
    indicatorBoxes.clear();
}

void UpsellImageSliderStatic::fitIndicator(tarvoui::ImageBox* box)
{
    if (!box->getImage())
        return;
    const vtypes::Vector2 size = box->getImage()->getSrcSize();
    box->rect.w = size.x;
    box->rect.h = size.y;
    box->setCenter(size.x * 0.5f, size.y * 0.5f);
}

bool UpsellImageSliderStatic::collectImages()
{
    // An empty list means a first fill or a changed prefix, so the old row goes before the new
    // images are counted; it stays away if none are found.
    if (images.empty())
        removeIndicators();
    if (!UpsellImageSliderBase::collectImages())
        return false;
    // The slider takes the size of its first image. This comes before the indicators are made, as
    // their place depends on the new width and height.
    const vtypes::Vector2 size = images[0]->getSrcSize();
    setWidth(size.x);
    setHeight(size.y);
    if (imageIndicatorActive.empty() || imageIndicatorInactive.empty())
        return true;
    const int count = static_cast<int>(images.size());
    for (int i = 0; i < count; ++i) {
        auto* box = new tarvoui::ImageBox(partName("KudrelUpsellIndicatorImageBox_", i),
                                          vtypes::Rectangle(0.0f, imageIndicatorOffset + getHeight(), -1.0f, -1.0f));
        attachChild(box);
        indicatorBoxes.push_back(keep(box));
        if (tarvoui::Dataset* own = getDataset())
            own->registerObjects(box);
        box->trySetImageByName(imageIndicatorInactive);
        fitIndicator(box);
        // Measured after the image has set the box's size. The row is centred: three indicators of
        // 20 in a width of 400 start at 170, 190 and 210.
        const float boxWidth = box->getWidth();
        box->setX((getWidth() - count * boxWidth) * 0.5f + i * boxWidth);
    }
    return true;
}

void UpsellImageSliderStatic::updateLayout(float timeDelta)
{
    screenparts::dropDestroyed(imageBoxes);
    screenparts::dropDestroyed(indicatorBoxes);
    const float width = getWidth();
    const bool canDrag = width > 0.0f;
    // flingStep is added once per layout call, not scaled by the time step. During a drag the
    // position restarts from the press each time, because dragOffset is the whole way since then
    // and would otherwise add up.
    if (!dragging)
        position += flingStep != 0.0f ? flingStep : direction * timeDelta;
    else
        position = dragStartPosition;
    if (!std::isfinite(position))
        position = 0.0f;

    const float D = displayTime;
    const float M = moveTime;
    const float C = D + M;
    const int N = static_cast<int>(images.size());
    const int B = static_cast<int>(imageBoxes.size());
    const bool running = C > 0.0f;  // otherwise the first image stays

    const float p = position;
    const float x = clock::posmod(p, C);
    float e = 0.0f;  // linear progress of the transition
    float k = 0.0f;  // eased progress
    if (running && x >= D) {
        e = M > 0.0f ? (x - D) / M : 1.0f;
        // Half a sine wave, slow at both ends: e = 0.25 gives k = 0.146, and e = 0.5 gives 0.5.
        k = static_cast<float>((std::sin((e * 180.0f - 90.0f) * clock::degreesToRadians) + 1.0) * 0.5);
    }
    // A fling ends as soon as the clock reaches a resting phase; from then on normal time moves
    // it.
    if (x < D && !dragging)
        flingStep = 0.0f;

    if (running && canDrag && dragging && dragOffset.x != 0.0f) {
        // k is the share of the width by which the slides are shifted left, so a drag to the left
        // raises it: -100 in a width of 400 adds 0.25.
        k -= dragOffset.x / width;
        if (e == 0.0f) {
            // A drag from rest drops the time already rested and goes to the start of the page, or
            // to the start of its transition when pulled forward. With D = M = 5, position 12 and
            // k = 0.25 this gives 10, then 15.
            position = static_cast<float>(clock::truncate(clock::posmod(p, N * C) / C)) * C;
            if (k > 0.0f)
                position += D;
        } else if (k >= 1.0f) {
            const int i = clock::truncate(k);
            position = (i - 1) * C + D + p;
            k -= i;
        } else if (k < 0.0f) {
            const int i = clock::truncate(k);
            position = p - (static_cast<float>(-i) * C + D);
            k -= i;
        }
        float b = e;
        // Pulling back shows the end of the previous page's transition, so k counts from there.
        // From rest at position 10, k = -0.25 becomes 0.75 with b = 1; e turns out as 2/3 and the
        // position as 8.33, inside page 0.
        if (k < 0.0f) {
            k += 1.0f;
            b = e + 1.0f;
        }
        // Inverts the easing above to find the linear progress that shows this k: 0.25 gives e =
        // 1/3. The clamp keeps rounding from taking asin out of its range, which would yield NaN.
        const double sine = std::clamp(2.0 * k - 1.0, -1.0, 1.0);
        e = static_cast<float>((std::asin(sine) / clock::degreesToRadians + 90.0) / 180.0);
        // Moves the clock to match the dragged picture, so the slides do not jump on release: 15
        // becomes 16.67 for e = 1/3.
        position += (e - b) * M;
    }
    if (!std::isfinite(position))
        position = 0.0f;
    // Running backwards past the first image continues at the last one.
    if (position < 0.0f)
        position = clock::posmod(position, N * C);

    const int page = running ? clock::truncate(position / C) : 0;
    const int m = clock::wrap(page, B * N);
    const int A = m % B;
    const int current = m % N;

    const int indicators = std::min(N, static_cast<int>(indicatorBoxes.size()));
    for (int i = 0; i < indicators; ++i) {
        // The active mark moves on once e passes one half: then indicator i matches when the
        // current image is i - 1. Adding N keeps the value positive, so with N = 3 and e = 0.8
        // indicator 0 gives 2 and lights up after the last image.
        const float v = i - e + N + 0.5f;
        const int j = clock::wrap(clock::truncate(std::floor(v)), N);
        tarvoui::ImageBox* box = indicatorBoxes[i];
        if (box->trySetImageByName(j == current ? imageIndicatorActive : imageIndicatorInactive))
            fitIndicator(box);
    }

    for (int i = 0; i < B; ++i) {
        tarvoui::ImageBox* box = imageBoxes[(i + A) % B];
        // With k = 0.25 and a width of 400 the leaving image stands at -100 and the entering one
        // at 300.
        box->setX(static_cast<float>(clock::truncate((i - k) * width)));
        box->setImage(images[(i + m) % N]);
    }
}

vtypes::Vector2 UpsellImageSliderStatic::localCursor() const
{
    return transformToLocalSpace(tarvoui::getCursorPosition(), nullptr);
}

bool UpsellImageSliderStatic::handleMouseDown(int)
{
    const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
    if (!isPointInside(cursor.x, cursor.y))
        return false;
    // Taken in the slider's own space, so that the offsets can be compared with its width.
    // dragStart stays fixed during the drag, while lastPoint follows the cursor for the speed of
    // the fling.
    dragStart = lastPoint = localCursor();
    dragStartPosition = position;
    dragStartDirection = direction;
    dragOffset = vtypes::Vector2(0.0f, 0.0f);
    flingStep = 0.0f;
    lastDelta = vtypes::Vector2(0.0f, 0.0f);
    dragging = true;
    return true;
}

bool UpsellImageSliderStatic::handleMouseMove()
{
    if (!dragging)
        return false;
    const vtypes::Vector2 cursor = tarvoui::getCursorPosition();
    if (!isPointInside(cursor.x, cursor.y)) {
        // Leaving the slider counts as a release, and the last movement inside it sets the fling.
        endDrag();
        return true;
    }
    const vtypes::Vector2 point = localCursor();
    lastDelta = point - lastPoint;
    lastPoint = point;
    dragOffset = point - dragStart;
    // The clock keeps this direction after the release, so a swipe to the right leaves the slides
    // running backwards. A purely vertical movement does not change it.
    if (lastDelta.x != 0.0f)
        direction = lastDelta.x >= 0.0f ? -1 : 1;
    return true;
}

void UpsellImageSliderStatic::endDrag()
{
    const float width = getWidth();
    // The last movement as seconds of transition per layout call: -20 in a width of 400 with
    // moveTime 5 gives 0.25. A press without movement gives 0, and normal time takes over.
    flingStep = width > 0.0f ? -(lastDelta.x / width * moveTime) : 0.0f;
    if (!std::isfinite(flingStep))
        flingStep = 0.0f;
    lastDelta = vtypes::Vector2(0.0f, 0.0f);
    dragging = false;
}

bool UpsellImageSliderStatic::handleMouseUp(int)
{
    endDrag();
    return false;
}

void UpsellImageSliderStatic::handleMouseCancel(int)
{
    // A cancelled swipe is undone: the slides go back to where the press found them and run on in the
    // direction they had, as if the swipe had never been.
    if (dragging) {
        // Restored only while a press is held; otherwise the stored values belong to an earlier
        // swipe and would throw the slides back.
        position = dragStartPosition;
        direction = dragStartDirection;
    }
    flingStep = 0.0f;
    lastDelta = vtypes::Vector2(0.0f, 0.0f);
    dragging = false;
}

} // namespace kudrel
