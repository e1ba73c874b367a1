// The SDL form of tarvo::Cursor: a ".cur" or ".ani" file read by our own reader and shown through
// SDL colour cursors, one per picture, made when first shown. Animations are timed by the window's
// frame step (SdlWindow), not by SDL.
#pragma once

#include "cursorfile.h"
#include "tarvo/cursor.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace tarvo {

class SdlCursor : public Cursor {
public:
    SdlCursor();
    ~SdlCursor() override;

    // Reads the file at the resource base path joined with `name` (or `name` itself when there is
    // no base path) and keeps it as the file name. A file that cannot be read or parsed is logged
    // and fails, so that loadCursor gives no cursor for it; a cursor left in that state has no
    // pictures and shows the arrow.
    bool load(const ystr& name) override;

    // False when the file did not load: the arrow stands in.
    bool hasPictures() const { return !file.images.empty(); }
    bool isAnimated() const { return file.isAnimated(); }

    // The SDL cursor to show `milliseconds` after the animation started (any value for a static
    // cursor), or null when there is none or SDL cannot make it.
    SDL_Cursor* sdlCursorAt(std::uint64_t milliseconds);

    // Frees the SDL cursors made so far (they are made again when next needed); called for every
    // live cursor before SDL's video goes down, which would free them behind our back.
    static void releaseAll();

private:
    void release();

    CursorFile file;
    std::vector<SDL_Cursor*> sdlCursors;  // by picture, null until made
    std::vector<bool> failed;             // pictures SDL refused, not tried again
};

}  // namespace tarvo
