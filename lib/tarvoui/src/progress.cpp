/*
 * Draws an image box with a second image uncovered according to a progress value, and an optional
 * mask over both. ProgressBase holds the images, the value and their text properties, and
 * ProgressImageBox joins these to the ones of ImageBox. The bar limits the progress image to a
 * rectangle, while the circle builds triangles for a sector of it. Both draw in the order box,
 * progress image, mask, and both use the clamped value although the stored one may lie outside 0
 * to 1. An interactable bar also works backwards: while it is held, the cursor position sets the
 * progress and an event reports each change.
 */
#include "tarvoui/progress.h"

#include <yktypes/log.h>

#include <algorithm>
#include <cmath>

#include "tarvoui/image.h"
#include "tarvoui/tarvoui.h"

namespace tarvoui {

namespace pt = propertytext;

namespace {

const char* const logTag = "tarvoui";

// The position of a name is the number stored in direction, so the order has to agree with the
// Left, Down and Up values that getProgressRect and followCursor switch on.
const char* const kBarDirections[] = {"right", "left", "down", "up"};
// The order has to match the rows of the sweeps table in sectorPoints, because the index found
// here selects the row.
const char* const kCircleDirections[] = {"clockwise",        "clockwise90",        "clockwise180",
                                         "clockwise270",     "counterclockwise",   "counterclockwise90",
                                         "counterclockwise180", "counterclockwise270"};

// The index of value in names; a value outside the list logs the warning and gives -1.
template <size_t N>
int directionIndex(const char* const (&names)[N], const ystr& value) {
    for (size_t i = 0; i < N; ++i)
        if (value == names[i])
            return static_cast<int>(i);
    yktypes::Log::warn(logTag, "'direction=' does not support value '" + value + "'.");
    return -1;
}

}  // namespace

// ---- ProgressBase ----

ProgressBase::~ProgressBase() = default;

const PropertyDescriptions& ProgressBase::propertyDescriptions() {
    // Built on the first call and kept. Derived classes reach it through this function, so the
    // list exists before they chain their own entries to it, whatever the order of static
    // initialization.
    static const PropertyDescriptions list = chainPropertyDescriptions(
        PropertyDescriptions(), {{"progress_image", PropertyDescription::String},
                                 {"mask_image", PropertyDescription::String},
                                 {"progress", PropertyDescription::Float}});
    return list;
}

PropertyDescriptions ProgressBase::getPropertyDescriptions() const { return propertyDescriptions(); }

// The pointer and the name are set together so that getProperty reports the image that is drawn.
void ProgressBase::setProgressImage(Image* image) {
    progressImage = image;
    progressImageName = imageNameOf(image);
}

void ProgressBase::setMaskImage(Image* image) {
    maskImage = image;
    maskImageName = imageNameOf(image);
}

// Only the reading is limited: a progress of 1.4 draws as 1, but getProperty still returns 1.4.
float ProgressBase::clampedProgress() const { return std::clamp(progress, 0.0f, 1.0f); }

yarray<Image*> ProgressBase::getUsedImages() const {
    yarray<Image*> list;
    if (progressImage)
        list.push_back(progressImage);
    if (maskImage)
        list.push_back(maskImage);
    return list;
}

ystr ProgressBase::getProperty(const ystr& name) const {
    if (name == "progress_image")
        return progressImageName;
    if (name == "mask_image")
        return maskImageName;
    if (name == "progress")
        return pt::fromFloat(progress);
    return ystr();
}

bool ProgressBase::setProperty(const ystr& name, const ystr& value) {
    if (name == "progress_image") {
        // The text is only used for the lookup. What getProperty gives back later is the name of
        // the image found, not the text passed in.
        setProgressImage(findImage(value));
        return true;
    }
    if (name == "mask_image") {
        setMaskImage(findImage(value));
        return true;
    }
    if (name == "progress") {
        progress = pt::toFloat(value);
        return true;
    }
    // False tells the derived class that the key is not one of these, so that it can offer it to
    // ImageBox.
    return false;
}

// ---- ProgressImageBox ----

ProgressImageBox::ProgressImageBox(const ystr& name, vtypes::Rectangle rect) : ImageBox(name, rect) {}

const PropertyDescriptions& ProgressImageBox::progressBoxPropertyDescriptions() {
    static const PropertyDescriptions list =
        chainPropertyDescriptions(ImageBox::propertyDescriptions(), ProgressBase::propertyDescriptions());
    return list;
}

PropertyDescriptions ProgressImageBox::getPropertyDescriptions() const { return progressBoxPropertyDescriptions(); }

ystr ProgressImageBox::getProperty(const ystr& name) const {
    ystr value = ProgressBase::getProperty(name);
    // Empty can mean an unknown key or an image name that is empty. Both cases go on to ImageBox.
    if (value.empty())
        value = ImageBox::getProperty(name);
    return value;
}

bool ProgressImageBox::setProperty(const ystr& name, const ystr& value) {
    return ProgressBase::setProperty(name, value) || ImageBox::setProperty(name, value);
}

// The progress images come first, and an image of ImageBox that is already in the list is not
// added again.
yarray<Image*> ProgressImageBox::getUsedImages() {
    yarray<Image*> list = ProgressBase::getUsedImages();
    for (Image* image : ImageBox::getUsedImages())
        if (std::find(list.begin(), list.end(), image) == list.end())
            list.push_back(image);
    return list;
}

void ProgressImageBox::drawMask(const tarvo::Color& color) {
    if (maskImage)
        maskImage->draw(getDrawRect(), color);
}

// ---- ProgressBar ----

ProgressBar::ProgressBar(const ystr& name, vtypes::Rectangle rect) : ProgressImageBox(name, rect) {}

ystr ProgressBar::getClassName() const { return "ProgressBar"; }

const PropertyDescriptions& ProgressBar::propertyDescriptions() {
    static const PropertyDescriptions list =
        chainPropertyDescriptions(progressBoxPropertyDescriptions(), {{"stretching", PropertyDescription::Bool},
                                                                      {"direction", PropertyDescription::Enum},
                                                                      {"interactable", PropertyDescription::Bool}});
    return list;
}

PropertyDescriptions ProgressBar::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr ProgressBar::getProperty(const ystr& name) const {
    if (name == "stretching")
        return pt::fromBool(stretching);
    // A direction outside the name list gives an empty string instead of reading past the array.
    if (name == "direction")
        return direction >= 0 && direction < 4 ? ystr(kBarDirections[direction]) : ystr();
    if (name == "interactable")
        return pt::fromBool(interactable);
    return ProgressImageBox::getProperty(name);
}

bool ProgressBar::setProperty(const ystr& name, const ystr& value) {
    if (name == "stretching") {
        stretching = pt::toBool(value);
        return true;
    }
    if (name == "direction") {
        const int index = directionIndex(kBarDirections, value);
        // An unknown name keeps the old direction and is refused here, without being passed on to
        // the base classes.
        if (index < 0)
            return false;
        direction = index;
        return true;
    }
    if (name == "interactable") {
        interactable = pt::toBool(value);
        return true;
    }
    return ProgressImageBox::setProperty(name, value);
}

// The part of r covered at progress p, which the caller has already limited to 0 to 1. Left and Up
// keep the far edge fixed and move the origin: for a 200 by 50 rectangle at 0, 0 and p 0.25, Left
// gives x 150 and width 50, while the default case gives x 0 and width 50.
vtypes::Rectangle ProgressBar::getProgressRect(float p, int dir, vtypes::Rectangle r) {
    switch (dir) {
        case Left:
            return vtypes::Rectangle(r.x + r.w - r.w * p, r.y, r.w * p, r.h);
        case Down:
            return vtypes::Rectangle(r.x, r.y, r.w, r.h * p);
        case Up:
            return vtypes::Rectangle(r.x, r.y + r.h - r.h * p, r.w, r.h * p);
        default:
            return vtypes::Rectangle(r.x, r.y, r.w * p, r.h);
    }
}

void ProgressBar::drawContent() {
    ImageBox::drawContent();
    const float p = clampedProgress();
    const tarvo::Color c = getDrawColor();
    if (progressImage && p > 0 && stretching) {
        progressImage->draw(getDrawRect(), c);
    } else if (progressImage && p > 0) {
        // Cut to the covered part for this draw; the image's own clip comes back after it.
        const vtypes::Rectangle saved = progressImage->getClipRect();
        const vtypes::Vector2 size = progressImage->getSrcSize();
        // The clip is measured in the image's source size, not in the size of the box, so the
        // covered part is the same fraction at any box size.
        progressImage->setClipRect(getProgressRect(p, direction, vtypes::Rectangle(0, 0, size.x, size.y)));
        progressImage->draw(getDrawRect(), c);
        progressImage->setClipRect(saved);
    }
    drawMask(c);
}

// Turns the cursor position into a progress value, the reverse of getProgressRect. The cursor is
// first taken to local space, so dividing by the size of rect gives the fraction along the bar.
// Left and Up count from the far edge: at local x 50 of a width of 200, Left gives 0.75.
void ProgressBar::followCursor() {
    const vtypes::Vector2 local = transformToLocalSpace(getCursorPosition(), nullptr);
    float value;
    switch (direction) {
        case Left:
            value = 1.0f - local.x / rect.w;
            break;
        case Down:
            value = local.y / rect.h;
            break;
        case Up:
            value = 1.0f - local.y / rect.h;
            break;
        default:
            value = local.x / rect.w;
            break;
    }
    // A zero size gives NaN or an infinity: the clamp below keeps only numbers.
    if (std::isnan(value))
        return;
    value = std::clamp(value, 0.0f, 1.0f);
    // The event is sent only on a change, so holding the cursor still does not repeat it on each
    // update. The value is stored first, so a handler that reads progress finds the new one.
    if (value != progress) {
        progress = value;
        triggerEvent("SetProgressValue", nullptr);
    }
}

bool ProgressBar::handleMouseDown(int) {
    if (!interactable)
        return false;
    const vtypes::Vector2 cursor = getCursorPosition();
    if (!isPointInside(cursor.x, cursor.y))
        return false;
    // From here until the release or a cancel, the bar follows the cursor even outside its own
    // bounds. The press itself already sets the value.
    pushed = true;
    followCursor();
    return true;
}

bool ProgressBar::handleMouseUp(int) {
    if (!interactable)
        return false;
    // The release ends the hold wherever it happens, but it is reported as handled only if the bar
    // was held and the cursor is still inside.
    const bool wasPushed = pushed;
    pushed = false;
    const vtypes::Vector2 cursor = getCursorPosition();
    return wasPushed && isPointInside(cursor.x, cursor.y);
}

void ProgressBar::handleMouseCancel(int) {
    if (interactable)
        pushed = false;
}

bool ProgressBar::handleMouseMove() {
    if (interactable && pushed)
        followCursor();
    // The move is never claimed, even while the bar is held.
    return false;
}

void ProgressBar::update(float timeDelta) {
    Object::update(timeDelta);
    // Following here as well keeps the value right when the bar moves under a resting cursor. It
    // also means that a progress set from elsewhere during a hold is replaced by the cursor's
    // value.
    if (interactable && pushed)
        followCursor();
}

// ---- ProgressCircle ----

ProgressCircle::ProgressCircle(const ystr& name, vtypes::Rectangle rect) : ProgressImageBox(name, rect) {}

ystr ProgressCircle::getClassName() const { return "ProgressCircle"; }

const PropertyDescriptions& ProgressCircle::propertyDescriptions() {
    static const PropertyDescriptions list =
        chainPropertyDescriptions(progressBoxPropertyDescriptions(), {{"direction", PropertyDescription::Enum}});
    return list;
}

PropertyDescriptions ProgressCircle::getPropertyDescriptions() const { return propertyDescriptions(); }

ystr ProgressCircle::getProperty(const ystr& name) const {
    if (name == "direction")
        return direction >= 0 && direction < 8 ? ystr(kCircleDirections[direction]) : ystr();
    return ProgressImageBox::getProperty(name);
}

bool ProgressCircle::setProperty(const ystr& name, const ystr& value) {
    if (name == "direction") {
        const int index = directionIndex(kCircleDirections, value);
        if (index < 0)
            return false;
        direction = index;
        return true;
    }
    return ProgressImageBox::setProperty(name, value);
}

// Builds the sector as a triangle list in a unit square with y pointing down; each group of three
// points starts at the centre. The outer edge follows the border of the square from the start
// point, turning at each corner passed. For direction 0 and p 0.25 the points are the centre, (1,
// 0.5), (1, 1), then the centre, (1, 1), (0.5, 1): a quarter turn from the right to the bottom.
yarray<vtypes::Vector2> ProgressCircle::sectorPoints(float p, int dir) {
    using V = vtypes::Vector2;
    struct Sweep {
        V start;
        V corners[4];
    };
    // Each row has the middle of the starting side and then the corners in the order they are
    // passed. The first four rows turn clockwise and the last four the other way.
    static const Sweep sweeps[8] = {
        {V(1, 0.5f), {V(1, 1), V(0, 1), V(0, 0), V(1, 0)}},
        {V(0.5f, 0), {V(1, 0), V(1, 1), V(0, 1), V(0, 0)}},
        {V(0, 0.5f), {V(0, 0), V(1, 0), V(1, 1), V(0, 1)}},
        {V(0.5f, 1), {V(0, 1), V(0, 0), V(1, 0), V(1, 1)}},
        {V(1, 0.5f), {V(1, 0), V(0, 0), V(0, 1), V(1, 1)}},
        {V(0.5f, 0), {V(0, 0), V(0, 1), V(1, 1), V(1, 0)}},
        {V(0, 0.5f), {V(0, 1), V(1, 1), V(1, 0), V(0, 0)}},
        {V(0.5f, 1), {V(1, 1), V(1, 0), V(0, 0), V(0, 1)}},
    };
    // The fractions of a turn at which the corners lie: 45, 135, 225 and 315 degrees from the
    // start.
    static const float thresholds[4] = {0.125f, 0.375f, 0.625f, 0.875f};
    const Sweep& sweep = sweeps[dir >= 0 && dir < 8 ? dir : 0];
    const V centre(0.5f, 0.5f);

    yarray<V> points;
    points.push_back(centre);
    points.push_back(sweep.start);
    // Before the first corner the end point lies on the starting side, which runs from the last
    // corner to the first.
    V edgeStart = sweep.corners[3];
    V edgeEnd = sweep.corners[0];
    for (int i = 0; i < 4 && p >= thresholds[i]; ++i) {
        // The corner closes the current triangle, and the centre and the same corner open the next
        // one. The point pushed after the loop closes the last.
        points.push_back(sweep.corners[i]);
        points.push_back(centre);
        points.push_back(sweep.corners[i]);
        edgeStart = sweep.corners[i];
        edgeEnd = sweep.corners[(i + 1) % 4];
    }
    const double angle = p * 360.0 + 45.0;
    // Finds where the ray at this angle cuts the side, as a fraction of its length. The 45 degrees
    // added above make each side span one block of 90, with its middle at tangent 0. At p 0.0625
    // the ray is 22.5 degrees past the middle and t is about 0.707. At p 0.125 the loop has
    // already moved to the next side and t is 0, which is the corner itself.
    const float t = static_cast<float>(std::tan((std::fmod(angle, 90.0) - 45.0) * 0.017453292519943295) * 0.5 + 0.5);
    points.push_back(edgeStart + (edgeEnd - edgeStart) * t);
    return points;
}

void ProgressCircle::drawContent() {
    ImageBox::drawContent();
    const float p = clampedProgress();
    const tarvo::Color c = getDrawColor();
    const vtypes::Rectangle r = getDrawRect();
    // A full circle covers the whole square, so the image is drawn in one piece without triangles.
    if (progressImage && p >= 1.0f) {
        progressImage->draw(r, c);
    } else if (progressImage && p > 0.0f) {
        yarray<tarvo::TexturedVertex> vertices;
        for (const vtypes::Vector2& a : sectorPoints(p, direction)) {
            tarvo::TexturedVertex v;
            v.x = r.x + a.x * r.w;
            v.y = r.y + a.y * r.h;
            v.z = 0;
            // The same unit point gives both the place in the box and the place in the image, so
            // the picture stays still while the sector grows over it.
            v.u = a.x;
            v.v = a.y;
            vertices.push_back(v);
        }
        progressImage->draw(vertices, c);
    }
    drawMask(c);
}

}  // namespace tarvoui
