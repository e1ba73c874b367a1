// LeakSanitizer's built-in settings, linked into every program of the AddressSanitizer tree (see Vorn.cmake), so
// that a program run on a desktop (or under xvfb-run) ends cleanly with no suppression file or option to name.
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>

// What libraries outside Vorn keep for the life of the process, named by the library. A leak of Vorn's own code is
// still reported: every entry names another project's library.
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

// The check at exit leaves out the thread-local blocks it would learn of from __tls_get_addr. This runtime
// (clang 14) takes such a block at 16 bytes past a page boundary for a glibc 2.19 one and reads its bounds
// from the 16 bytes before it, which are the allocator's own header: one time in a hundred or so the small
// block of a loaded library's thread-local variables lands there, and the check scans a range of nonsense and
// crashes ("Tracer caught signal 11"), ending the program with status 1.
// Nothing is lost by leaving them out: the dynamic loader allocates those blocks, and the check takes every
// block the loader allocates as reachable and looks for pointers in it.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
