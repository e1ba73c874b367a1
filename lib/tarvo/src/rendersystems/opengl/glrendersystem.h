// The OpenGL render system: an OpenGL 3.3 core context on the SDL window, one small shader pair in
// place of the fixed-function texture stage, and drawing from the vertex records through streaming
// buffers. Consecutive draws are merged into one draw call while nothing but what the vertices carry
// changes between them: the colour mode, its factor and whether a texture is sampled travel with
// each vertex, so text that switches to the alpha map and back between labels stays one call. Every
// other state change, clear, texture write, screenshot and present sends what was merged first, so
// the picture is the one the calls describe one by one. Small textures share texture pages (see
// GlTexturePages), whose place in the page the texture coordinates are moved to as they are
// streamed: drawing one such picture after another binds no other texture and ends no batch.
// A picture on a page draws the pixels it would draw from a texture of its own, except where rounding
// decides: its coordinates span the page's 2048 texels, so they carry fewer bits below the texel.
// Under nearest filtering a pixel centre exactly on the edge between two texels may show the texel on
// the other side of that edge (one of the picture's own); under linear filtering a pixel may differ by
// up to two levels a channel, where the weight of either direction rounds the other way. No texel of
// another picture shows.
//
// A window whose surface has another size than its client size (a fullscreen window over a larger
// display) is drawn into a picture of the client size, which presenting scales to fit the surface,
// centred between black bars; screenshots read that picture.
//
// Internal to the library; tests and benchmarks reach the switches below through it.
#pragma once

#include <cstdint>
#include <vector>

#include "rendersystems/opengl/glstreamring.h"
#include "rendersystems/opengl/gltexturepages.h"
#include "tarvo/rendersystem.h"

struct SDL_Window;

namespace tarvo {

class OpenGL_Texture;

class OpenGL_RenderSystem : public RenderSystem {
public:
    // Tinted draws of up to this many vertices go through the merging stream; larger ones are
    // copied into a temporary array and drawn on their own.
    static constexpr int maxStreamVertices = 65536;

    OpenGL_RenderSystem();
    ~OpenGL_RenderSystem() override;

    bool create(const Options& options) override;
    bool destroy() override;
    void attachWindow(Window* window) override;
    void reset() override;
    float getPixelCenterOffset() override;
    int getFreeVideoMemoryMb() override;
    yarray<DisplayMode> getDisplayModes() override;
    void setViewport(const vtypes::Rectangle& rect) override;
    void setTextureBlendMode(BlendMode mode) override;
    void setTextureColorMode(ColorMode mode, float factor) override;
    void setTextureFilter(Texture::Filter filter) override;
    void setTextureAddressMode(Texture::AddressMode mode) override;
    void bindTexture(Texture* texture) override;
    Texture* getRenderTarget() override;
    void setRenderTarget(Texture* texture) override;
    void clearRect(bool depth, const vtypes::Rectangle& rect, const Color& color) override;
    void clear(bool color, bool depth) override;
    void renderColoredTextured(RenderOperation op, const ColoredTexturedVertex* vertices, int count) override;
    void renderColored(RenderOperation op, const ColoredVertex* vertices, int count) override;
    void renderTexturedTinted(RenderOperation op, const TexturedVertex* vertices, int count,
                              const Color& color) override;
    void renderTextured(RenderOperation op, const TexturedVertex* vertices, int count) override;
    void renderPlainTinted(RenderOperation op, const PlainVertex* vertices, int count, const Color& color) override;
    void renderPlain(RenderOperation op, const PlainVertex* vertices, int count) override;
    Image::Format getNativeTextureFormat(Image::Format format) override;
    uint32_t getNativeColorUInt(const Color& color) override;
    Image* takeScreenshot(Image::Format format) override;
    void presentFrame() override;
    Texture* newTexture(bool fromResource) override;
    void applyModelviewMatrix(const vtypes::Matrix4& matrix) override;
    void applyProjectionMatrix(const vtypes::Matrix4& matrix) override;
    void queryDeviceCaps() override;
    void changeResolution(int width, int height, bool fullscreen) override;

    // A program of the two shader sources on the current context; throws when either does not compile
    // or they do not link.
    static unsigned int linkProgram(const char* vertexSource, const char* fragmentSource);

    // The native form of a pixel format; depends on nothing but its argument (any thread).
    static Image::Format nativeFormatOf(Image::Format format);

    // OpenGL loses no device, but the texture system relies on the path that a lost Direct3D device
    // took: every texture gives up its device texture (and loads again on its next use), the
    // default states and the stored viewport, projection and matrices are applied again.
    void simulateDeviceLoss();

    // Wait for the vertical blank when presenting (on by default).
    void setVSync(bool on);
    // Behave as a device that refuses textures whose sides are not powers of two (for tests of the
    // padding path): the capabilities report no support and such textures are padded.
    void setPowerOfTwoOnly(bool on);
    bool isPowerOfTwoOnly() const { return powerOfTwoOnly; }
    // Store the one-channel formats (alpha, greyscale) in four bytes a texel in the textures created
    // from now on. A software rasteriser filters four-byte texels on a fast path and one-byte ones
    // several times slower; a graphics card does both alike, so only on Mesa's llvmpipe is this on
    // (set when a window is attached).
    void setWideSingleChannelTextures(bool on) { wideSingleChannelTextures = on; }
    bool widensSingleChannelTextures() const { return wideSingleChannelTextures; }
    // Map the streaming buffers for each batch even where the driver could keep them mapped (for
    // tests of that path); takes effect when the next window is attached.
    void setPersistentStreams(bool on) { persistentStreams = on; }
    bool hasPersistentStreams() const { return streamVertices.isPersistent() && streamIndices.isPersistent(); }
    // Put the small managed and immutable textures created from now on onto the shared texture pages
    // (on by default; off for tests that compare a picture on a page with one in its own texture).
    void setTexturePages(bool on) { texturePagesOn = on; }
    bool usesTexturePages() const { return texturePagesOn && !powerOfTwoOnly; }
    GlTexturePages& texturePages() { return pages; }
    // The next `count` texture creations run out of video memory (for tests of the retry).
    void simulateOutOfMemory(int count) { outOfMemoryCount = count; }

    // Sends the merged draws to OpenGL. Texture uploads and deletions call it first.
    void flush() override;
    // Called when a texture's device texture goes away or the texture is deleted.
    void forgetDeviceTexture(unsigned int name);
    void forgetTexture(Texture* texture);
    // Called when a paged texture leaves its place: drawing from it goes on without a texture, as
    // drawing from a deleted texture does.
    void forgetPlace(const Texture* texture);
    // Copies the w x h texels at (x, y) of one texture to the top-left corner of another.
    void copyTextureRegion(unsigned int from, int x, int y, int w, int h, unsigned int to);
    bool hasContext() const { return context != nullptr; }
    // Consumes one simulated out-of-memory failure; true when there was one.
    bool takeSimulatedOutOfMemory();
    // The draw calls sent so far (merged batches count once).
    long long getDrawCallCount() const { return drawCalls; }

private:
    struct StreamVertex {
        float x, y, z, w;
        uint32_t color;
        float u, v;
        uint32_t state;  // the draw's state word (see drawState)
    };
    // The vertex of a batch whose vertices all have w = 1 and a depth inside the clip range, drawn
    // without a depth buffer and in one state: the position's x and y, the colour, the texture
    // coordinates. The shaders read z = 0 and w = 1 for it, and the state from the program.
    struct NarrowVertex {
        float x, y;
        uint32_t color;
        float u, v;
    };
    enum class Primitive { None, Triangles, Lines, Points };
    // The texture stage a program runs: every state's equation chosen per vertex, or the equation of
    // one state (a modulated texture, a texture's alpha under the vertex colour, the vertex colour).
    enum class TextureStage { AnyState, Modulate, AlphaMap, VertexColour };
    static constexpr int textureStageCount = 4;
    // A rectangle of the current target in whole pixels, top-left origin.
    struct DeviceRect {
        int x, y, w, h;
    };

    void createObjects();
    void destroyObjects();
    void applyDefaultStates();
    void restoreDevice();
    void applyBlendMode(BlendMode mode);
    void updateDrawState(bool textured);
    void bindDeviceTexture(unsigned int name);
    // The stage that draws vertices carrying the state word `state` alone.
    static TextureStage stageOf(uint32_t state);
    // Makes the program of the stage for vertices that all have w = 1 (or for any vertices) current.
    void useProgram(TextureStage stage, bool affine);
    // Binds the point sampler in place of a linear one for a batch whose texels all land on pixels
    // (where the two give the same colours), else the sampler of the texture stage.
    void useSampler(bool texelExact);
    // Whether each triangle of the stream vertices shows the bound texture unscaled, unturned and
    // at whole pixels, every pixel centre on a texel centre.
    bool mapsTexelsToPixels(RenderOperation op, const StreamVertex* vertices, int count) const;
    void updateTransform();
    int targetHeight() const;
    void scissorClear(int left, int top, int right, int bottom, unsigned int bits);

    void applyDeviceViewport();
    // Makes the window's picture match its client and surface sizes: a framebuffer of the client
    // size while they differ, none while they are equal.
    void fitWindowPicture();
    void releaseWindowPicture();
    // Scales the window's picture into the window's surface, centred, the rest black.
    void presentWindowPicture();
    // The size of what drawing to the window draws into: its picture, or its surface.
    void windowSurfaceSize(int* width, int* height) const;
    // Binds the framebuffer that drawing goes to: the render target's or the window's.
    void bindTargetFramebuffer();
    // Sends the frame drawn to the driver and waits until the one before it is drawn.
    void sendFrame();
    // Waits until the fenced commands are done and deletes the fence.
    static void waitForFrame(GLsync& fence);
    // Appends a draw to the merged batch (or draws a large one on its own); `fill` (out, put) writes
    // `count` stream vertices through put (out[i], x, y, z, colour, u, v).
    template <typename Fill>
    void draw(RenderOperation op, int count, Fill fill);
    void drawLarge(RenderOperation op, const std::vector<StreamVertex>& vertices);
    // Whether the texture coordinates stay where a paged texture reads what a texture of its own would
    // (its place, and half a texel of its border beyond); else the bound texture leaves its page.
    template <typename Vertex>
    void keepInsidePlace(const Vertex* vertices, int count);
    // Draws on without sampling the bound texture until the next bind, as after a failed load (a
    // paged texture that could not get the texture of its own it needed).
    void sampleNothing();
    void useVertexArray(unsigned int array);
    // Writes the batch into the vertex stream, narrow where it can be; the stride written, 0 when
    // OpenGL refused the mapping.
    size_t streamBatchVertices(size_t* offset);

    SDL_Window* sdlWindow = nullptr;
    void* context = nullptr;
    Texture* boundTexture = nullptr;
    Texture* renderTarget = nullptr;
    yarray<DisplayMode> displayModes;
    bool vsync = true;
    bool persistentStreams = true;
    bool powerOfTwoOnly = false;
    bool texturePagesOn = true;
    bool wideSingleChannelTextures = false;
    int outOfMemoryCount = 0;

    // OpenGL objects. A program for each texture stage, interpolating colours and texture coordinates
    // perspective-correct [0] or linearly for batches whose vertices all have w = 1 [1].
    unsigned int programs[textureStageCount][2] = {};
    unsigned int appliedProgram = 0;
    unsigned int streamArray = 0;
    unsigned int narrowArray = 0;  // the same streams read as narrow vertices
    unsigned int appliedArray = 0;
    GlStreamRing streamVertices, streamIndices;
    unsigned int largeArray = 0, largeVertexBuffer = 0;
    unsigned int sampler = 0;
    unsigned int pointSampler = 0;  // the sampler with point filtering
    unsigned int appliedSampler = 0;
    unsigned int framebuffer = 0;
    // The window's picture while it is scaled: framebuffer, colour texture, depth renderbuffer.
    unsigned int windowFramebuffer = 0, windowColor = 0, windowDepth = 0;
    int windowPictureWidth = 0, windowPictureHeight = 0;
    DeviceRect deviceViewport{0, 0, 0, 0};
    GLsync frameFence = nullptr;  // follows the last frame presented
    GlTexturePages pages;

    // What each vertex of the next draws carries: the colour mode in the low byte, the lerp factor
    // (0-255) in the next, 1 in the third when the bound texture is sampled.
    uint32_t drawState = 0;
    int colorMode = 0;       // as set (Multiply stored as Default)
    int lerpFactorByte = 0;  // the factor of the last Lerp

    // State as last sent to OpenGL (-1: not sent yet).
    int appliedBlendMode = -1;
    int appliedFilter = -1;
    int appliedAddressMode = -1;
    unsigned int appliedTextureName = 0;
    long long drawCalls = 0;

    // The model-view and projection matrices as applied, and their product (vertices are
    // transformed while they are streamed, so that matrix changes do not end a batch).
    vtypes::Matrix4 appliedModelview;
    vtypes::Matrix4 appliedProjection;
    float transform[16];
    bool transformDirty = true;
    bool transformAffine = true;  // the transform gives every vertex w = 1
    // What the bound texture's coordinates are multiplied by and then moved by (padding, its place on
    // a page), and the half texel beyond its edges the coordinates may reach when it is on a page (0
    // when it is not).
    float uvScaleX = 1.0f, uvScaleY = 1.0f;
    float uvOffsetX = 0.0f, uvOffsetY = 0.0f;
    float placeMarginX = 0.0f, placeMarginY = 0.0f;
    bool boundPaged = false;
    float texelWidth = 1.0f, texelHeight = 1.0f;  // the bound device texture's size

    // The batch being merged.
    std::vector<StreamVertex> batchVertices;
    std::vector<uint16_t> batchIndices;
    int batchVertexCount = 0;
    int batchIndexCount = 0;
    Primitive batchPrimitive = Primitive::None;
    bool batchAffine = true;  // every vertex of the batch has w = 1
    bool batchDepthInside = true;  // every vertex's depth lies inside the clip range
    uint32_t batchState = 0;  // the state word of the batch's first draw
    bool batchMixed = false;  // a later draw of the batch carries another
    // Every sampled triangle of the batch maps texels one to one onto pixels: linear filtering reads
    // one texel at each pixel and point filtering gives the same colours with a quarter of the reads.
    bool batchTexelExact = true;
};

}  // namespace tarvo
