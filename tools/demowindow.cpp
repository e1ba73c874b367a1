/*
 * Opens a tarvo window for a tool, finds a font file and turns the render system's picture into a
 * PNG. saveScreenshot fetches the pixels and hands them to writePng, which feeds libpng row by
 * row. Failures to open the window or save a picture come back as false.
 */
#include "demowindow.h"

#include "merokttf/merokttf.h"

#include "tarvo/image.h"
#include "tarvo/rendersystem.h"
#include "tarvo/tarvo.h"
#include "tarvo/window.h"
#include "yktypes/log.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vorn_tools {

bool openWindow(int width, int height, const ystr& title, const char* tag)
{
    tarvo::init();
    tarvo::createRenderSystem();
    tarvo::renderSystem->create(tarvo::RenderSystem::Options());
    tarvo::createWindow();
    // The render system is created before the window and attached only once the window has opened.
    if (!tarvo::window->create(width, height, false, title, tarvo::Window::Options())) {
        yktypes::Log::error(tag, "Could not open the window.");
        tarvo::destroy();
        return false;
    }
    tarvo::renderSystem->attachWindow(tarvo::window);
    return true;
}

ystr findFont(const ystr& systemName, const ystr& debianFile)
{
    const ystr file = merokttf::getSystemFontFile(systemName);
    return file.empty() ? "/usr/share/fonts/truetype/dejavu/" + debianFile : file;
}

bool writePng(const ystr& filename, int w, int h, const unsigned char* rgba)
{
    FILE* file = std::fopen(filename.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // Made before setjmp, because a libpng error jumps back there and must not skip the destructor
    // of a vector created later.
    std::vector<unsigned char> row(static_cast<size_t>(w) * 4);
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            const unsigned char* source = rgba + static_cast<size_t>(y) * w * 4;
            // Bytes 3, 7, 11 and so on are alpha and become 255; the others are copied.
            for (int x = 0; x < w * 4; ++x)
                row[x] = (x & 3) == 3 ? 255 : source[x];
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when ok is false; a failed final flush
    // also gives false.
    return std::fclose(file) == 0 && ok;
}

bool saveScreenshot(const ystr& filename, const char* tag)
{
    tarvo::Image* shot = tarvo::renderSystem ? tarvo::renderSystem->takeScreenshot(tarvo::Image::RGBA) : nullptr;
    const bool saved = shot && writePng(filename, shot->width, shot->height, shot->data);
    if (shot)
        tarvo::Image::destroy(shot);
    if (saved)
        yktypes::Log::writef(tag, "Screenshot saved: %s", filename.c_str());
    else
        yktypes::Log::errorf(tag, "Could not save the screenshot '%s'.", filename.c_str());
    return saved;
}

ystr absolutePath(const ystr& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    // Given a null buffer, getcwd allocates the string, hence the free; if it fails, the path is
    // returned unchanged.
    char* cwd = getcwd(nullptr, 0);
    const ystr result = cwd ? ystr(cwd) + "/" + path : path;
    std::free(cwd);
    return result;
}

} // namespace vorn_tools
