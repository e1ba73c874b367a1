/*
 * Supplies the part of a render system that needs no graphics API: texture lookup and creation,
 * the matrices, rectangle helpers and the release of what is left at the end. Drawing goes through
 * this class's matrices and vertex arrays to the renderPlainTinted, renderTextured and apply...
 * hooks. Features with no general implementation log a warning and return null or do nothing. The
 * `textures` list ties the rest together: waiting, unloading and destroying all walk it. Textures
 * are deleted by destroy, which acts only after a successful create.
 */
#include "tarvo/rendersystem.h"

#include <climits>
#include <cmath>

#include "tarvo/systeminfo.h"
#include "tarvo/tarvo.h"
#include "tarvo/textureloader.h"
#include "tarvo/window.h"
#include "tarvolog.h"
#include "yktypes/log.h"
#include "yktypes/stream.h"

namespace tarvo {

RenderSystem* renderSystem = nullptr;

// Filled by `tarvo::init`; kept here, beside the texture search that reads it, so that platform-free
// code finds it without the start-up code.
yarray<ystr> textureExtensions;

yarray<ystr> getTextureExtensions() { return textureExtensions; }

namespace {

// Scratch vertices of the rectangle helpers (main thread only, not reentrant).
PlainVertex rectVertices[5];
// Both arrays are overwritten by the next rectangle of their kind, so a vertex pointer handed to a
// render call must not be kept past that.
TexturedVertex texturedRectVertices[5];

// Tries the name as given, then with each extension appended, then its stem with each extension;
// the first hit wins, so the order of textureExtensions decides between candidates. With ".png"
// and ".jpg" listed, "hero.tga" is tried as hero.tga, hero.tga.png, hero.tga.jpg, hero.png,
// hero.jpg. No dot is inserted, so the entries must bring their own. An empty string means nothing
// was found.
ystr findTexture(const ystr& filename, bool (*exists)(const ystr&)) {
    if (exists(filename))
        return filename;
    const yarray<ystr>& extensions = textureExtensions;
    for (const ystr& extension : extensions) {
        ystr candidate = filename + extension;
        if (exists(candidate))
            return candidate;
    }
    ystr stem = yktypes::FileBase::withoutExtension(filename);
    // Without an extension to strip, the second round would only repeat the candidates of the
    // first.
    if (stem != filename) {
        for (const ystr& extension : extensions) {
            ystr candidate = stem + extension;
            if (exists(candidate))
                return candidate;
        }
    }
    return ystr();
}

// These two have the signature of findTexture's `exists` parameter, so one search serves both
// files and resources.
bool fileExists(const ystr& name) { return yktypes::File::exists(name); }
bool resourceExists(const ystr& name) { return yktypes::Resource::exists(name); }

}  // namespace

void RenderState::reset() {
    matrices[0].setIdentity();
    matrices[1].setIdentity();
    values[0] = 0;
    values[1] = 0;
    values[2] = INT_MAX;
    values[3] = INT_MAX;
    values[4] = INT_MAX;
    values[5] = INT_MAX;
    factor = 1.0f;
}

RenderSystem::RenderSystem()
    : name("Generic"), viewport(0, 0, 0, 0), currentFilter(INT_MAX), currentAddressMode(INT_MAX),
      orthoProjection(0, 0, 0, 0) {
    modelviewMatrix.setIdentity();
    projectionMatrix.setIdentity();
    renderState = new RenderState();
}

// The order matters: queued loads are unloaded and the others waited for while the texture objects
// still exist, and the loader threads are ended before destroy deletes the textures. The qualified
// call runs this class's own destroy, as the derived part of the object is already gone here; a
// derived class has to release its own things in its own destructor.
RenderSystem::~RenderSystem() {
    if (AsyncTextureLoader::isRunning()) {
        for (Texture* texture : textures) {
            if (texture->isAsyncLoadQueued())
                texture->unload();
        }
        waitForAsyncTextures(0);
    }
    AsyncTextureLoader::endThreads();
    RenderSystem::destroy();
    // The textures are gone, and with them any use for the buffers their loads gave back.
    AsyncTextureLoader::releaseBuffers();
    delete renderState;
    renderState = nullptr;
}

bool RenderSystem::create(const Options& newOptions) {
    // A second create keeps the options of the first: it only resets the render state and returns
    // false.
    if (created) {
        renderState->reset();
        return false;
    }
    yktypes::Log::writef(kLogTag, "Creating rendersystem: '%s' (options: %s)", name.c_str(),
                         getOptionsText(newOptions).c_str());
    options = newOptions;
    created = true;
    return true;
}

bool RenderSystem::destroy() {
    if (!created)
        return false;
    yktypes::Log::writef(kLogTag, "Destroying rendersystem '%s'.", name.c_str());
    // The loop walks a copy, so a texture leaving `textures` as it is deleted cannot upset the
    // iteration.
    const yarray<Texture*> all = textures;
    for (Texture* texture : all)
        delete texture;
    created = false;
    return true;
}

void RenderSystem::reset() { yktypes::Log::write(kLogTag, "Resetting rendersystem.", 4); }

// Offers one mode only, the current display resolution, with a fixed refresh rate of 60 rather
// than a measured one.
yarray<RenderSystem::DisplayMode> RenderSystem::getDisplayModes() {
    const SystemInfo info = getSystemInfo();
    DisplayMode mode;
    mode.width = static_cast<int>(info.displayResolution.x);
    mode.height = static_cast<int>(info.displayResolution.y);
    mode.refreshRate = 60;
    yarray<DisplayMode> modes;
    modes.push_back(mode);
    return modes;
}

RenderSystem::Caps RenderSystem::getCaps() {
    // A maxTextureSize of 0 marks the caps as not queried yet, so the device is asked on first use
    // and the answer is reused once it is non-zero.
    if (caps.maxTextureSize == 0)
        queryDeviceCaps();
    return caps;
}

void RenderSystem::setViewport(const vtypes::Rectangle& rect) { viewport = rect; }

// The text continues with "are not implemented", so `what` has to be a plural.
void RenderSystem::warnNotImplemented(const char* what) const {
    yktypes::Log::warnf(kLogTag, "%s are not implemented in render system '%s'!", what, name.c_str());
}

Texture* RenderSystem::getRenderTarget() {
    warnNotImplemented("Render targets");
    return nullptr;
}

void RenderSystem::setRenderTarget(Texture*) { warnNotImplemented("Render targets"); }
void RenderSystem::setVertexShader(VertexShader*) { warnNotImplemented("Vertex shaders"); }
void RenderSystem::setPixelShader(PixelShader*) { warnNotImplemented("Pixel shaders"); }

PixelShader* RenderSystem::createPixelShader(const ystr&) {
    warnNotImplemented("Pixel shaders");
    return nullptr;
}

PixelShader* RenderSystem::createPixelShader() {
    warnNotImplemented("Pixel shaders");
    return nullptr;
}

VertexShader* RenderSystem::createVertexShader(const ystr&) {
    warnNotImplemented("Vertex shaders");
    return nullptr;
}

VertexShader* RenderSystem::createVertexShader() {
    warnNotImplemented("Vertex shaders");
    return nullptr;
}

Image* RenderSystem::takeScreenshot(Image::Format) {
    warnNotImplemented("Screenshots");
    return nullptr;
}

void RenderSystem::presentFrame() {
    if (window)
        window->flushFrame();
}

void RenderSystem::changeResolution(int, int, bool) {
    yktypes::Log::warnf(kLogTag, "Changing resolutions is not implemented in render system '%s'!", name.c_str());
}

ystr RenderSystem::getOptionsText(const Options& options) {
    ystr text;
    if (options.depthBuffer)
        text += "depth-buffer";
    return text.empty() ? ystr("none") : text;
}

// A vertex at px lands at 2 * (px + x) / rect.w - 1, so rect.x is added to coordinates and shifts
// the drawing right. Width and height of the rectangle are divisors and must not be zero.
void RenderSystem::setOrthoProjection(const vtypes::Rectangle& rect) {
    orthoProjection = rect;
    const float offset = getPixelCenterOffset();
    float windowWidth = rect.w;
    float windowHeight = rect.h;
    if (window) {
        windowWidth = static_cast<float>(window->getWidth());
        windowHeight = static_cast<float>(window->getHeight());
    }
    // The pixel-centre offset is in window pixels and is converted to rectangle units: an offset
    // of 0.5 with a 400 wide rectangle in an 800 wide window shifts by 0.25. Without a window the
    // rectangle's own size is used, and a zero window size skips the shift instead of dividing by
    // zero.
    const float x = windowWidth != 0 ? rect.x - rect.w * offset / windowWidth : rect.x;
    const float y = windowHeight != 0 ? rect.y - rect.h * offset / windowHeight : rect.y;
    projectionMatrix.setIdentity();
    float* m = projectionMatrix.m;
    m[0] = 2.0f / rect.w;
    // The negative scale, with the 1.0 in m[13], puts y = 0 at the top and lets y grow downwards.
    m[5] = -2.0f / rect.h;
    m[10] = -2.0f;
    m[12] = 2.0f * x / rect.w - 1.0f;
    m[13] = 1.0f - 2.0f * y / rect.h;
    applyProjectionMatrix(projectionMatrix);
}

void RenderSystem::translate(float x, float y, float z) {
    float* m = modelviewMatrix.m;
    // Multiplies the translation in on the right, so it follows the matrix's current axes and
    // scale: under a scale of 2, moving by 10 shifts the result by 20.
    for (int i = 0; i < 4; ++i)
        m[12 + i] += x * m[i] + y * m[4 + i] + z * m[8 + i];
    applyModelviewMatrix(modelviewMatrix);
}

void RenderSystem::drawRect(const vtypes::Rectangle& rect, const Color& color) {
    // The fifth point repeats the first, because a line strip does not close itself.
    const float xs[5] = {rect.x, rect.x + rect.w, rect.x + rect.w, rect.x, rect.x};
    const float ys[5] = {rect.y, rect.y, rect.y + rect.h, rect.y + rect.h, rect.y};
    for (int i = 0; i < 5; ++i)
        rectVertices[i] = PlainVertex{xs[i], ys[i], 0};
    renderPlainTinted(RenderOperation::LineStrip, rectVertices, 5, color);
}

void RenderSystem::drawFilledRect(const vtypes::Rectangle& rect, const Color& color) {
    // A strip needs this zigzag order: its triangles 0-1-2 and 1-2-3 share the diagonal from top
    // right to bottom left. Going round the outline instead would leave part of the rectangle
    // uncovered.
    rectVertices[0] = PlainVertex{rect.x, rect.y, 0};
    rectVertices[1] = PlainVertex{rect.x + rect.w, rect.y, 0};
    rectVertices[2] = PlainVertex{rect.x, rect.y + rect.h, 0};
    rectVertices[3] = PlainVertex{rect.x + rect.w, rect.y + rect.h, 0};
    renderPlainTinted(RenderOperation::TriangleStrip, rectVertices, 4, color);
}

void RenderSystem::drawTexturedRect(const vtypes::Rectangle& rect, const vtypes::Rectangle& uv) {
    texturedRectVertices[0] = TexturedVertex{rect.x, rect.y, 0, uv.x, uv.y};
    texturedRectVertices[1] = TexturedVertex{rect.x + rect.w, rect.y, 0, uv.x + uv.w, uv.y};
    texturedRectVertices[2] = TexturedVertex{rect.x, rect.y + rect.h, 0, uv.x, uv.y + uv.h};
    texturedRectVertices[3] = TexturedVertex{rect.x + rect.w, rect.y + rect.h, 0, uv.x + uv.w, uv.y + uv.h};
    renderTextured(RenderOperation::TriangleStrip, texturedRectVertices, 4);
}

// Returns null when no file matches, or when registering or starting the load fails; the half-made
// texture is deleted then. In a mode other than the three tested below, the texture is returned
// registered but not loaded.
Texture* RenderSystem::createTexture(bool fromResource, const ystr& filename, Texture::LoadMode loadMode) {
    const ystr path = fromResource ? findTextureResource(filename) : findTextureFile(filename);
    if (path.empty())
        return nullptr;
    Texture* texture = newTexture(fromResource);
    bool ok = texture->registerFile(path, Texture::Immutable, loadMode);
    if (ok) {
        if (loadMode == Texture::Immediate)
            ok = texture->load();
        else if (loadMode == Texture::Async || loadMode == Texture::AsyncOnDemand)
            ok = texture->loadAsync();
    }
    if (!ok) {
        delete texture;
        return nullptr;
    }
    return texture;
}

ystr RenderSystem::findTextureResource(const ystr& filename) { return findTexture(filename, resourceExists); }

ystr RenderSystem::findTextureFile(const ystr& filename) { return findTexture(filename, fileExists); }

void RenderSystem::waitForAsyncTextures(float timeout) {
    // Decoded is not yet loaded: the frame step uploads what the decoders finished, one a round.
    AsyncTextureLoader::wait(timeout, [this] {
        if (AsyncTextureLoader::isRunning())
            return false;
        // Only Async textures hold up the wait; an AsyncOnDemand one with its data ready does not.
        for (const Texture* texture : textures)
            if (texture->getLoadMode() == Texture::Async && texture->isAsyncDataReady())
                return false;
        return true;
    });
}

// Leftover vertices are dropped, so 7 vertices make 2 triangles in a list. A strip of 4 makes 2 as
// well, and too few vertices, such as 1 in a strip (1 - 2 = -1), give 0.
int RenderSystem::getPrimitiveCount(int vertexCount, RenderOperation op) {
    int count = 0;
    switch (op) {
        case RenderOperation::TriangleList: count = vertexCount / 3; break;
        case RenderOperation::TriangleStrip:
        case RenderOperation::TriangleFan: count = vertexCount - 2; break;
        case RenderOperation::LineList: count = vertexCount / 2; break;
        case RenderOperation::LineStrip: count = vertexCount - 1; break;
        case RenderOperation::PointList: count = vertexCount; break;
    }
    return count > 0 ? count : 0;
}

// Unlike destroy, this keeps the texture objects, so pointers to them stay valid.
void RenderSystem::unloadTextures() {
    const yarray<Texture*> all = textures;
    for (Texture* texture : all)
        texture->unload();
}

}  // namespace tarvo
