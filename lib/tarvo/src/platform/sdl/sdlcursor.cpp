/*
 * Loads a cursor file and turns its pictures into SDL cursors on demand. `load` reads and parses
 * the whole file; `sdlCursorAt` then picks the picture for a moment of the animation and makes its
 * SDL cursor once. `sdlCursors` and `failed` are indexed like `file.images`. Each object registers
 * itself on construction, so that `releaseAll` can reach it.
 */
#include "platform/sdl/sdlcursor.h"

#include "tarvolog.h"
#include "yktypes/log.h"
#include "yktypes/path.h"
#include "yktypes/stream.h"

#include <set>

namespace tarvo {
namespace {

// Far above any real cursor (256 × 256 pictures, a few hundred frames); a bigger file is not read.
constexpr int maxCursorFileSize = 64 << 20;

// Built on first use, so even a cursor constructed during static initialisation finds it ready. No
// lock guards it.
std::set<SdlCursor*>& liveCursors() {
    static std::set<SdlCursor*> cursors;
    return cursors;
}

}  // namespace

SdlCursor::SdlCursor() { liveCursors().insert(this); }

SdlCursor::~SdlCursor() {
    release();
    liveCursors().erase(this);
}

bool SdlCursor::load(const ystr& name) {
    // An empty name leaves the current cursor as it was; past this point the old pictures are
    // gone, even if the new file fails.
    if (name.empty()) return false;
    release();
    file = CursorFile{};
    const ystr basePath = yktypes::Resource::getBasePath();
    filename = basePath.empty() ? name : yktypes::Dir::joinPath(basePath, name);

    std::vector<std::uint8_t> bytes;
    try {
        yktypes::File input(filename, yktypes::File::READ);
        const int size = input.getDataSize();
        if (size < 0 || size > maxCursorFileSize) {
            yktypes::Log::warnf(kLogTag, "Cannot load cursor '%s': the file is too large.", filename.c_str());
            return false;
        }
        bytes.resize(static_cast<std::size_t>(size));
        if (size > 0 && input.readData(bytes.data(), 1, size) != size) {
            yktypes::Log::warnf(kLogTag, "Cannot load cursor '%s': the file could not be read.", filename.c_str());
            return false;
        }
    } catch (const yktypes::exception& e) {
        yktypes::Log::warnf(kLogTag, "Cannot load cursor '%s': %s", filename.c_str(), e.message().c_str());
        return false;
    }

    std::string error;
    if (!parseCursorFile(bytes.data(), bytes.size(), file, error)) {
        yktypes::Log::warnf(kLogTag, "Cannot load cursor '%s': %s.", filename.c_str(), error.c_str());
        return false;
    }
    // Null together with false marks a picture as not tried yet.
    sdlCursors.assign(file.images.size(), nullptr);
    failed.assign(file.images.size(), false);
    return true;
}

SDL_Cursor* SdlCursor::sdlCursorAt(std::uint64_t milliseconds) {
    if (file.images.empty()) return nullptr;
    // Several steps may share a picture: steps showing pictures 0, 1, 0 need two SDL cursors.
    const std::size_t picture = static_cast<std::size_t>(file.steps[file.stepAt(milliseconds)].image);
    if (sdlCursors[picture] || failed[picture]) return sdlCursors[picture];

    CursorImage& image = file.images[picture];
    // The surface borrows the pixels of `image` without copying them; a row is 4 bytes a pixel, so
    // 128 bytes for a width of 32. SDL's cursor does not need the surface once made, so it is
    // freed at once.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.bgra.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_BGRA32);
    if (surface) {
        sdlCursors[picture] = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
        SDL_FreeSurface(surface);
    }
    if (!sdlCursors[picture]) {
        // Without this mark, a refused picture would be tried and logged again each time it is
        // due.
        failed[picture] = true;
        yktypes::Log::warnf(kLogTag, "Cannot show cursor '%s': %s", filename.c_str(), SDL_GetError());
    }
    return sdlCursors[picture];
}

// Keeps both lists at their length and clears the failure marks, so each picture can be made, or
// tried, again from the parsed file.
void SdlCursor::release() {
    for (SDL_Cursor*& c : sdlCursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    failed.assign(failed.size(), false);
}

void SdlCursor::releaseAll() {
    for (SdlCursor* cursor : liveCursors()) cursor->release();
}

}  // namespace tarvo
