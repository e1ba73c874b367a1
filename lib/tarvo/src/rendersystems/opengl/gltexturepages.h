// Texture pages: small pictures share big OpenGL textures, so that drawing one picture after another
// binds no other texture and the merged batch goes on. A page holds pictures of one device layout (the
// internal format and swizzle of their textures) on shelves: rows of one height, filled from the left,
// where a picture that leaves frees its span for the next one that fits. Each picture has a border of
// one texel around it, which its texture fills with copies of its edge texels (see OpenGL_Texture), so
// that filtering at its edges reads what clamping to the edges of a texture of its own reads.
//
// Internal to the OpenGL render system, which owns the pages of its context.
#pragma once

#include <memory>
#include <vector>

namespace tarvo {

class GlTexturePages {
public:
    // The side of a page in texels, and the largest side of a picture placed on one. Larger pictures
    // would leave too little room for others, and are drawn often enough on their own.
    static constexpr int pageSide = 2048;
    static constexpr int largestPicture = 512;

    // How pictures live on the device: the internal format, the format of uploads when the page is
    // created empty, and the swizzle.
    struct Layout {
        unsigned int internalFormat = 0;
        unsigned int format = 0;
        int swizzle[4] = {0, 0, 0, 0};
        bool operator==(const Layout& other) const;
    };

    struct Page;

    // Where a picture lies: its page and the top-left texel of the picture itself (inside its border).
    struct Place {
        Page* page = nullptr;
        int x = 0, y = 0;
    };

    GlTexturePages();
    GlTexturePages(const GlTexturePages&) = delete;
    GlTexturePages& operator=(const GlTexturePages&) = delete;
    ~GlTexturePages();

    // Whether a picture of this size goes on a page.
    static bool fits(int width, int height) {
        return width > 0 && height > 0 && width <= largestPicture && height <= largestPicture;
    }
    // A place for a picture of width x height in a page of the layout, on a new page where none has
    // room; false when no page could be made (the picture then takes a texture of its own).
    bool place(const Layout& layout, int width, int height, Place& out);
    // Frees the place of a picture `width` texels wide. A page left empty is deleted: the answer is its
    // OpenGL name then (for the render system to forget), else 0.
    unsigned int release(const Place& place, int width);
    // Deletes every page (the context goes away); no picture may still be placed on one.
    void clear();

    // Makes an OpenGL texture of w x h in the layout, with `pixels` in the transfer format `pixelFormat`
    // (or uninitialised where that is 0), on the second texture unit so that the drawing's binding
    // stays; the OpenGL error, the texture's name in `name` when there is none (else 0).
    static unsigned int makeTexture(const Layout& layout, int w, int h, unsigned int pixelFormat, const void* pixels,
                                    unsigned int& name);
    static unsigned int nameOf(const Page* page);
    int pageCount() const { return int(pages.size()); }
    // The pictures placed on all pages.
    int placeCount() const;

private:
    std::vector<std::unique_ptr<Page>> pages;
};

}  // namespace tarvo
