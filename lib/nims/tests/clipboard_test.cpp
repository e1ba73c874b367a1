/*
 * Copying must fail before SDL video starts, then hand back identical bytes, multi-byte UTF-8 and
 * empty text included.
 */
#include <nims/desktop.h>

#include <gtest/gtest.h>

#include <SDL.h>

TEST(Clipboard, NeedsTheWindowSystemAndHoldsTheTextUnchanged)
{
    EXPECT_FALSE(nims::copyToClipboard("too early"));

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (const char* text : {"0xFF8000FF", "h\xC3\xA9llo \xE2\x82\xAC", ""}) {
        EXPECT_TRUE(nims::copyToClipboard(text));
        char* held = SDL_GetClipboardText();
        EXPECT_STREQ(held, text);
        // SDL allocates the returned text, so the caller frees it.
        SDL_free(held);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
