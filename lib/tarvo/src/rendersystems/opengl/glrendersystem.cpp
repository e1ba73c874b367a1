#include "rendersystems/opengl/glrendersystem.h"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/sdlwindow.h"
#include "rendersystems/opengl/glfunctions.h"
#include "rendersystems/opengl/gltexture.h"
#include "tarvo/window.h"
#include "tarvolog.h"
#include "yktypes/exceptions.h"
#include "yktypes/log.h"

namespace tarvo {

namespace {

const char* const SOURCE = "glrendersystem.cpp";

// The stream rings hold two of the largest batches; an ordinary frame of sprites or text fills a
// few of their segments.
constexpr int batchIndexCapacity = 3 * OpenGL_RenderSystem::maxStreamVertices;
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t texturedBit = 1u << 16;

// Both shaders start with this, a definition of INTERPOLATION and one of STAGE. INTERPOLATION is how
// the colour and texture coordinates are interpolated across a primitive. Perspective-correct
// interpolation divides by w at every pixel, which a software rasteriser pays for on each one; where
// every vertex has w = 1 (any projection without perspective) the plain linear interpolation gives
// the same values. STAGE is the texture stage the program runs (see TextureStage): a batch whose
// vertices all carry one state runs only that state's equation, without the per-pixel choice and
// without the state inputs, which a software rasteriser also pays for at every pixel.
const char* const shaderVersion = "#version 330 core\n";
const char* const perspectiveInterpolation = "#define INTERPOLATION smooth\n";
const char* const linearInterpolation = "#define INTERPOLATION noperspective\n";

// Positions arrive in clip space (the matrices are applied while streaming). The colour is the
// native colour word, whose bytes in memory are blue, green, red, alpha. The state bytes are the
// colour mode, the lerp factor (0-255) and whether the texture is sampled; every vertex of a
// primitive carries the same.
const char* const vertexShaderSource = R"(
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 nativeColor;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in uvec4 drawState;
INTERPOLATION out vec4 color;
#if STAGE != 3
INTERPOLATION out vec2 uv;
#endif
#if STAGE == 0
flat out int colorMode;
flat out float lerpFactor;
flat out int textured;
#endif
void main() {
    gl_Position = position;
    color = nativeColor.zyxw;
#if STAGE != 3
    uv = texCoord;
#endif
#if STAGE == 0
    colorMode = int(drawState.x);
    lerpFactor = float(drawState.y) / 255.0;
    textured = int(drawState.z);
#endif
}
)";

// The texture stage: colour modes 0 and 1 modulate, 2 interpolates between the vertex colour and the
// texture by the factor, 3 takes the vertex colour; alpha always modulates. Without a texture the
// stage reads opaque white. Stages 1 to 3 are that equation for one state: a sampled texture
// modulated, a sampled texture's alpha under the vertex colour, the vertex colour alone.
const char* const fragmentShaderSource = R"(
INTERPOLATION in vec4 color;
#if STAGE != 3
INTERPOLATION in vec2 uv;
uniform sampler2D sampler;
#endif
#if STAGE == 0
flat in int colorMode;
flat in float lerpFactor;
flat in int textured;
#endif
out vec4 fragColor;
void main() {
#if STAGE == 1
    fragColor = texture(sampler, uv) * color;
#elif STAGE == 2
    fragColor = vec4(color.rgb, texture(sampler, uv).a * color.a);
#elif STAGE == 3
    fragColor = color;
#else
    vec4 sampled = texture(sampler, uv);
    vec4 texel = textured != 0 ? sampled : vec4(1.0);
    vec3 rgb;
    if (colorMode == 2)
        rgb = mix(texel.rgb, color.rgb, lerpFactor);
    else if (colorMode == 3)
        rgb = color.rgb;
    else
        rgb = texel.rgb * color.rgb;
    fragColor = vec4(rgb, texel.a * color.a);
#endif
}
)";

GLuint compileShader(GLenum kind, const char* source) {
    const GLuint shader = gl::CreateShader(kind);
    gl::ShaderSource(shader, 1, &source, nullptr);
    gl::CompileShader(shader);
    GLint ok = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {0};
        gl::GetShaderInfoLog(shader, sizeof text, nullptr, text);
        gl::DeleteShader(shader);
        throw yktypes::exception(ystr("Unable to compile the OpenGL shaders: ") + text, SOURCE, __LINE__);
    }
    return shader;
}

// A software rasteriser allocates its per-frame working memory (binned commands, shaded vertices)
// on the heap and frees it when the frame is done. By default the C library hands the freed top of
// the heap back to the system at once, so every frame faults the same megabytes in again, and those
// page faults cost more than the drawing. Keeping freed memory for reuse makes frames steady.
void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        return true;
    }();
    (void)done;
#endif
}

GLenum primitiveMode(RenderOperation op) {
    switch (op) {
        case RenderOperation::TriangleList: return GL_TRIANGLES;
        case RenderOperation::TriangleStrip: return GL_TRIANGLE_STRIP;
        case RenderOperation::TriangleFan: return GL_TRIANGLE_FAN;
        case RenderOperation::LineList: return GL_LINES;
        case RenderOperation::LineStrip: return GL_LINE_STRIP;
        case RenderOperation::PointList: return GL_POINTS;
    }
    return GL_POINTS;
}

// The layout of the wide stream vertex: every attribute.
void setVertexLayout() {
    const GLsizei stride = 32;
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(16));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(20));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(28));
}

// The layout of the narrow vertex: a two-component position (the shaders read z = 0, w = 1), the
// colour and the texture coordinates; the state attribute stays off, since the stage programs that
// draw narrow batches do not read it.
void setNarrowVertexLayout() {
    const GLsizei stride = 20;
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(8));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
}

}  // namespace

unsigned int OpenGL_RenderSystem::linkProgram(const char* vertexSource, const char* fragmentSource) {
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    try {
        fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        gl::DeleteShader(vertex);
        throw;
    }
    const GLuint linked = gl::CreateProgram();
    gl::AttachShader(linked, vertex);
    gl::AttachShader(linked, fragment);
    gl::LinkProgram(linked);
    gl::DeleteShader(vertex);
    gl::DeleteShader(fragment);
    GLint ok = 0;
    gl::GetProgramiv(linked, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {0};
        gl::GetProgramInfoLog(linked, sizeof text, nullptr, text);
        gl::DeleteProgram(linked);
        throw yktypes::exception(ystr("Unable to link the OpenGL shaders: ") + text, SOURCE, __LINE__);
    }
    return linked;
}

OpenGL_RenderSystem::OpenGL_RenderSystem() {
    name = "OpenGL";
    std::memcpy(transform, appliedProjection.m, sizeof transform);
}

OpenGL_RenderSystem::~OpenGL_RenderSystem() { destroy(); }

bool OpenGL_RenderSystem::create(const Options& newOptions) {
    if (!RenderSystem::create(newOptions)) return false;
    boundTexture = nullptr;
    renderTarget = nullptr;
    sdlWindow = nullptr;
    return true;
}

bool OpenGL_RenderSystem::destroy() {
    if (!created) return false;
    if (context) SDL_GL_MakeCurrent(sdlWindow, context);
    // Deletes every texture while the context still exists.
    RenderSystem::destroy();
    if (context) {
        destroyObjects();
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    sdlWindow = nullptr;
    boundTexture = nullptr;
    renderTarget = nullptr;
    displayModes.clear();
    return true;
}

void OpenGL_RenderSystem::attachWindow(Window* newWindow) {
    SDL_Window* handle = sdl::sdlWindowOf(newWindow);
    if (!handle) throw yktypes::exception("Unable to create OpenGL context!", SOURCE, __LINE__);
    if (context) {
        flush();
        unloadTextures();
        destroyObjects();
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, options.depthBuffer ? 16 : 0);
    // A driver may load more of itself for its first context: that stays loaded too, as the window
    // keeps what it brought in (see sdl::keepLibrariesLoadedSince).
    const std::vector<std::string> librariesBefore = sdl::loadedLibraries();
    context = SDL_GL_CreateContext(handle);
    sdl::keepLibrariesLoadedSince(librariesBefore);
    if (!context) {
        yktypes::Log::errorf(kLogTag, "SDL_GL_CreateContext failed: %s", SDL_GetError());
        throw yktypes::exception("Unable to create OpenGL context!", SOURCE, __LINE__);
    }
    sdlWindow = handle;
    SDL_GL_MakeCurrent(sdlWindow, context);
    const char* missing = "";
    if (!gl::loadFunctions(&missing)) {
        yktypes::Log::errorf(kLogTag, "The OpenGL context lacks %s.", missing);
        SDL_GL_DeleteContext(context);
        context = nullptr;
        sdlWindow = nullptr;
        throw yktypes::exception("Unable to create OpenGL context!", SOURCE, __LINE__);
    }
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    const auto* renderer = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
    wideSingleChannelTextures = renderer && std::strstr(renderer, "llvmpipe");
    keepFreedMemoryForReuse();
    createObjects();
    caps = Caps();
    renderTarget = nullptr;
    fitWindowPicture();

    int surfaceWidth = 0, surfaceHeight = 0;
    windowSurfaceSize(&surfaceWidth, &surfaceHeight);
    deviceViewport = {0, 0, surfaceWidth, surfaceHeight};
    gl::Viewport(0, 0, surfaceWidth, surfaceHeight);
    applyDefaultStates();
    clear(true, false);
    presentFrame();
    clear(true, false);

    const int width = newWindow->getWidth();
    const int height = newWindow->getHeight();
    setViewport(vtypes::Rectangle(0, 0, static_cast<float>(width), static_cast<float>(height)));
    orthoProjection.w = static_cast<float>(width);
    orthoProjection.h = static_cast<float>(height);
    renderTarget = nullptr;
}

void OpenGL_RenderSystem::createObjects() {
    for (int stage = 0; stage < textureStageCount; ++stage) {
        for (const bool affine : {false, true}) {
            const ystr header = ystr(shaderVersion) + (affine ? linearInterpolation : perspectiveInterpolation) +
                                ystr::format("#define STAGE %d\n", stage);
            const GLuint linked =
                linkProgram((header + vertexShaderSource).c_str(), (header + fragmentShaderSource).c_str());
            programs[stage][affine ? 1 : 0] = linked;
            gl::UseProgram(linked);
            const GLint samplerUniform = gl::GetUniformLocation(linked, "sampler");
            if (samplerUniform >= 0) gl::Uniform1i(samplerUniform, 0);
        }
    }
    // Setting the uniforms left the last program current: the one recorded as applied must be the one
    // in use, or the first batch that wants it draws with another stage (a new context's first frame
    // drew textured batches in the vertex colour alone).
    appliedProgram = programs[0][1];
    gl::UseProgram(appliedProgram);

    gl::GenVertexArrays(1, &largeArray);
    gl::BindVertexArray(largeArray);
    gl::GenBuffers(1, &largeVertexBuffer);
    gl::BindBuffer(GL_ARRAY_BUFFER, largeVertexBuffer);
    setVertexLayout();

    gl::GenVertexArrays(1, &streamArray);
    gl::BindVertexArray(streamArray);
    streamVertices.create(GL_ARRAY_BUFFER, size_t(2) * maxStreamVertices * sizeof(StreamVertex), persistentStreams);
    setVertexLayout();
    streamIndices.create(GL_ELEMENT_ARRAY_BUFFER, size_t(2) * batchIndexCapacity * sizeof(uint16_t),
                         persistentStreams);
    gl::GenVertexArrays(1, &narrowArray);
    gl::BindVertexArray(narrowArray);
    gl::BindBuffer(GL_ARRAY_BUFFER, streamVertices.name());
    setNarrowVertexLayout();
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices.name());
    gl::BindVertexArray(streamArray);
    appliedArray = streamArray;

    // The sampler of the texture stage starts as Direct3D's did: point filtering, wrapping. The
    // point sampler stands in for it where every texel lands on one pixel (see batchTexelExact).
    gl::GenSamplers(1, &sampler);
    gl::GenSamplers(1, &pointSampler);
    for (const GLuint made : {sampler, pointSampler}) {
        gl::SamplerParameteri(made, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::SamplerParameteri(made, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::SamplerParameteri(made, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl::SamplerParameteri(made, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    gl::BindSampler(0, sampler);
    appliedSampler = sampler;
    appliedFilter = Texture::Nearest;
    appliedAddressMode = Texture::Wrap;

    gl::GenFramebuffers(1, &framebuffer);
    gl::ActiveTexture(GL_TEXTURE0);

    batchVertices.assign(maxStreamVertices, StreamVertex{});
    batchIndices.assign(batchIndexCapacity, 0);
    batchVertexCount = 0;
    batchIndexCount = 0;
    batchPrimitive = Primitive::None;
}

void OpenGL_RenderSystem::destroyObjects() {
    releaseWindowPicture();
    if (frameFence) gl::DeleteSync(frameFence);
    frameFence = nullptr;
    batchVertexCount = 0;
    batchIndexCount = 0;
    batchPrimitive = Primitive::None;
    gl::BindVertexArray(0);
    gl::DeleteVertexArrays(1, &streamArray);
    gl::DeleteVertexArrays(1, &narrowArray);
    gl::DeleteVertexArrays(1, &largeArray);
    streamVertices.destroy();
    streamIndices.destroy();
    pages.clear();
    gl::DeleteBuffers(1, &largeVertexBuffer);
    gl::DeleteSamplers(1, &sampler);
    gl::DeleteSamplers(1, &pointSampler);
    gl::DeleteFramebuffers(1, &framebuffer);
    gl::UseProgram(0);
    for (auto& pair : programs)
        for (unsigned int& linked : pair) {
            gl::DeleteProgram(linked);
            linked = 0;
        }
    streamArray = narrowArray = appliedArray = largeArray = largeVertexBuffer = 0;
    sampler = pointSampler = appliedSampler = framebuffer = appliedProgram = 0;
    appliedTextureName = 0;
}

void OpenGL_RenderSystem::applyDefaultStates() {
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    if (options.depthBuffer) {
        // As with an automatic depth buffer: depth testing on, nearer or equal passes.
        gl::Enable(GL_DEPTH_TEST);
        gl::DepthFunc(GL_LEQUAL);
    } else {
        gl::Disable(GL_DEPTH_TEST);
    }
    appliedBlendMode = -1;
    setTextureBlendMode(BlendMode::Default);
    setTextureColorMode(ColorMode::Default, 1.0f);
    currentFilter = INT_MAX;
    currentAddressMode = INT_MAX;
    boundTexture = nullptr;
    appliedTextureName = 0;
    gl::BindTexture(GL_TEXTURE_2D, 0);
    updateDrawState(false);
    uvScaleX = uvScaleY = 1.0f;
    uvOffsetX = uvOffsetY = 0.0f;
    boundPaged = false;
}

void OpenGL_RenderSystem::restoreDevice() {
    renderTarget = nullptr;
    bindTargetFramebuffer();
    transformDirty = true;
    applyDefaultStates();
    setViewport(viewport);
    if (orthoProjection.w != 0 && orthoProjection.h != 0) setOrthoProjection(orthoProjection);
    applyModelviewMatrix(modelviewMatrix);
    applyProjectionMatrix(projectionMatrix);
}

void OpenGL_RenderSystem::simulateDeviceLoss() {
    if (!context) return;
    yktypes::Log::write(kLogTag, "OpenGL Device lost, attempting to restore...", 4);
    flush();
    unloadTextures();
    restoreDevice();
    yktypes::Log::write(kLogTag, "OpenGL Device restored.", 4);
}

void OpenGL_RenderSystem::reset() {
    RenderSystem::reset();
    if (!context) return;
    flush();
    unloadTextures();
    yktypes::Log::write(kLogTag, "Resetting device...", 4);
    restoreDevice();
    yktypes::Log::write(kLogTag, "OpenGL Device restored.", 4);
    if (window) window->runUpdate(0.0f);
}

float OpenGL_RenderSystem::getPixelCenterOffset() {
    // OpenGL samples pixels at their centres (x + 0.5): integer coordinates already are pixel edges.
    return 0.0f;
}

int OpenGL_RenderSystem::getFreeVideoMemoryMb() {
    if (!context) return 0;
    GLint count = 0;
    gl::GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* extension = reinterpret_cast<const char*>(gl::GetStringi(GL_EXTENSIONS, GLuint(i)));
        if (!extension) continue;
        GLint kilobytes[4] = {0, 0, 0, 0};
        if (std::strcmp(extension, "GL_NVX_gpu_memory_info") == 0) {
            gl::GetIntegerv(0x9049, kilobytes);  // GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX
            return kilobytes[0] >> 10;
        }
        if (std::strcmp(extension, "GL_ATI_meminfo") == 0) {
            gl::GetIntegerv(0x87FC, kilobytes);  // TEXTURE_FREE_MEMORY_ATI
            return kilobytes[0] >> 10;
        }
    }
    return 0;
}

yarray<RenderSystem::DisplayMode> OpenGL_RenderSystem::getDisplayModes() {
    if (displayModes.empty()) {
        const bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        if (started || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            const int count = SDL_GetNumDisplayModes(0);
            for (int i = 0; i < count; ++i) {
                SDL_DisplayMode mode;
                if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
                DisplayMode entry;
                entry.width = mode.w;
                entry.height = mode.h;
                entry.refreshRate = mode.refresh_rate;
                displayModes.push_back(entry);
            }
            if (!started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        // Without a display to ask, the system information's resolution stands for it.
        if (displayModes.empty()) return RenderSystem::getDisplayModes();
    }
    return displayModes;
}

int OpenGL_RenderSystem::targetHeight() const {
    if (auto* target = dynamic_cast<OpenGL_Texture*>(renderTarget)) return target->getDeviceHeight();
    int width = 0, height = 0;
    windowSurfaceSize(&width, &height);
    return height;
}

void OpenGL_RenderSystem::windowSurfaceSize(int* width, int* height) const {
    *width = *height = 0;
    if (windowFramebuffer) {
        *width = windowPictureWidth;
        *height = windowPictureHeight;
    } else if (sdlWindow) {
        SDL_GL_GetDrawableSize(sdlWindow, width, height);
    }
}

void OpenGL_RenderSystem::bindTargetFramebuffer() {
    gl::BindFramebuffer(GL_FRAMEBUFFER, renderTarget ? framebuffer : windowFramebuffer);
}

void OpenGL_RenderSystem::fitWindowPicture() {
    if (!context || !sdlWindow) return;
    int surfaceWidth = 0, surfaceHeight = 0;
    SDL_GL_GetDrawableSize(sdlWindow, &surfaceWidth, &surfaceHeight);
    const bool ours = window && sdl::sdlWindowOf(window) == sdlWindow;
    const int width = ours ? window->getWidth() : surfaceWidth;
    const int height = ours ? window->getHeight() : surfaceHeight;
    const bool scaled = width > 0 && height > 0 && (width != surfaceWidth || height != surfaceHeight);
    if (scaled ? windowFramebuffer && width == windowPictureWidth && height == windowPictureHeight : !windowFramebuffer)
        return;
    flush();
    releaseWindowPicture();
    if (scaled) {
        gl::GenTextures(1, &windowColor);
        gl::BindTexture(GL_TEXTURE_2D, windowColor);
        // No alpha, as the window's own framebuffer has none.
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        gl::BindTexture(GL_TEXTURE_2D, appliedTextureName);
        gl::GenFramebuffers(1, &windowFramebuffer);
        gl::BindFramebuffer(GL_FRAMEBUFFER, windowFramebuffer);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, windowColor, 0);
        if (options.depthBuffer) {
            gl::GenRenderbuffers(1, &windowDepth);
            gl::BindRenderbuffer(GL_RENDERBUFFER, windowDepth);
            gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
            gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, windowDepth);
        }
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            windowPictureWidth = width;
            windowPictureHeight = height;
            gl::ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            gl::Clear(GL_COLOR_BUFFER_BIT);
        } else {
            yktypes::Log::warnf(kLogTag, "Cannot scale the %d x %d picture to the window: it is drawn unscaled.", width,
                                height);
            releaseWindowPicture();
        }
    }
    // Drawing to the window goes to its picture from now on, or to the window itself again.
    bindTargetFramebuffer();
    if (!renderTarget) applyDeviceViewport();
}

void OpenGL_RenderSystem::releaseWindowPicture() {
    if (!windowFramebuffer && !windowColor && !windowDepth) return;
    gl::BindFramebuffer(GL_FRAMEBUFFER, renderTarget ? framebuffer : 0);
    if (windowFramebuffer) gl::DeleteFramebuffers(1, &windowFramebuffer);
    if (windowColor) gl::DeleteTextures(1, &windowColor);
    if (windowDepth) gl::DeleteRenderbuffers(1, &windowDepth);
    windowFramebuffer = windowColor = windowDepth = 0;
    windowPictureWidth = windowPictureHeight = 0;
}

void OpenGL_RenderSystem::presentWindowPicture() {
    int surfaceWidth = 0, surfaceHeight = 0;
    SDL_GL_GetDrawableSize(sdlWindow, &surfaceWidth, &surfaceHeight);
    const SDL_Rect to = sdl::fitPicture(windowPictureWidth, windowPictureHeight, surfaceWidth, surfaceHeight);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, windowFramebuffer);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    // Rows count from the bottom in both.
    gl::BlitFramebuffer(0, 0, windowPictureWidth, windowPictureHeight, to.x, surfaceHeight - to.y - to.h, to.x + to.w,
                        surfaceHeight - to.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    bindTargetFramebuffer();
}

void OpenGL_RenderSystem::setViewport(const vtypes::Rectangle& rect) {
    RenderSystem::setViewport(rect);
    if (!context) return;
    flush();
    deviceViewport = {static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.w),
                      static_cast<int>(rect.h)};
    applyDeviceViewport();
}

void OpenGL_RenderSystem::applyDeviceViewport() {
    const DeviceRect& r = deviceViewport;
    // Rows count from the top in the window but from the bottom in OpenGL; a render target is drawn
    // upside down (see updateTransform), so that its rows keep the order of its pixels.
    const int y = renderTarget ? r.y : targetHeight() - r.y - r.h;
    gl::Viewport(r.x, y, r.w < 0 ? 0 : r.w, r.h < 0 ? 0 : r.h);
}

void OpenGL_RenderSystem::applyBlendMode(BlendMode mode) {
    switch (mode) {
        case BlendMode::Default:
        case BlendMode::Alpha:
            gl::BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Add:
            gl::BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Subtract:
            gl::BlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
            gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Overwrite:
            gl::BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            gl::BlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
            break;
    }
}

void OpenGL_RenderSystem::setTextureBlendMode(BlendMode mode) {
    int value = static_cast<int>(mode);
    if (value < 0 || value > 4) {
        yktypes::Log::warn(kLogTag, "Trying to set unsupported texture blend mode!");
        return;
    }
    if (mode == BlendMode::Alpha) value = static_cast<int>(BlendMode::Default);
    if (!context || value == appliedBlendMode) return;
    flush();
    applyBlendMode(mode);
    appliedBlendMode = value;
}

void OpenGL_RenderSystem::setTextureColorMode(ColorMode mode, float factor) {
    int value = static_cast<int>(mode);
    if (value < 0 || value > 3) {
        yktypes::Log::warn(kLogTag, "Trying to set unsupported texture color mode!");
        return;
    }
    if (mode == ColorMode::Multiply) value = static_cast<int>(ColorMode::Default);
    // The mode travels with the vertices: changing it ends no batch.
    colorMode = value;
    if (mode == ColorMode::Lerp) lerpFactorByte = static_cast<int>(factor * 255.0f) & 0xFF;
    updateDrawState((drawState & texturedBit) != 0);
}

void OpenGL_RenderSystem::updateDrawState(bool textured) {
    // Only Lerp reads the factor; the other modes leave it 0 so that their words compare equal.
    const uint32_t factor = colorMode == static_cast<int>(ColorMode::Lerp) ? uint32_t(lerpFactorByte) : 0u;
    drawState = uint32_t(colorMode) | (factor << 8) | (textured ? texturedBit : 0u);
}

void OpenGL_RenderSystem::setTextureFilter(Texture::Filter filter) {
    currentFilter = filter;
    if (filter != Texture::Nearest && filter != Texture::Linear) {
        yktypes::Log::warn(kLogTag, "Trying to set unsupported texture filter!");
        return;
    }
    if (!context || appliedFilter == filter) return;
    flush();
    const GLint value = filter == Texture::Nearest ? GL_NEAREST : GL_LINEAR;
    gl::SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, value);
    gl::SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, value);
    appliedFilter = filter;
}

void OpenGL_RenderSystem::setTextureAddressMode(Texture::AddressMode mode) {
    currentAddressMode = mode;
    if (mode != Texture::Wrap && mode != Texture::Clamp) {
        yktypes::Log::warn(kLogTag, "Trying to set unsupported texture address mode!");
        return;
    }
    if (!context || appliedAddressMode == mode) return;
    flush();
    const GLint value = mode == Texture::Wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    for (const GLuint changed : {sampler, pointSampler}) {
        gl::SamplerParameteri(changed, GL_TEXTURE_WRAP_S, value);
        gl::SamplerParameteri(changed, GL_TEXTURE_WRAP_T, value);
    }
    appliedAddressMode = mode;
}

void OpenGL_RenderSystem::bindDeviceTexture(unsigned int textureName) {
    // Drawing without a texture only stops sampling: the texture stays bound, so that going back to
    // it does not end the batch.
    updateDrawState(textureName != 0);
    if (textureName == 0 || textureName == appliedTextureName) return;
    flush();
    gl::BindTexture(GL_TEXTURE_2D, textureName);
    appliedTextureName = textureName;
}

bool OpenGL_RenderSystem::mapsTexelsToPixels(RenderOperation op, const StreamVertex* vertices, int count) const {
    // Window x = (x + 1) * w / 2 + left; window y counts up, texture rows down, except in a render
    // target, which is drawn upside down. A texel lands on a pixel where the difference of the two is
    // the same whole number at every corner of a triangle.
    constexpr float tolerance = 1.0f / 1024.0f;
    const float halfWidth = 0.5f * float(deviceViewport.w), halfHeight = 0.5f * float(deviceViewport.h);
    const float rowSign = renderTarget ? -1.0f : 1.0f;
    const float texelsX = texelWidth, texelsY = rowSign * texelHeight;
    int group = count;
    if (op == RenderOperation::TriangleList)
        group = 3;
    else if (op != RenderOperation::TriangleStrip && op != RenderOperation::TriangleFan)
        return false;
    for (int first = 0; first + group <= count; first += group) {
        const StreamVertex& corner = vertices[first];
        const float dx = corner.x * halfWidth + halfWidth - corner.u * texelsX;
        const float dy = corner.y * halfHeight + halfHeight + corner.v * texelsY;
        if (std::fabs(dx - std::nearbyint(dx)) > tolerance || std::fabs(dy - std::nearbyint(dy)) > tolerance)
            return false;
        for (int i = first + 1; i < first + group; ++i) {
            const StreamVertex& other = vertices[i];
            if (std::fabs(other.x * halfWidth + halfWidth - other.u * texelsX - dx) > tolerance ||
                std::fabs(other.y * halfHeight + halfHeight + other.v * texelsY - dy) > tolerance)
                return false;
        }
    }
    return true;
}

void OpenGL_RenderSystem::bindTexture(Texture* texture) {
    const Caps deviceCaps = getCaps();
    const bool padded = !deviceCaps.npot && !deviceCaps.npotLimited;
    boundTexture = texture;
    boundPaged = false;
    uvOffsetX = uvOffsetY = 0.0f;
    if (!texture) {
        if (context) bindDeviceTexture(0);
        uvScaleX = uvScaleY = 1.0f;
        return;
    }
    if (texture->getFilter() != currentFilter) setTextureFilter(texture->getFilter());
    if (texture->getAddressMode() != currentAddressMode) setTextureAddressMode(texture->getAddressMode());
    texture->load();
    if (!context) return;
    auto* deviceTexture = dynamic_cast<OpenGL_Texture*>(texture);
    // A page cannot repeat one picture: a texture drawn with wrapping takes a texture of its own.
    // Without one it draws untextured, as a texture that failed to load does, and the next bind
    // tries again.
    if (deviceTexture && deviceTexture->isPaged() && texture->getAddressMode() != Texture::Clamp &&
        !deviceTexture->leavePage()) {
        sampleNothing();
        return;
    }
    bindDeviceTexture(deviceTexture ? deviceTexture->getDeviceTexture() : 0);
    if (deviceTexture && deviceTexture->isPaged()) {
        // Its texture coordinates are moved into its place on the page.
        const float side = float(GlTexturePages::pageSide);
        const float w = float(deviceTexture->getDeviceWidth()), h = float(deviceTexture->getDeviceHeight());
        texelWidth = texelHeight = side;
        uvScaleX = w / side;
        uvScaleY = h / side;
        uvOffsetX = float(deviceTexture->getPageX()) / side;
        uvOffsetY = float(deviceTexture->getPageY()) / side;
        placeMarginX = 0.5f / w;
        placeMarginY = 0.5f / h;
        boundPaged = true;
        return;
    }
    if (deviceTexture) {
        texelWidth = float(deviceTexture->getDeviceWidth());
        texelHeight = float(deviceTexture->getDeviceHeight());
    }
    // A padded texture is addressed through its used part, as a texture matrix would.
    uvScaleX = padded ? texture->getUVScaleX() : 1.0f;
    uvScaleY = padded ? texture->getUVScaleY() : 1.0f;
}

void OpenGL_RenderSystem::sampleNothing() {
    boundPaged = false;
    bindDeviceTexture(0);
    uvScaleX = uvScaleY = 1.0f;
    uvOffsetX = uvOffsetY = 0.0f;
}

template <typename Vertex>
void OpenGL_RenderSystem::keepInsidePlace(const Vertex* vertices, int count) {
    if (!boundPaged) return;
    const float lowU = -placeMarginX, highU = 1.0f + placeMarginX;
    const float lowV = -placeMarginY, highV = 1.0f + placeMarginY;
    for (int i = 0; i < count; ++i) {
        const float u = vertices[i].u, v = vertices[i].v;
        if (u >= lowU && u <= highU && v >= lowV && v <= highV) continue;
        // Clamped beyond the border: only a texture of its own reads the edge texels there. Without
        // one the texture draws untextured until it is bound again, as one that failed to load does.
        auto* deviceTexture = static_cast<OpenGL_Texture*>(boundTexture);
        if (deviceTexture->leavePage())
            bindTexture(boundTexture);
        else
            sampleNothing();
        return;
    }
}

Texture* OpenGL_RenderSystem::getRenderTarget() { return renderTarget; }

void OpenGL_RenderSystem::setRenderTarget(Texture* texture) {
    if (!context) return;
    flush();
    auto* target = dynamic_cast<OpenGL_Texture*>(texture);
    if (target) target->load();
    // A page is no target: a texture that cannot leave its page is drawn into as one that failed to
    // load, that is, not at all (drawing goes to the window).
    if (target && target->isPaged() && !target->leavePage()) target = nullptr;
    if (target && target->getDeviceTexture()) {
        gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->getDeviceTexture(), 0);
        renderTarget = texture;
        deviceViewport = {0, 0, target->getDeviceWidth(), target->getDeviceHeight()};
    } else {
        // Detached, so that a texture deleted later is not kept alive by the framebuffer.
        if (renderTarget) gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        renderTarget = nullptr;
        bindTargetFramebuffer();
        int width = 0, height = 0;
        windowSurfaceSize(&width, &height);
        deviceViewport = {0, 0, width, height};
    }
    // A new render target takes the viewport of its whole surface.
    applyDeviceViewport();
    transformDirty = true;
}

void OpenGL_RenderSystem::scissorClear(int left, int top, int right, int bottom, unsigned int bits) {
    const DeviceRect& v = deviceViewport;
    if (left < v.x) left = v.x;
    if (top < v.y) top = v.y;
    if (right > v.x + v.w) right = v.x + v.w;
    if (bottom > v.y + v.h) bottom = v.y + v.h;
    if (right <= left || bottom <= top || bits == 0) return;
    flush();
    const int y = renderTarget ? top : targetHeight() - bottom;
    gl::Enable(GL_SCISSOR_TEST);
    gl::Scissor(left, y, right - left, bottom - top);
    gl::Clear(bits);
    gl::Disable(GL_SCISSOR_TEST);
}

void OpenGL_RenderSystem::clearRect(bool depth, const vtypes::Rectangle& rect, const Color& color) {
    if (!context) return;
    gl::ClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    gl::ClearDepth(1.0);
    const unsigned int bits = GL_COLOR_BUFFER_BIT | (depth && options.depthBuffer ? GL_DEPTH_BUFFER_BIT : 0);
    scissorClear(static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.x + rect.w),
                 static_cast<int>(rect.y + rect.h), bits);
}

void OpenGL_RenderSystem::clear(bool color, bool depth) {
    if (!context) return;
    gl::ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl::ClearDepth(1.0);
    const unsigned int bits =
        (color ? GL_COLOR_BUFFER_BIT : 0) | (depth && options.depthBuffer ? GL_DEPTH_BUFFER_BIT : 0);
    const DeviceRect& v = deviceViewport;
    scissorClear(v.x, v.y, v.x + v.w, v.y + v.h, bits);
}

void OpenGL_RenderSystem::updateTransform() {
    // Row-vector matrices as Direct3D used them (position x view x projection) have the memory layout
    // of column-vector ones in OpenGL: the product is projection x modelview here.
    const float* p = appliedProjection.m;
    const float* v = appliedModelview.m;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += p[k * 4 + row] * v[column * 4 + k];
            transform[column * 4 + row] = sum;
        }
    }
    for (int column = 0; column < 4; ++column) {
        float* m = transform + column * 4;
        // Depth: Direct3D's clip range 0..w becomes OpenGL's -w..w.
        m[2] = 2.0f * m[2] - m[3];
        if (renderTarget) m[1] = -m[1];
    }
    const float* t = transform;
    transformAffine = t[3] == 0.0f && t[7] == 0.0f && t[11] == 0.0f && t[15] == 1.0f;
    transformDirty = false;
}

template <typename Fill>
void OpenGL_RenderSystem::draw(RenderOperation op, int count, Fill fill) {
    const int primitives = getPrimitiveCount(count, op);
    if (primitives <= 0 || !context) return;
    if (transformDirty) updateTransform();
    const float* t = transform;
    const uint32_t state = drawState;
    auto put = [t, state](StreamVertex& out, float x, float y, float z, uint32_t color, float u, float v) {
        out.x = t[0] * x + t[4] * y + t[8] * z + t[12];
        out.y = t[1] * x + t[5] * y + t[9] * z + t[13];
        out.z = t[2] * x + t[6] * y + t[10] * z + t[14];
        out.w = t[3] * x + t[7] * y + t[11] * z + t[15];
        out.color = color;
        out.u = u;
        out.v = v;
        out.state = state;
    };

    if (count > maxStreamVertices) {
        std::vector<StreamVertex> vertices(static_cast<size_t>(count));
        fill(vertices.data(), put);
        drawLarge(op, vertices);
        return;
    }

    Primitive primitive = Primitive::Triangles;
    int indexCount = primitives * 3;
    if (op == RenderOperation::LineList || op == RenderOperation::LineStrip) {
        primitive = Primitive::Lines;
        indexCount = primitives * 2;
    } else if (op == RenderOperation::PointList) {
        primitive = Primitive::Points;
        indexCount = primitives;
    }
    if (primitive != batchPrimitive || batchVertexCount + count > maxStreamVertices ||
        batchIndexCount + indexCount > batchIndexCapacity)
        flush();
    if (batchIndexCount == 0) batchState = state;
    batchMixed = batchMixed || state != batchState;
    batchPrimitive = primitive;
    batchAffine = batchAffine && transformAffine;

    const int base = batchVertexCount;
    fill(batchVertices.data() + base, put);
    if (batchDepthInside) {
        const StreamVertex* added = batchVertices.data() + base;
        for (int i = 0; i < count; ++i)
            if (!(std::fabs(added[i].z) <= added[i].w)) {
                batchDepthInside = false;
                break;
            }
    }
    if (batchTexelExact && (state & texturedBit) && appliedFilter == Texture::Linear)
        batchTexelExact = transformAffine && mapsTexelsToPixels(op, batchVertices.data() + base, count);
    uint16_t* index = batchIndices.data() + batchIndexCount;
    switch (op) {
        case RenderOperation::TriangleList:
        case RenderOperation::LineList:
        case RenderOperation::PointList:
            for (int i = 0; i < indexCount; ++i) index[i] = static_cast<uint16_t>(base + i);
            break;
        case RenderOperation::TriangleStrip:
            for (int k = 0; k < primitives; ++k) {
                index[3 * k] = static_cast<uint16_t>(base + k);
                index[3 * k + 1] = static_cast<uint16_t>(base + k + 1);
                index[3 * k + 2] = static_cast<uint16_t>(base + k + 2);
            }
            break;
        case RenderOperation::TriangleFan:
            for (int k = 0; k < primitives; ++k) {
                index[3 * k] = static_cast<uint16_t>(base);
                index[3 * k + 1] = static_cast<uint16_t>(base + k + 1);
                index[3 * k + 2] = static_cast<uint16_t>(base + k + 2);
            }
            break;
        case RenderOperation::LineStrip:
            for (int k = 0; k < primitives; ++k) {
                index[2 * k] = static_cast<uint16_t>(base + k);
                index[2 * k + 1] = static_cast<uint16_t>(base + k + 1);
            }
            break;
    }
    batchVertexCount += count;
    batchIndexCount += indexCount;
}

OpenGL_RenderSystem::TextureStage OpenGL_RenderSystem::stageOf(uint32_t state) {
    const uint32_t mode = state & 0xFFu;
    if (state & texturedBit) {
        if (mode == 0 || mode == 1) return TextureStage::Modulate;
        if (mode == 3) return TextureStage::AlphaMap;
        return TextureStage::AnyState;
    }
    return mode == 2 ? TextureStage::AnyState : TextureStage::VertexColour;
}

void OpenGL_RenderSystem::useSampler(bool texelExact) {
    const unsigned int wanted = texelExact && appliedFilter == Texture::Linear ? pointSampler : sampler;
    if (wanted == appliedSampler) return;
    gl::BindSampler(0, wanted);
    appliedSampler = wanted;
}

void OpenGL_RenderSystem::useProgram(TextureStage stage, bool affine) {
    const unsigned int wanted = programs[static_cast<int>(stage)][affine ? 1 : 0];
    if (wanted == appliedProgram) return;
    gl::UseProgram(wanted);
    appliedProgram = wanted;
}

void OpenGL_RenderSystem::drawLarge(RenderOperation op, const std::vector<StreamVertex>& vertices) {
    flush();
    useProgram(stageOf(drawState), transformAffine);
    useSampler(false);
    useVertexArray(largeArray);
    gl::BindBuffer(GL_ARRAY_BUFFER, largeVertexBuffer);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(StreamVertex)), vertices.data(),
                   GL_STREAM_DRAW);
    gl::DrawArrays(primitiveMode(op), 0, static_cast<GLsizei>(vertices.size()));
    ++drawCalls;
}

void OpenGL_RenderSystem::useVertexArray(unsigned int array) {
    if (array == appliedArray) return;
    gl::BindVertexArray(array);
    appliedArray = array;
}

size_t OpenGL_RenderSystem::streamBatchVertices(size_t* offset) {
    const bool narrow = !batchMixed && stageOf(batchState) != TextureStage::AnyState && batchAffine &&
                        batchDepthInside && !options.depthBuffer;
    const size_t stride = narrow ? sizeof(NarrowVertex) : sizeof(StreamVertex);
    const size_t bytes = size_t(batchVertexCount) * stride;
    void* target = streamVertices.map(bytes, stride, offset);
    if (!target) return 0;
    if (narrow) {
        auto* out = static_cast<NarrowVertex*>(target);
        const StreamVertex* in = batchVertices.data();
        for (int i = 0; i < batchVertexCount; ++i) out[i] = {in[i].x, in[i].y, in[i].color, in[i].u, in[i].v};
    } else {
        std::memcpy(target, batchVertices.data(), bytes);
    }
    streamVertices.unmap();
    return stride;
}

void OpenGL_RenderSystem::flush() {
    if (batchIndexCount == 0) {
        batchVertexCount = 0;
        batchPrimitive = Primitive::None;
        batchAffine = true;
        batchDepthInside = true;
        batchMixed = false;
        batchTexelExact = true;
        return;
    }
    size_t vertexOffset = 0, indexOffset = 0;
    const size_t stride = streamBatchVertices(&vertexOffset);
    const size_t indexBytes = size_t(batchIndexCount) * sizeof(uint16_t);
    void* indices = streamIndices.map(indexBytes, sizeof(uint16_t), &indexOffset);
    if (indices) {
        std::memcpy(indices, batchIndices.data(), indexBytes);
        streamIndices.unmap();
    }
    if (stride && indices) {
        const GLenum mode = batchPrimitive == Primitive::Triangles ? GL_TRIANGLES
                            : batchPrimitive == Primitive::Lines   ? GL_LINES
                                                                   : GL_POINTS;
        useProgram(batchMixed ? TextureStage::AnyState : stageOf(batchState), batchAffine);
        useSampler(batchTexelExact);
        useVertexArray(stride == sizeof(NarrowVertex) ? narrowArray : streamArray);
        gl::DrawElementsBaseVertex(mode, batchIndexCount, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(indexOffset),
                                   GLint(vertexOffset / stride));
        ++drawCalls;
    }
    streamVertices.fencePassedSegments();
    streamIndices.fencePassedSegments();
    batchVertexCount = 0;
    batchIndexCount = 0;
    batchPrimitive = Primitive::None;
    batchAffine = true;
    batchDepthInside = true;
    batchMixed = false;
    batchTexelExact = true;
}

void OpenGL_RenderSystem::renderColoredTextured(RenderOperation op, const ColoredTexturedVertex* vertices,
                                                int count) {
    keepInsidePlace(vertices, count);
    const float su = uvScaleX, sv = uvScaleY, ou = uvOffsetX, ov = uvOffsetY;
    draw(op, count, [&](StreamVertex* out, auto& put) {
        for (int i = 0; i < count; ++i) {
            const ColoredTexturedVertex& in = vertices[i];
            put(out[i], in.x, in.y, in.z, in.color, in.u * su + ou, in.v * sv + ov);
        }
    });
}

void OpenGL_RenderSystem::renderColored(RenderOperation op, const ColoredVertex* vertices, int count) {
    if (boundTexture || (drawState & texturedBit)) bindTexture(nullptr);
    draw(op, count, [&](StreamVertex* out, auto& put) {
        for (int i = 0; i < count; ++i) put(out[i], vertices[i].x, vertices[i].y, vertices[i].z, vertices[i].color, 0, 0);
    });
}

void OpenGL_RenderSystem::renderTexturedTinted(RenderOperation op, const TexturedVertex* vertices, int count,
                                               const Color& color) {
    keepInsidePlace(vertices, count);
    const uint32_t native = getNativeColorUInt(color);
    const float su = uvScaleX, sv = uvScaleY, ou = uvOffsetX, ov = uvOffsetY;
    draw(op, count, [&](StreamVertex* out, auto& put) {
        for (int i = 0; i < count; ++i) {
            const TexturedVertex& in = vertices[i];
            put(out[i], in.x, in.y, in.z, native, in.u * su + ou, in.v * sv + ov);
        }
    });
}

void OpenGL_RenderSystem::renderTextured(RenderOperation op, const TexturedVertex* vertices, int count) {
    keepInsidePlace(vertices, count);
    const float su = uvScaleX, sv = uvScaleY, ou = uvOffsetX, ov = uvOffsetY;
    draw(op, count, [&](StreamVertex* out, auto& put) {
        for (int i = 0; i < count; ++i) {
            const TexturedVertex& in = vertices[i];
            put(out[i], in.x, in.y, in.z, white, in.u * su + ou, in.v * sv + ov);
        }
    });
}

void OpenGL_RenderSystem::renderPlainTinted(RenderOperation op, const PlainVertex* vertices, int count,
                                            const Color& color) {
    if (boundTexture || (drawState & texturedBit)) bindTexture(nullptr);
    const uint32_t native = getNativeColorUInt(color);
    draw(op, count, [&](StreamVertex* out, auto& put) {
        for (int i = 0; i < count; ++i) put(out[i], vertices[i].x, vertices[i].y, vertices[i].z, native, 0, 0);
    });
}

void OpenGL_RenderSystem::renderPlain(RenderOperation op, const PlainVertex* vertices, int count) {
    if (boundTexture || (drawState & texturedBit)) bindTexture(nullptr);
    draw(op, count, [&](StreamVertex* out, auto& put) {
        for (int i = 0; i < count; ++i) put(out[i], vertices[i].x, vertices[i].y, vertices[i].z, white, 0, 0);
    });
}

Image::Format OpenGL_RenderSystem::nativeFormatOf(Image::Format format) {
    const int value = static_cast<int>(format);
    if (value >= 1 && value <= 4) return Image::BGRA;
    if (value >= 5 && value <= 10) return Image::BGRX;
    if (value >= 11 && value <= 13) return format;
    return Image::NoFormat;
}

Image::Format OpenGL_RenderSystem::getNativeTextureFormat(Image::Format format) { return nativeFormatOf(format); }

uint32_t OpenGL_RenderSystem::getNativeColorUInt(const Color& color) {
    return (uint32_t(color.a) << 24) | (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | uint32_t(color.b);
}

Image* OpenGL_RenderSystem::takeScreenshot(Image::Format format) {
    if (!context) return nullptr;
    flush();
    int width = 0, height = 0;
    windowSurfaceSize(&width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    const size_t rowBytes = size_t(width) * 4;
    auto* rows = static_cast<uint8_t*>(std::malloc(rowBytes * size_t(height) * 2));
    if (!rows) {
        yktypes::Log::error(kLogTag, "Failed to grab screenshot, surface lock failed.");
        return nullptr;
    }
    uint8_t* flipped = rows + rowBytes * size_t(height);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, windowFramebuffer);
    gl::ReadBuffer(windowFramebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl::ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, renderTarget ? framebuffer : windowFramebuffer);
    // OpenGL reads the bottom row first.
    for (int y = 0; y < height; ++y)
        std::memcpy(flipped + rowBytes * size_t(y), rows + rowBytes * size_t(height - 1 - y), rowBytes);

    uint8_t* converted = nullptr;
    const bool ok = Image::convertToFormat(width, height, flipped, Image::BGRX, &converted, format, false);
    std::free(rows);
    if (!ok) {
        std::free(converted);
        return nullptr;
    }
    Image* image = Image::create(width, height, nullptr, format);
    if (!image) {
        std::free(converted);
        return nullptr;
    }
    image->data = converted;
    return image;
}

void OpenGL_RenderSystem::presentFrame() {
    if (!context) return;
    flush();
    if (windowFramebuffer) presentWindowPicture();
    sendFrame();
    // The SDL window swaps the buffers of the context that is current on it.
    if (window && sdl::sdlWindowOf(window) == sdlWindow)
        window->flushFrame();
    else
        SDL_GL_SwapWindow(sdlWindow);
    // The window manager may have given the window another size: the next frame draws for it.
    fitWindowPicture();
}

void OpenGL_RenderSystem::sendFrame() {
    // The frame goes to the driver now, as a window's buffer swap sends it: a swap of an offscreen
    // surface (SDL's offscreen driver draws into a pbuffer) sends nothing, and the driver would gather
    // frame after frame, holding their memory, until a texture write made it draw them all at once.
    // At most one frame is drawn behind the program, as a swap chain allows: a texture drawn from two
    // frames ago (the video frame not shown) is free to be written without waiting.
    const GLsync sent = gl::FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl::Flush();
    waitForFrame(frameFence);
    frameFence = sent;
}

void OpenGL_RenderSystem::waitForFrame(GLsync& fence) {
    if (!fence) return;
    while (gl::ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 100000000u) == GL_TIMEOUT_EXPIRED) {
    }
    gl::DeleteSync(fence);
    fence = nullptr;
}

Texture* OpenGL_RenderSystem::newTexture(bool fromResource) { return new OpenGL_Texture(fromResource); }

void OpenGL_RenderSystem::applyModelviewMatrix(const vtypes::Matrix4& matrix) {
    appliedModelview = matrix;
    transformDirty = true;
}

void OpenGL_RenderSystem::applyProjectionMatrix(const vtypes::Matrix4& matrix) {
    appliedProjection = matrix;
    transformDirty = true;
}

void OpenGL_RenderSystem::queryDeviceCaps() {
    if (!context) return;
    GLint size = 0;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    caps.maxTextureSize = size;
    caps.npot = !powerOfTwoOnly;
    caps.npotLimited = caps.npot;
}

void OpenGL_RenderSystem::changeResolution(int width, int height, bool) {
    if (!context) return;
    if (width < 1 || height < 1) {
        yktypes::Log::warnf(kLogTag, "Cannot set resolution to: %d x %d", width, height);
        return;
    }
    // The default framebuffer follows the window; the picture drawn for it and the viewport have to.
    fitWindowPicture();
    setViewport(vtypes::Rectangle(0, 0, static_cast<float>(width), static_cast<float>(height)));
}

void OpenGL_RenderSystem::setVSync(bool on) {
    vsync = on;
    if (context) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void OpenGL_RenderSystem::setPowerOfTwoOnly(bool on) {
    powerOfTwoOnly = on;
    caps = Caps();
}

bool OpenGL_RenderSystem::takeSimulatedOutOfMemory() {
    if (outOfMemoryCount <= 0) return false;
    --outOfMemoryCount;
    return true;
}

void OpenGL_RenderSystem::forgetDeviceTexture(unsigned int textureName) {
    // Deleting a texture unbinds it; a render target it was goes back to the window.
    if (appliedTextureName == textureName) {
        appliedTextureName = 0;
        gl::BindTexture(GL_TEXTURE_2D, 0);
        updateDrawState(false);
    }
    auto* target = dynamic_cast<OpenGL_Texture*>(renderTarget);
    if (target && target->getDeviceTexture() == textureName) setRenderTarget(nullptr);
}

void OpenGL_RenderSystem::forgetPlace(const Texture* texture) {
    if (boundTexture != texture) return;
    boundPaged = false;
    if (appliedTextureName == 0) return;
    appliedTextureName = 0;
    gl::BindTexture(GL_TEXTURE_2D, 0);
    updateDrawState(false);
}

void OpenGL_RenderSystem::copyTextureRegion(unsigned int from, int x, int y, int w, int h, unsigned int to) {
    flush();
    // Read through a framebuffer of its own, so that the render target's stays as it is.
    GLint reading = 0;
    gl::GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    GLuint source = 0;
    gl::GenFramebuffers(1, &source);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl::FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
    gl::ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, to);
    gl::CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, w, h);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(reading));
    gl::DeleteFramebuffers(1, &source);
}

void OpenGL_RenderSystem::forgetTexture(Texture* texture) {
    if (boundTexture == texture) {
        boundTexture = nullptr;
        boundPaged = false;
    }
    if (renderTarget == texture && context) setRenderTarget(nullptr);
    renderTarget = renderTarget == texture ? nullptr : renderTarget;
}

}  // namespace tarvo
