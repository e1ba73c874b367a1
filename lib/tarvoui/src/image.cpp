/*
 * Draws rectangles of textures as quads, as repeated tiles or as a composition of other images,
 * and exposes their settings as text properties. Image::draw places the corners, binds the
 * texture, fills in the cached texture coordinates and submits the quad. TiledImage calls it for
 * single tiles with a temporarily changed source rectangle, so the cached coordinates have to be
 * dropped around each such call. CompositeImage has no texture and delegates to its parts, lending
 * them a clip rectangle when it is clipped itself. ImageHold entries form a linked list on the
 * image, through which its destructor clears the references to it.
 */
#include "tarvoui/image.h"

#include <tarvo/valuetext.h>
#include <yktypes/log.h>
#include <yktypes/path.h>

#include <cmath>

#include "tarvoui/dataset.h"
#include "tarvoui/tarvoui.h"
#include "tarvoui/texture.h"

using yktypes::Log;

namespace tarvoui {

namespace {

// White is the neutral tint: multiplication by it is skipped, and a quad tinted with it takes the
// untinted render path.
const tarvo::Color kWhite(255, 255, 255, 255);

ystr boolText(bool value) { return value ? "1" : "0"; }
ystr floatText(float value) { return ystr(value); }

// The three deprecated spellings of the flags: the current name, with a warning on every use.
ystr currentFlagName(const ystr& name, bool setting) {
    static const char* const kOld[][2] = {{"vertical", "rotated"}, {"invertx", "invert_x"}, {"inverty", "invert_y"}};
    for (const auto& pair : kOld) {
        if (name == pair[0]) {
            if (setting)
                Log::warnf(logTag, "'%s=' is deprecated. Use '%s=' instead.", pair[0], pair[1]);
            else
                Log::warnf(logTag, "'%s' is deprecated. Use '%s' instead.", pair[0], pair[1]);
            return pair[1];
        }
    }
    return name;
}

void warnUnknownValue(const ystr& value, const ystr& property, const ystr& image) {
    Log::warnf(logTag, "Value '%s' does not exist for property '%s' in '%s'!", value.c_str(), property.c_str(),
               image.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------------- Image

Image::Image(Texture* texture, const ystr& name, vtypes::Rectangle srcRect)
    : texture(texture), name(name), srcRect(srcRect) {}

// Gives null images the same text that ImageHold::drop writes, so both cases read alike.
ystr imageNameOf(const Image* image) { return image ? image->getFullName() : ystr("null"); }

// Each drop unlinks the head of the list, so holds moves on until it is null and the loop ends.
Image::~Image() {
    while (holds)
        holds->drop();
}

// Inserts the hold at the head of the image's list. The links are overwritten without being read,
// so a hold that is still attached must be detached first.
void ImageHold::attach(Image* value) {
    image = value;
    if (!image)
        return;
    previous = nullptr;
    next = image->holds;
    if (next)
        next->previous = this;
    image->holds = this;
}

void ImageHold::detach() {
    if (!image)
        return;
    // A hold without a predecessor is the head, so the image's own pointer has to move on instead.
    if (previous)
        previous->next = next;
    else
        image->holds = next;
    if (next)
        next->previous = previous;
    image = nullptr;
    previous = next = nullptr;
}

// Used when the image goes away: besides unlinking, it changes the name kept by the holder to
// "null", which a plain detach leaves alone.
void ImageHold::drop() {
    detach();
    if (nameField)
        *nameField = "null";
}

ystr Image::getFullName() const {
    if (dataset)
        return dataset->getName() + "." + name;
    return name;
}

// The cached texture coordinates depend on this rectangle, so they are dropped and computed again
// at the next draw. The same holds for the clip rectangle.
void Image::setSrcRect(const vtypes::Rectangle& rect) {
    srcRect = rect;
    texCoordsReady = false;
}

void Image::setClipRect(const vtypes::Rectangle& rect) {
    clipRect = rect;
    texCoordsReady = false;
}

void Image::setColorMode(tarvo::ColorMode value, float factor) {
    colorMode = value;
    colorModeFactor = factor;
}

// Returns the part of the texture to show, in texture pixels. A clip rectangle without a positive
// width and height means no clipping, so the whole source is returned.
vtypes::Rectangle Image::getClippedSrcRect() const {
    if (clipRect.w <= 0 || clipRect.h <= 0)
        return srcRect;
    vtypes::Rectangle c = clipRect;
    // The clip is given for the upright image, while a rotated one is stored turned by a quarter.
    // With a source height of 40, the clip (5, 10, 20, 8) moves to x = 40 - 18 = 22 and y = 5.
    // Width and height stay unswapped here; updateTexCoords swaps their roles.
    if (rotated) {
        c.x = srcRect.h - (clipRect.y + clipRect.h);
        c.y = clipRect.x;
    }
    c += srcRect.getPosition();
    return c.clipped(srcRect);
}

void Image::updateTexCoords() {
    if (texCoordsReady || !texture)
        return;
    const int scaledWidth = texture->getWidth();
    const int scaledHeight = texture->getHeight();
    // Leaves texCoordsReady false, so that a later draw tries again once the texture has a size.
    if (scaledWidth <= 0 || scaledHeight <= 0)
        return;
    const float W = static_cast<float>(scaledWidth);
    const float H = static_cast<float>(scaledHeight);
    const vtypes::Rectangle r = getClippedSrcRect();
    // The order top left, top right, bottom left, bottom right is the one a triangle strip needs,
    // and draw sets the positions in the same order.
    tarvo::TexturedVertex& tl = vertices[0];
    tarvo::TexturedVertex& tr = vertices[1];
    tarvo::TexturedVertex& bl = vertices[2];
    tarvo::TexturedVertex& br = vertices[3];
    if (!rotated) {
        tl.u = r.x / W, tl.v = r.y / H;
        tr.u = (r.x + r.w) / W, tr.v = r.y / H;
        bl.u = r.x / W, bl.v = (r.y + r.h) / H;
        br.u = (r.x + r.w) / W, br.v = (r.y + r.h) / H;
    } else {
        // The upright top edge runs down the right side of the stored rectangle. For r = (0, 0,
        // 20, 10) in a 100 by 100 texture, the top corners get (0.1, 0) and (0.1, 0.2), the bottom
        // ones (0, 0) and (0, 0.2).
        tl.u = (r.x + r.h) / W, tl.v = r.y / H;
        tr.u = (r.x + r.h) / W, tr.v = (r.y + r.w) / H;
        bl.u = r.x / W, bl.v = r.y / H;
        br.u = r.x / W, br.v = (r.y + r.w) / H;
    }
    if (invertX) {
        std::swap(tl.u, tr.u);
        std::swap(bl.u, br.u);
    }
    if (invertY) {
        std::swap(tl.v, bl.v);
        std::swap(tr.v, br.v);
    }
    texCoordsReady = true;
}

// False means that nothing can be drawn: there is no texture, no platform texture behind it or no
// render system. Callers must stop then, because they go on to use the texture and the render
// system unchecked.
bool Image::bindTexture() {
    if (!texture || !texture->getTexture() || !tarvo::renderSystem)
        return false;
    texture->load();
    tarvo::renderSystem->bindTexture(texture->getTexture());
    return true;
}

void Image::draw(vtypes::Rectangle rect, tarvo::Color tint) {
    if (color != kWhite)
        tint = tint * color;
    if (tint.a == 0)
        return;
    // A clipped image is not stretched over the target but keeps its place in it. With a 100 by 50
    // source drawn at 200 by 100, k is (2, 2), and the clip (10, 10, 30, 20) covers 60 by 40 units
    // at offset (20, 20). The zero checks keep the division valid.
    if (clipRect.w > 0 && clipRect.h > 0 && srcRect.w != 0 && srcRect.h != 0) {
        const vtypes::Vector2 k(rect.w / srcRect.w, rect.h / srcRect.h);
        rect.x += clipRect.x * k.x;
        rect.y += clipRect.y * k.y;
        rect.w = clipRect.w * k.x;
        rect.h = clipRect.h * k.y;
    }
    vertices[0].x = rect.x, vertices[0].y = rect.y;
    vertices[1].x = rect.x + rect.w, vertices[1].y = rect.y;
    vertices[2].x = rect.x, vertices[2].y = rect.y + rect.h;
    vertices[3].x = rect.x + rect.w, vertices[3].y = rect.y + rect.h;
    for (tarvo::TexturedVertex& v : vertices)
        v.z = 0;
    if (!bindTexture())
        return;
    updateTexCoords();
    tarvo::RenderSystem* rs = tarvo::renderSystem;
    rs->setTextureBlendMode(blendMode);
    rs->setTextureColorMode(colorMode, colorModeFactor);
    if (tint == kWhite)
        rs->renderTextured(tarvo::RenderOperation::TriangleStrip, vertices, 4);
    else
        rs->renderTexturedTinted(tarvo::RenderOperation::TriangleStrip, vertices, 4, tint);
    // The modes are state of the shared render system, so they are put back for whoever draws
    // next.
    rs->setTextureBlendMode(tarvo::BlendMode::Default);
    rs->setTextureColorMode(tarvo::ColorMode::Default, 1.0f);
}

// Draws a caller's triangle list. The list is taken by value, because its texture coordinates are
// rewritten in place; the positions are used as they are.
void Image::draw(yarray<tarvo::TexturedVertex> list, tarvo::Color tint) {
    if (color != kWhite)
        tint = tint * color;
    if (tint.a == 0 || list.empty())
        return;
    if (!bindTexture())
        return;
    updateTexCoords();
    const int scaledWidth = texture->getWidth();
    const int scaledHeight = texture->getHeight();
    if (scaledWidth <= 0 || scaledHeight <= 0)
        return;
    const float iu = 1.0f / static_cast<float>(scaledWidth);
    const float iv = 1.0f / static_cast<float>(scaledHeight);
    const vtypes::Rectangle r = getClippedSrcRect();
    for (tarvo::TexturedVertex& v : list) {
        // Incoming coordinates run from 0 to 1 across the visible part of the image. With r.x =
        // 32, r.w = 64 and a texture 256 wide, u = 0.5 becomes (32 + 32) / 256 = 0.25.
        v.u = (v.u * r.w + r.x) * iu;
        v.v = (v.v * r.h + r.y) * iv;
    }
    tarvo::RenderSystem* rs = tarvo::renderSystem;
    rs->setTextureBlendMode(blendMode);
    rs->setTextureColorMode(colorMode, colorModeFactor);
    const int count = static_cast<int>(list.size());
    if (tint == kWhite)
        rs->renderTextured(tarvo::RenderOperation::TriangleList, list.data(), count);
    else
        rs->renderTexturedTinted(tarvo::RenderOperation::TriangleList, list.data(), count, tint);
    rs->setTextureBlendMode(tarvo::BlendMode::Default);
    rs->setTextureColorMode(tarvo::ColorMode::Default, 1.0f);
}

// Built once and shared, so that TiledImage can copy the list and append its own entries.
const yarray<PropertyDescription>& Image::imagePropertyDescriptions() {
    using T = PropertyDescription;
    static const yarray<PropertyDescription> list{
        {"rect", T::Rect},           {"position", T::Vec2},       {"size", T::Vec2},
        {"x", T::Float},             {"y", T::Float},             {"w", T::Float},
        {"h", T::Float},             {"clip_rect", T::Rect},      {"clip_position", T::Vec2},
        {"clip_size", T::Vec2},      {"clip_x", T::Float},        {"clip_y", T::Float},
        {"clip_w", T::Float},        {"clip_h", T::Float},        {"color", T::Color},
        {"rotated", T::Bool},        {"invert_x", T::Bool},       {"invert_y", T::Bool},
        {"blend_mode", T::Enum},     {"color_mode", T::Enum},     {"color_mode_factor", T::Float},
        {"texture", T::String},      {"dataset", T::String}};
    return list;
}

PropertyDescriptions Image::getPropertyDescriptions() const { return imagePropertyDescriptions(); }

// An unknown name gives an empty string, as does a missing texture or dataset, so an empty result
// alone does not tell these cases apart.
ystr Image::getProperty(const ystr& propertyName) const {
    const ystr key = currentFlagName(propertyName, false);
    if (key == "rect") return tarvo::rectangleToString(srcRect);
    if (key == "position") return tarvo::vector2ToString(srcRect.getPosition());
    if (key == "size") return tarvo::vector2ToString(srcRect.getSize());
    if (key == "x") return floatText(srcRect.x);
    if (key == "y") return floatText(srcRect.y);
    if (key == "w") return floatText(srcRect.w);
    if (key == "h") return floatText(srcRect.h);
    if (key == "clip_rect") return tarvo::rectangleToString(clipRect);
    if (key == "clip_position") return tarvo::vector2ToString(clipRect.getPosition());
    if (key == "clip_size") return tarvo::vector2ToString(clipRect.getSize());
    if (key == "clip_x") return floatText(clipRect.x);
    if (key == "clip_y") return floatText(clipRect.y);
    if (key == "clip_w") return floatText(clipRect.w);
    if (key == "clip_h") return floatText(clipRect.h);
    if (key == "color") return color.hex();
    if (key == "rotated") return boolText(rotated);
    if (key == "invert_x") return boolText(invertX);
    if (key == "invert_y") return boolText(invertY);
    if (key == "blend_mode") {
        switch (blendMode) {
            case tarvo::BlendMode::Add: return "add";
            case tarvo::BlendMode::Subtract: return "subtract";
            case tarvo::BlendMode::Overwrite: return "overwrite";
            default: return "default";
        }
    }
    if (key == "color_mode") {
        switch (colorMode) {
            case tarvo::ColorMode::Lerp: return "lerp";
            case tarvo::ColorMode::AlphaMap: return "alpha_map";
            default: return "multiply";
        }
    }
    if (key == "color_mode_factor") return floatText(colorModeFactor);
    if (key == "texture") return texture ? yktypes::Dir::baseName(texture->getRequestedFilename()) : ystr();
    if (key == "dataset") return dataset ? dataset->getName() : ystr();
    return ystr();
}

// The result tells whether the name is known, not whether the value was usable. "texture" and
// "dataset" can be read but have no branch here, so setting them gives false.
bool Image::setProperty(const ystr& propertyName, const ystr& value) {
    const ystr key = currentFlagName(propertyName, true);
    // The geometry branches change only these copies, so a key such as "x" keeps the other
    // components; the setters at the end store both rectangles.
    vtypes::Rectangle src = srcRect;
    vtypes::Rectangle clip = clipRect;
    if (key == "rect") src = tarvo::stringToRectangle(value);
    else if (key == "position") { const vtypes::Vector2 p = tarvo::stringToVector2(value); src.x = p.x, src.y = p.y; }
    else if (key == "size") { const vtypes::Vector2 s = tarvo::stringToVector2(value); src.w = s.x, src.h = s.y; }
    else if (key == "x") src.x = value.toFloat();
    else if (key == "y") src.y = value.toFloat();
    else if (key == "w") src.w = value.toFloat();
    else if (key == "h") src.h = value.toFloat();
    else if (key == "clip_rect") clip = tarvo::stringToRectangle(value);
    else if (key == "clip_position") { const vtypes::Vector2 p = tarvo::stringToVector2(value); clip.x = p.x, clip.y = p.y; }
    else if (key == "clip_size") { const vtypes::Vector2 s = tarvo::stringToVector2(value); clip.w = s.x, clip.h = s.y; }
    else if (key == "clip_x") clip.x = value.toFloat();
    else if (key == "clip_y") clip.y = value.toFloat();
    else if (key == "clip_w") clip.w = value.toFloat();
    else if (key == "clip_h") clip.h = value.toFloat();
    else if (key == "color") { tarvo::Color parsed; parsed.set(value); color = parsed; return true; }
    else if (key == "rotated") { rotated = value.toBool(); return true; }
    else if (key == "invert_x") { invertX = value.toBool(); return true; }
    else if (key == "invert_y") { invertY = value.toBool(); return true; }
    else if (key == "blend_mode") {
        // The index is cast straight to the enum, so the order of the names must follow the order
        // of the enum values. The same goes for the color modes below.
        static const char* const kNames[] = {"default", "alpha", "add", "subtract", "overwrite"};
        for (int i = 0; i < 5; ++i)
            if (value == kNames[i]) {
                blendMode = static_cast<tarvo::BlendMode>(i);
                return true;
            }
        // The property exists, so the call still counts as handled; the old mode stays in force.
        warnUnknownValue(value, key, name);
        return true;
    } else if (key == "color_mode") {
        static const char* const kNames[] = {"default", "multiply", "lerp", "alpha_map"};
        for (int i = 0; i < 4; ++i)
            if (value == kNames[i]) {
                colorMode = static_cast<tarvo::ColorMode>(i);
                return true;
            }
        warnUnknownValue(value, key, name);
        return true;
    } else if (key == "color_mode_factor") {
        colorModeFactor = value.toFloat();
        return true;
    } else {
        return false;
    }
    setSrcRect(src);
    setClipRect(clip);
    return true;
}

// ----------------------------------------------------------------------------------------- TiledImage

TiledImage::TiledImage(Texture* texture, const ystr& name, vtypes::Rectangle srcRect, float tileX, float tileY)
    : Image(texture, name, srcRect), tile(tileX, tileY) {}

// A new tile size may be refused for another reason, so the next refusal is logged again.
void TiledImage::setTile(const vtypes::Vector2& value) {
    tile = value;
    refusalLogged = false;
}

PropertyDescriptions TiledImage::getPropertyDescriptions() const {
    using T = PropertyDescription;
    static const yarray<PropertyDescription> list = [] {
        yarray<PropertyDescription> all = Image::imagePropertyDescriptions();
        all.insert(all.end(), {{"tile", T::Vec2}, {"tile_w", T::Float}, {"tile_h", T::Float}, {"scroll", T::Vec2},
                               {"scroll_x", T::Float}, {"scroll_y", T::Float}});
        return all;
    }();
    return list;
}

ystr TiledImage::getProperty(const ystr& key) const {
    if (key == "tile") return tarvo::vector2ToString(tile);
    if (key == "tile_w") return floatText(tile.x);
    if (key == "tile_h") return floatText(tile.y);
    if (key == "scroll") return tarvo::vector2ToString(scroll);
    if (key == "scroll_x") return floatText(scroll.x);
    if (key == "scroll_y") return floatText(scroll.y);
    return Image::getProperty(key);
}

bool TiledImage::setProperty(const ystr& key, const ystr& value) {
    if (key == "tile") setTile(tarvo::stringToVector2(value));
    else if (key == "tile_w") setTile(vtypes::Vector2(value.toFloat(), tile.y));
    else if (key == "tile_h") setTile(vtypes::Vector2(tile.x, value.toFloat()));
    else if (key == "scroll") scroll = tarvo::stringToVector2(value);
    else if (key == "scroll_x") scroll.x = value.toFloat();
    else if (key == "scroll_y") scroll.y = value.toFloat();
    else return Image::setProperty(key, value);
    return true;
}

// Logs only the first refusal after a change of the tile, because a draw call that keeps being
// repeated would otherwise fill the log.
void TiledImage::refuse(const char* why) {
    if (refusalLogged)
        return;
    refusalLogged = true;
    Log::warnf(logTag, "TiledImage '%s' with tile (%f, %f) is not drawn: %s", getFullName().c_str(), tile.x, tile.y,
               why);
}

// Whole tiles can be drawn as one quad only if the texture repeats by itself. That needs a loaded
// texture in wrap mode and a source that covers it completely, since wrapping repeats the full
// texture and not a part of it.
bool TiledImage::mergeable() const {
    if (!texture || !texture->getTexture())
        return false;
    const tarvo::Texture* platform = texture->getTexture();
    if (!platform->isLoaded() || platform->getAddressMode() != tarvo::Texture::Wrap)
        return false;
    return srcRect == vtypes::Rectangle(0, 0, static_cast<float>(texture->getWidth()),
                                        static_cast<float>(texture->getHeight()));
}

namespace {

// The offset of the grid: in [0, t) for any s, so the grid starts in [-t, 0).
float wrapOffset(float s, float t) {
    if (s >= 0)
        return std::fmod(s, t);
    // For s = -10 and t = 64 this gives 54. The outer fmod matters for exact multiples: s = -64
    // gives 64 - 0, which must become 0 to stay below t.
    return std::fmod(t - std::fmod(-s, t), t);
}

// Cuts one axis of a tile to the area: its position and size, and the source span with ratio source
// units per tile unit. A tile flush with an edge counts as cut there.
void cutSpan(float areaPos, float areaSize, float& pos, float& size, float& srcPos, float& srcSize, float ratio,
             bool& cutNear, bool& cutFar) {
    // An area from 0 to 100 and a tile at -10 of size 64 with ratio 0.5 give d = 10: the tile
    // becomes 54 wide at 0, and its source starts 5 further on and is 5 shorter. A tile wholly
    // outside ends with a size of zero or less, which drawTile skips.
    cutNear = areaPos >= pos;
    if (cutNear) {
        const float d = areaPos - pos;
        srcPos += ratio * d;
        srcSize -= ratio * d;
        size -= d;
        pos = areaPos;
    }
    cutFar = pos + size >= areaPos + areaSize;
    if (cutFar) {
        const float e = pos + size - (areaPos + areaSize);
        srcSize -= ratio * e;
        size -= e;
    }
}

}  // namespace

// Draws one tile cut to the area and reports the edges where it was cut. With merging on, an uncut
// tile is left out, because draw covers it with the merged quad.
void TiledImage::drawTile(const vtypes::Rectangle& area, vtypes::Rectangle t, const tarvo::Color& tint, bool merging,
                          bool& cutLeft, bool& cutRight, bool& cutTop, bool& cutBottom) {
    const vtypes::Rectangle saved = srcRect;
    // Parts of the source per unit of the tile, before any cut.
    const float su = t.w != 0 ? saved.w / t.w : 0.0f;
    const float sv = t.h != 0 ? saved.h / t.h : 0.0f;
    cutSpan(area.x, area.w, t.x, t.w, srcRect.x, srcRect.w, su, cutLeft, cutRight);
    cutSpan(area.y, area.h, t.y, t.h, srcRect.y, srcRect.h, sv, cutTop, cutBottom);
    const bool cut = cutLeft || cutRight || cutTop || cutBottom;
    if ((cut || !merging) && t.w > 0 && t.h > 0) {
        texCoordsReady = false;
        // The qualified call picks the plain quad drawing; an unqualified one would enter the
        // tiling code again. It reads srcRect, which is why the cut source is stored there for a
        // moment.
        Image::draw(t, tint);
    }
    srcRect = saved;
    texCoordsReady = false;
}

void TiledImage::draw(vtypes::Rectangle rect, tarvo::Color tint) {
    if (tint.a == 0)
        return;
    const float X = rect.x, Y = rect.y, W = rect.w, H = rect.h;
    // Written as negated comparisons so that a NaN size is turned away as well.
    if (!(W > 0) || !(H > 0))
        return;
    // A positive tile value is the number of tiles across the target, a negative one the tile size
    // in units. For a width of 200, 4 gives tiles of 50 and -64 gives tiles of 64. Zero ends up
    // below one unit and is refused.
    const float tw = tile.x > 0 ? W / tile.x : -tile.x;
    const float th = tile.y > 0 ? H / tile.y : -tile.y;
    if (!(tw >= 1.0f) || !(th >= 1.0f) || !std::isfinite(tw) || !std::isfinite(th)) {
        refuse("the tiles are smaller than one unit");
        return;
    }
    if (!std::isfinite(scroll.x) || !std::isfinite(scroll.y)) {
        refuse("the scroll offset is not a number");
        return;
    }
    // The offset lies in [-tw, 0), so the first column starts left of the target and no gap can
    // open at that edge.
    const float ox = wrapOffset(scroll.x, tw) - tw;
    const float oy = wrapOffset(scroll.y, th) - th;
    // Counted in double and checked against the limit before the conversion to int. Both counts
    // are at least 1, so the limit on the product bounds each of them too.
    const double columns = std::ceil((static_cast<double>(W) - ox) / tw);
    const double rows = std::ceil((static_cast<double>(H) - oy) / th);
    if (!(columns * rows <= kMaxTiles)) {
        refuse("too many tiles");
        return;
    }
    const int nx = static_cast<int>(columns);
    const int ny = static_cast<int>(rows);
    const bool merging = mergeable();
    int firstColumn = 0, lastColumn = nx - 1, firstRow = 0, lastRow = ny - 1;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const vtypes::Rectangle t(X + ox + i * tw, Y + oy + j * th, tw, th);
            bool left, right, top, bottom;
            drawTile(rect, t, tint, merging, left, right, top, bottom);
            // Columns from firstColumn up to but not including lastColumn are whole. For W = 200,
            // tw = 64 and no scroll, ox is -64 and there are 5 columns: column 0 has no width
            // left, column 1 is flush with the edge and column 4 is cut, so columns 2 and 3 remain
            // for merging.
            if (left) firstColumn = i + 1;
            if (right) lastColumn = i;
            if (top) firstRow = j + 1;
            if (bottom) lastRow = j;
        }
    }
    if (merging && firstColumn < lastColumn && firstRow < lastRow) {
        const vtypes::Rectangle saved = srcRect;
        // The source grows past the texture by the number of tiles, so the coordinates exceed 1
        // and wrap mode repeats the picture. Two columns of a 64 pixel texture give a width of 128
        // and u up to 2.
        srcRect.w *= static_cast<float>(lastColumn - firstColumn);
        srcRect.h *= static_cast<float>(lastRow - firstRow);
        texCoordsReady = false;
        Image::draw(vtypes::Rectangle(X + ox + firstColumn * tw, Y + oy + firstRow * th,
                                      (lastColumn - firstColumn) * tw, (lastRow - firstRow) * th),
                    tint);
        srcRect = saved;
        texCoordsReady = false;
    }
}

// ------------------------------------------------------------------------------------ CompositeImage

CompositeImage::CompositeImage(const ystr& name, float width, float height)
    : Image(nullptr, name, vtypes::Rectangle(0, 0, width, height)) {}

// Free triangles cannot be spread over several part images, so only a warning is logged.
void CompositeImage::draw(yarray<tarvo::TexturedVertex>, tarvo::Color) {
    Log::warn(logTag, "CompositeImage::draw(yarray<tarvo::TexturedVertex>, tarvo::Color) is not supported!");
}

// The source rectangle of a composite is just its logical size, and k scales from it to the
// target. Parts are drawn in list order, so later ones cover earlier ones.
void CompositeImage::draw(vtypes::Rectangle rect, tarvo::Color tint) {
    if (tint.a == 0 || srcRect.w == 0 || srcRect.h == 0)
        return;
    const vtypes::Vector2 k(rect.w / srcRect.w, rect.h / srcRect.h);
    const bool clipped = clipRect.w > 0 && clipRect.h > 0;
    for (const Part& part : parts) {
        if (!part.image)
            continue;
        const vtypes::Rectangle r = part.rect;
        const vtypes::Rectangle target(rect.x + r.x * k.x, rect.y + r.y * k.y, r.w * k.x, r.h * k.y);
        if (!clipped) {
            part.image->draw(target, tint);
            continue;
        }
        if (r.w == 0 || r.h == 0)
            continue;
        // Moves the clip into the part's own coordinates, then scales it to the source units of
        // its image. The clip (0, 0, 20, 20) on a part at (10, 0) of size 20 by 20 leaves (0, 0,
        // 10, 20); with a 40 by 40 image this becomes (0, 0, 20, 40).
        vtypes::Rectangle c = vtypes::Rectangle(0, 0, r.w, r.h).clipped(clipRect - r.getPosition());
        const vtypes::Vector2 f = part.image->getSrcSize() / r.getSize();
        c = vtypes::Rectangle(c.x * f.x, c.y * f.y, c.w * f.x, c.h * f.y);
        // An empty clip must not reach the part, since its draw would take it as no clipping and
        // show the whole image.
        if (!(c.w > 0) || !(c.h > 0))
            continue;
        // The part's own clip is replaced only for this draw and then put back. The full target is
        // passed, because the part narrows it by the clip itself.
        const vtypes::Rectangle saved = part.image->getClipRect();
        part.image->setClipRect(c);
        part.image->draw(target, tint);
        part.image->setClipRect(saved);
    }
}

// ---------------------------------------------------------------------------------------- NullImage

NullImage::NullImage() : Image(nullptr, "null", vtypes::Rectangle()) {}

}  // namespace tarvoui
