// The OpenGL 3.3 core entry points the render system uses, fetched from the current context through
// SDL (so they work whichever way SDL made the context: GLX under X, EGL offscreen).
#pragma once

#include <GL/glcorearb.h>

namespace tarvo {
namespace gl {

// Each row pairs a pointer type with an entry point's name without its gl prefix, and the macro
// passed as X decides what a row becomes: a declaration below, a definition or a lookup in
// glfunctions.cpp. One new row therefore adds a function in all three places. The lookup puts gl
// in front of the name, so GetError is fetched as glGetError, and the spelling after the prefix
// must match OpenGL's exactly. Every row is mandatory: if its lookup gives null, loadFunctions
// fails and attachWindow throws. Rows other than the last need their trailing backslash, and a
// line comment between them would swallow the rows after it.
#define TARVO_GL_FUNCTIONS(X)                                          \
    X(PFNGLGETERRORPROC, GetError)                                     \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                               \
    X(PFNGLGETSTRINGPROC, GetString)                                   \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                 \
    X(PFNGLENABLEPROC, Enable)                                         \
    X(PFNGLDISABLEPROC, Disable)                                       \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)           \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                   \
    X(PFNGLVIEWPORTPROC, Viewport)                                     \
    X(PFNGLSCISSORPROC, Scissor)                                       \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                 \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                 \
    X(PFNGLCLEARPROC, Clear)                                           \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                   \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                 \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                 \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                               \
    X(PFNGLFINISHPROC, Finish)                                         \
    X(PFNGLFLUSHPROC, Flush)                                           \
    X(PFNGLGENTEXTURESPROC, GenTextures)                               \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                         \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                               \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                           \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                 \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                           \
    X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D)                   \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                           \
    X(PFNGLTEXPARAMETERIVPROC, TexParameteriv)                         \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                               \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                         \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                               \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                 \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                           \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                 \
    X(PFNGLBUFFERDATAPROC, BufferData)                                 \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                         \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                               \
    X(PFNGLFENCESYNCPROC, FenceSync)                                   \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                         \
    X(PFNGLDELETESYNCPROC, DeleteSync)                                 \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                       \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                 \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                       \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)       \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)               \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer)             \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                 \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                             \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)         \
    X(PFNGLCREATESHADERPROC, CreateShader)                             \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                             \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                           \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                               \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                     \
    X(PFNGLDELETESHADERPROC, DeleteShader)                             \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                           \
    X(PFNGLATTACHSHADERPROC, AttachShader)                             \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                 \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                               \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                             \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                   \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                           \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                 \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                 \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                   \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                   \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                   \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                       \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                 \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                       \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)             \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)         \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                       \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                     \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)               \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                     \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)               \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)

// Entry points a context may lack; null where it does (checked before each use).
#define TARVO_GL_OPTIONAL_FUNCTIONS(X) X(PFNGLBUFFERSTORAGEPROC, BufferStorage)

// Turns a row into a declaration only: X(PFNGLCLEARPROC, Clear) becomes extern PFNGLCLEARPROC
// Clear; and callers in namespace tarvo write gl::Clear(bits). The extern matters because several
// source files can include this header; without it each would define its own copy of the variables
// and linking would fail with duplicate symbols. The single definitions come from glfunctions.cpp,
// which expands the same two lists with another macro, so a name declared here cannot lack its
// definition. The semicolon belongs to the macro since the list puts nothing between its rows. The
// helper is undefined after use to keep it out of the files that include this header.
#define TARVO_GL_DECLARE(type, name) extern type name;
// These pointers start out null and are shared by the whole program, not kept per context. The
// render system's attachWindow refills them after making each new context current and before it
// creates its shaders and buffers, as a call through a null pointer would crash. Deleting a
// context does not reset them, so a non-null pointer does not prove that a context exists; the
// render system tests its own context member for that. With two contexts alive, the set would hold
// what the last load fetched. Only the optional pointer may still be null after a successful load.
TARVO_GL_FUNCTIONS(TARVO_GL_DECLARE)
TARVO_GL_OPTIONAL_FUNCTIONS(TARVO_GL_DECLARE)
#undef TARVO_GL_DECLARE

// Fetches every entry point from the current context; false (naming the first missing one in
// `missing`) when the context lacks one. The optional ones are fetched where the context has their
// extension, else left null.
bool loadFunctions(const char** missing);

}  // namespace gl
}  // namespace tarvo
