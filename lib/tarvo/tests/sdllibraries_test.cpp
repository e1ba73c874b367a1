// The libraries a window keeps loaded when it goes: those SDL's video, the window and its OpenGL
// context brought in, and no other. A process of its own (no test environment holds SDL's video or
// the OpenGL library here), on the X display under xvfb-run, or SDL's offscreen driver without one.
#include "platform/sdl/sdlwindow.h"
#include "platformservices.h"
#include "tarvo/rendersystem.h"
#include "tarvo/tarvo.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A small library of the C library's own that no part of the program loads.
constexpr const char* programsOwnLibrary = "libBrokenLocale.so.1";

std::vector<std::string> loadedSince(const std::vector<std::string>& before) {
    const std::vector<std::string> now = tarvo::sdl::loadedLibraries();
    std::vector<std::string> since;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(since));
    return since;
}

bool loadedNamed(const std::vector<std::string>& libraries, const std::string& part) {
    return std::any_of(libraries.begin(), libraries.end(),
                       [&](const std::string& name) { return name.find(part) != std::string::npos; });
}

TEST(SdlWindowLibraries, OnlyWhatTheWindowAndItsContextBroughtInStaysLoadedWhenItGoes) {
    if (!std::getenv("DISPLAY")) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    tarvo::detail::installPlatformServices();
    ASSERT_FALSE(loadedNamed(tarvo::sdl::loadedLibraries(), programsOwnLibrary));
    void* own = dlopen(programsOwnLibrary, RTLD_NOW);
    ASSERT_NE(own, nullptr) << dlerror();

    const std::vector<std::string> before = tarvo::sdl::loadedLibraries();
    std::vector<std::string> broughtIn;
    {
        tarvo::SdlWindow window;
        ASSERT_TRUE(window.create(320, 200, false, "Libraries", tarvo::Window::Options()));
        tarvo::createRenderSystem();
        ASSERT_TRUE(tarvo::renderSystem->create(tarvo::RenderSystem::Options()));
        tarvo::renderSystem->attachWindow(&window);
        tarvo::renderSystem->presentFrame();
        broughtIn = loadedSince(before);
        tarvo::renderSystem->destroy();
        delete tarvo::renderSystem;
        tarvo::renderSystem = nullptr;
        window.destroy();
    }
    // The OpenGL library and its driver, which SDL lets go of with the window, are still there.
    EXPECT_TRUE(loadedNamed(broughtIn, "libGL") || loadedNamed(broughtIn, "libEGL"))
        << ::testing::PrintToString(broughtIn);
    const std::vector<std::string> after = tarvo::sdl::loadedLibraries();
    std::vector<std::string> gone;
    std::set_difference(broughtIn.begin(), broughtIn.end(), after.begin(), after.end(), std::back_inserter(gone));
    EXPECT_EQ(gone, std::vector<std::string>());

    // The program's own library goes when the program lets it go.
    ASSERT_EQ(dlclose(own), 0);
    void* reopened = dlopen(programsOwnLibrary, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(reopened, nullptr);
    if (reopened) dlclose(reopened);
}

}  // namespace
