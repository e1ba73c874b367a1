/*
 * Encodes RGBA pixels through libpng and turns a frame taken from the render system into a file
 * and a log line. saveScreenshot hands the image's pixels to writePng, then destroys the image
 * whether or not the write worked, so a missing render system, a failed grab and a failed write
 * end in the same logged false.
 */
#include "pngfile.h"

#include "tarvo/image.h"
#include "tarvo/rendersystem.h"
#include "yktypes/log.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace vorn_tools {

bool writePng(const ystr& filename, int w, int h, const unsigned char* rgba)
{
    FILE* file = std::fopen(filename.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    std::vector<unsigned char> row(static_cast<size_t>(w) * 4);
    // libpng reports an error by jumping back here, which skips the block; the row buffer is built
    // before this point so that no jump passes over its destructor.
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            const unsigned char* source = rgba + static_cast<size_t>(y) * w * 4;
            // Bytes 3, 7, 11 and so on are the alphas.
            for (int x = 0; x < w * 4; ++x)
                row[x] = (x & 3) == 3 ? 255 : source[x];
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first so that the file is closed after a failed encode too; its last flush can
    // also fail.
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

} // namespace vorn_tools
