/*
 * Sets the clipboard text through SDL, failing unless SDL video is up.
 */
#include "tarvo/clipboard.h"

#include <SDL.h>

namespace tarvo {

bool setClipboardText(const ystr& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

} // namespace tarvo
