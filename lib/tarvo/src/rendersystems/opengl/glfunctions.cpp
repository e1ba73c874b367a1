/*
 * Holds one global set of OpenGL function pointers and fills it from the current context, so
 * loadFunctions must succeed before anything is called through them.
 */
#include "rendersystems/opengl/glfunctions.h"

#include <SDL.h>

namespace tarvo {
namespace gl {

#define TARVO_GL_DEFINE(type, name) type name = nullptr;
TARVO_GL_FUNCTIONS(TARVO_GL_DEFINE)
TARVO_GL_OPTIONAL_FUNCTIONS(TARVO_GL_DEFINE)
#undef TARVO_GL_DEFINE

bool loadFunctions(const char** missing) {
#define TARVO_GL_LOAD(type, name)                                                   \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));              \
    if (!name) {                                                                    \
        if (missing) *missing = "gl" #name;                                         \
        return false;                                                               \
    }
    // Loading stops at the first failure: pointers listed earlier are already overwritten, while
    // later ones and BufferStorage keep their previous values.
    TARVO_GL_FUNCTIONS(TARVO_GL_LOAD)
#undef TARVO_GL_LOAD
    BufferStorage = SDL_GL_ExtensionSupported("GL_ARB_buffer_storage")
                        ? reinterpret_cast<PFNGLBUFFERSTORAGEPROC>(SDL_GL_GetProcAddress("glBufferStorage"))
                        : nullptr;
    return true;
}

}  // namespace gl
}  // namespace tarvo
