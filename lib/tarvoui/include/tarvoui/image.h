#pragma once
// Images: named rectangles of a dataset's textures that widgets draw into rectangles, with a tint, a
// blend mode and a colour mode, read and written by name through the property system. A tiled image
// repeats itself over the target, a composite image is made of other images, and the null image draws
// nothing.

#include <tarvo/color.h>
#include <tarvo/rendersystem.h>
#include <vtypes/rectangle.h>
#include <vtypes/vector2.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include "tarvoui/property.h"

namespace tarvoui {

class Dataset;
class Image;
class Texture;

// The name a widget stores for an image it shows: the image's full name (a dataset's null image too,
// "<dataset>.null"), or "null" for no image.
ystr imageNameOf(const Image* image);

// How anything that draws an image of a dataset (its own or another's) holds it: the pointer, cleared
// when the image is deleted (its dataset unloads or deletes it). A holder that names the image gives
// the hold its name field, which then reads "null", as after setting no image: a widget never keeps an
// image past its dataset's unload, shows nothing (its dataset's null image) and takes the image again
// when it is set by name once more.
class ImageHold {
public:
    ImageHold() = default;
    ImageHold(Image* image) { attach(image); }
    // The name field (of the holder) that follows a deletion; it is not copied with the pointer.
    explicit ImageHold(ystr* nameField) : nameField(nameField) {}
    ImageHold(const ImageHold& other) { attach(other.image); }
    ImageHold& operator=(const ImageHold& other) {
        set(other.image);
        return *this;
    }
    ImageHold& operator=(Image* value) {
        set(value);
        return *this;
    }
    ~ImageHold() { detach(); }

    Image* get() const { return image; }
    operator Image*() const { return image; }
    Image* operator->() const { return image; }

private:
    friend class Image;
    void set(Image* value) {
        if (value != image) {
            detach();
            attach(value);
        }
    }
    void attach(Image* value);
    void detach();
    // The image is being deleted.
    void drop();

    Image* image = nullptr;
    ystr* nameField = nullptr;
    // The other holds of the same image.
    ImageHold* previous = nullptr;
    ImageHold* next = nullptr;
};

class Image {
public:
    Image(Texture* texture, const ystr& name, vtypes::Rectangle srcRect);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // Draws caller-made geometry (a triangle list) whose u, v run from 0 to 1 over the image.
    virtual void draw(yarray<tarvo::TexturedVertex> vertices, tarvo::Color color);
    // Draws the image into a rectangle of the current draw space.
    virtual void draw(vtypes::Rectangle rect, tarvo::Color color);

    virtual PropertyDescriptions getPropertyDescriptions() const;
    virtual ystr getProperty(const ystr& name) const;
    virtual bool setProperty(const ystr& name, const ystr& value);

    const ystr& getName() const { return name; }
    // The dataset's name, "." and the name while the image is in a dataset, else the name.
    ystr getFullName() const;
    Dataset* getDataset() const { return dataset; }
    void setDataset(Dataset* value) { dataset = value; }
    Texture* getTexture() const { return texture; }

    vtypes::Rectangle getSrcRect() const { return srcRect; }
    vtypes::Vector2 getSrcSize() const { return srcRect.getSize(); }
    void setSrcRect(const vtypes::Rectangle& rect);
    vtypes::Rectangle getClipRect() const { return clipRect; }
    void setClipRect(const vtypes::Rectangle& rect);
    // The source rectangle cut by the clip rectangle, in texture units.
    vtypes::Rectangle getClippedSrcRect() const;

    tarvo::Color getColor() const { return color; }
    void setColor(const tarvo::Color& value) { color = value; }
    tarvo::BlendMode getBlendMode() const { return blendMode; }
    void setBlendMode(tarvo::BlendMode value) { blendMode = value; }
    tarvo::ColorMode getColorMode() const { return colorMode; }
    void setColorMode(tarvo::ColorMode value, float factor);
    float getColorModeFactor() const { return colorModeFactor; }
    bool isRotated() const { return rotated; }
    void setRotated(bool value) { rotated = value; }
    bool isInvertX() const { return invertX; }
    void setInvertX(bool value) { invertX = value; }
    bool isInvertY() const { return invertY; }
    void setInvertY(bool value) { invertY = value; }

    // The cached quad (top left, top right, bottom left, bottom right) and whether its texture
    // coordinates are up to date.
    const tarvo::TexturedVertex* getVertices() const { return vertices; }
    bool areTexCoordsReady() const { return texCoordsReady; }
    void invalidateTexCoords() { texCoordsReady = false; }

    static const yarray<PropertyDescription>& imagePropertyDescriptions();

protected:
    // Recomputes the texture coordinates when they are stale and the texture has a size.
    void updateTexCoords();
    // Loads and binds the texture; false when there is nothing to draw from.
    bool bindTexture();

    Dataset* dataset = nullptr;
    Texture* texture = nullptr;
    ystr name;
    vtypes::Rectangle srcRect;
    vtypes::Rectangle clipRect;
    tarvo::Color color;
    tarvo::BlendMode blendMode = tarvo::BlendMode::Default;
    tarvo::ColorMode colorMode = tarvo::ColorMode::Default;
    float colorModeFactor = 1.0f;
    bool rotated = false;
    bool invertX = false;
    bool invertY = false;
    bool texCoordsReady = false;
    tarvo::TexturedVertex vertices[4];

private:
    friend class ImageHold;
    // The holds that point here; the destructor clears them.
    ImageHold* holds = nullptr;
};

// Repeats the image over the target rectangle. A tile component above 0 is the number of tiles across
// the target; 0 or below is minus the tile size in units. The scroll offset moves the grid.
class TiledImage : public Image {
public:
    // Most tiles one draw may produce; a grid beyond it (or with tiles below one unit) is refused.
    static constexpr double kMaxTiles = 16384.0;

    TiledImage(Texture* texture, const ystr& name, vtypes::Rectangle srcRect, float tileX, float tileY);

    using Image::draw;
    void draw(vtypes::Rectangle rect, tarvo::Color color) override;

    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;

    vtypes::Vector2 getTile() const { return tile; }
    void setTile(const vtypes::Vector2& value);
    vtypes::Vector2 getScroll() const { return scroll; }
    void setScroll(const vtypes::Vector2& value) { scroll = value; }

private:
    bool mergeable() const;
    void drawTile(const vtypes::Rectangle& area, vtypes::Rectangle tileRect, const tarvo::Color& color,
                  bool merging, bool& cutLeft, bool& cutRight, bool& cutTop, bool& cutBottom);
    void refuse(const char* why);

    vtypes::Vector2 tile;
    vtypes::Vector2 scroll;
    bool refusalLogged = false;
};

// An image without a texture, made of other images placed at rectangles in its own units.
class CompositeImage : public Image {
public:
    // A part whose image was deleted (another dataset unloaded) draws nothing.
    struct Part {
        ImageHold image;
        vtypes::Rectangle rect;
    };

    CompositeImage(const ystr& name, float width, float height);

    void draw(yarray<tarvo::TexturedVertex> vertices, tarvo::Color color) override;
    void draw(vtypes::Rectangle rect, tarvo::Color color) override;

    // The part images are not owned.
    void addPart(Image* image, const vtypes::Rectangle& rect) { parts.push_back(Part{image, rect}); }
    // Removes every part; the composite then draws nothing until parts are added again.
    void clearParts() { parts.clear(); }
    const yarray<Part>& getParts() const { return parts; }

private:
    yarray<Part> parts;
};

// The image "null": draws nothing.
class NullImage : public Image {
public:
    NullImage();
    void draw(yarray<tarvo::TexturedVertex>, tarvo::Color) override {}
    void draw(vtypes::Rectangle, tarvo::Color) override {}
};

}  // namespace tarvoui
