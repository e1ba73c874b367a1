// The abstract render system: vertex records, primitive kinds, blend and colour modes, projections,
// and the operations every back end shares (texture creation and search, rectangles, waiting for
// background texture loads).
#pragma once

#include <cstdint>

#include "tarvo/color.h"
#include "tarvo/image.h"
#include "tarvo/texture.h"
#include "vtypes/matrix.h"
#include "vtypes/rectangle.h"
#include "yktypes/containers.h"
#include "yktypes/ystr.h"

namespace tarvo {

class Window;
class PixelShader;
class VertexShader;

// Vertex records, packed tightly so that arrays of them go to the device as they are.
// Colours are native colour words (`RenderSystem::getNativeColorUInt`).
#pragma pack(push, 1)
struct PlainVertex {
    float x = 0, y = 0, z = 0;
};

struct ColoredVertex {
    float x = 0, y = 0, z = 0;
    uint32_t color = 0xFFFFFFFFu;
};

struct TexturedVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
};

struct ColoredTexturedVertex {
    float x = 0, y = 0, z = 0;
    uint32_t color = 0xFFFFFFFFu;
    float u = 0, v = 0;
};
#pragma pack(pop)

static_assert(sizeof(PlainVertex) == 12 && sizeof(ColoredVertex) == 16, "vertex records must be packed");
static_assert(sizeof(TexturedVertex) == 20 && sizeof(ColoredTexturedVertex) == 24, "vertex records must be packed");

// Primitive kinds. Any other value draws nothing.
enum class RenderOperation {
    TriangleList = 1,
    TriangleStrip = 2,
    TriangleFan = 3,
    LineList = 4,
    LineStrip = 5,
    PointList = 6
};

// How drawn pixels combine with the target (UI texts "default", "alpha", "add", "subtract", "overwrite").
enum class BlendMode {
    Default = 0,
    Alpha = 1,
    Add = 2,
    Subtract = 3,
    Overwrite = 4
};

// How a texture combines with the vertex or tint colour (UI texts "default", "multiply", "lerp", "alpha_map").
enum class ColorMode {
    Default = 0,
    Multiply = 1,
    Lerp = 2,
    AlphaMap = 3
};

// A record of render settings kept by the render system; nothing reads it.
class RenderState {
public:
    RenderState() { reset(); }
    virtual ~RenderState() = default;
    void reset();

    vtypes::Matrix4 matrices[2];
    int values[6];
    float factor;
};

class RenderSystem {
public:
    struct Options {
        bool depthBuffer = false;
    };

    struct DisplayMode {
        int width = 0;
        int height = 0;
        int refreshRate = 0;
    };

    struct Caps {
        int maxTextureSize = 0;  // 0: not queried yet
        bool npotLimited = false;
        bool npot = false;
    };

    RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;
    virtual ~RenderSystem();

    virtual bool create(const Options& options);
    virtual bool destroy();
    virtual void attachWindow(Window* window) = 0;
    virtual void reset();
    virtual float getPixelCenterOffset() = 0;
    virtual int getFreeVideoMemoryMb() = 0;
    virtual yarray<DisplayMode> getDisplayModes();
    virtual Caps getCaps();
    virtual void setViewport(const vtypes::Rectangle& rect);
    virtual void setTextureBlendMode(BlendMode mode) = 0;
    virtual void setTextureColorMode(ColorMode mode, float factor) = 0;
    virtual void setTextureFilter(Texture::Filter filter) = 0;
    virtual void setTextureAddressMode(Texture::AddressMode mode) = 0;
    virtual void bindTexture(Texture* texture) = 0;  // null unbinds
    virtual Texture* getRenderTarget();
    virtual void setRenderTarget(Texture* texture);
    virtual void setVertexShader(VertexShader* shader);
    virtual void setPixelShader(PixelShader* shader);
    virtual PixelShader* createPixelShader(const ystr& filename);
    virtual PixelShader* createPixelShader();
    virtual VertexShader* createVertexShader(const ystr& filename);
    virtual VertexShader* createVertexShader();
    virtual void clearRect(bool depth, const vtypes::Rectangle& rect, const Color& color) = 0;
    virtual void clear(bool color, bool depth) = 0;
    virtual void renderColoredTextured(RenderOperation op, const ColoredTexturedVertex* vertices, int count) = 0;
    virtual void renderColored(RenderOperation op, const ColoredVertex* vertices, int count) = 0;
    virtual void renderTexturedTinted(RenderOperation op, const TexturedVertex* vertices, int count,
                                      const Color& color) = 0;
    virtual void renderTextured(RenderOperation op, const TexturedVertex* vertices, int count) = 0;
    virtual void renderPlainTinted(RenderOperation op, const PlainVertex* vertices, int count, const Color& color) = 0;
    virtual void renderPlain(RenderOperation op, const PlainVertex* vertices, int count) = 0;
    // Depends on nothing but its argument: the background decoders may call it.
    virtual Image::Format getNativeTextureFormat(Image::Format format) = 0;
    virtual uint32_t getNativeColorUInt(const Color& color) = 0;
    virtual Image* takeScreenshot(Image::Format format);
    virtual void presentFrame();
    virtual Texture* newTexture(bool fromResource) = 0;
    virtual void applyModelviewMatrix(const vtypes::Matrix4& matrix) = 0;
    virtual void applyProjectionMatrix(const vtypes::Matrix4& matrix) = 0;
    virtual void queryDeviceCaps() = 0;  // fills `caps`
    virtual void changeResolution(int width, int height, bool fullscreen);

    const ystr& getName() const { return name; }
    bool isCreated() const { return created; }
    const Options& getOptions() const { return options; }
    static ystr getOptionsText(const Options& options);
    vtypes::Rectangle getViewport() const { return viewport; }
    vtypes::Rectangle getOrthoProjection() const { return orthoProjection; }
    void setOrthoProjection(const vtypes::Rectangle& rect);
    void translate(float x, float y, float z);
    void drawRect(const vtypes::Rectangle& rect, const Color& color);
    void drawFilledRect(const vtypes::Rectangle& rect, const Color& color);
    void drawTexturedRect(const vtypes::Rectangle& rect, const vtypes::Rectangle& uv);
    // A new immutable file texture, or null when the name resolves to no file or loading fails.
    Texture* createTexture(bool fromResource, const ystr& filename, Texture::LoadMode loadMode);
    static ystr findTextureResource(const ystr& filename);
    static ystr findTextureFile(const ystr& filename);
    // A copy: a caller may create or delete textures while it walks the list.
    yarray<Texture*> getTextures() const { return textures; }
    // Runs the loader's per-frame step until nothing is queued or decoding and every decoded texture
    // is uploaded; timeout in seconds (0 or less: no limit), counted as 0.0001 per round.
    void waitForAsyncTextures(float timeout);
    static int getPrimitiveCount(int vertexCount, RenderOperation op);

    // Gives up every device texture (device loss or reset): each texture loads again on its next use,
    // managed ones from their CPU copy, file textures from their file, volatile ones cleared, render
    // targets empty.
    void unloadTextures();

    vtypes::Matrix4 modelviewMatrix;
    vtypes::Matrix4 projectionMatrix;

    // Draws what the render system has queued and not yet drawn (a render system that merges draws);
    // nothing by default. Every way a frame reaches the screen calls it first.
    virtual void flush() {}

protected:
    friend class Texture;
    friend class AsyncTextureLoader;

    ystr name;
    bool created = false;
    Options options;
    yarray<Texture*> textures;
    vtypes::Rectangle viewport;
    RenderState* renderState = nullptr;
    int currentFilter;
    int currentAddressMode;
    vtypes::Rectangle orthoProjection;
    Caps caps;

    void warnNotImplemented(const char* what) const;
};

// The one render system; null before it is created and after the library is destroyed.
extern RenderSystem* renderSystem;

}  // namespace tarvo
