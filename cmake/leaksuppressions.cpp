// LeakSanitizer's built-in suppressions, linked into every program of the AddressSanitizer tree (see
// Vorn.cmake): what libraries outside Vorn keep for the life of the process, named by the library, so that
// a program run on a desktop (or under xvfb-run) ends cleanly with no suppression file to name. A leak of
// Vorn's own code is still reported: every entry names another project's library.
#include <sanitizer/lsan_interface.h>

extern "C" const char* __lsan_default_suppressions() {
    return
        // libdbus keeps a read buffer once SDL video has started with a display.
        "leak:libdbus-1.so\n"
        // Mesa's software rasteriser keeps driver configuration and LLVM state for the life of the
        // process (the window keeps the driver loaded when it goes, so that its allocations can be named
        // here).
        "leak:swrast_dri.so\n"
        "leak:libLLVM\n"
        "leak:libEGL_mesa\n"
        "leak:libGLX_mesa\n";
}
