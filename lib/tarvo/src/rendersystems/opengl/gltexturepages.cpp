#include "rendersystems/opengl/gltexturepages.h"

#include <algorithm>

#include "rendersystems/opengl/glfunctions.h"

namespace tarvo {

namespace {

// A picture with its border.
constexpr int border = 1;

// A span of texels of a shelf that a picture left.
struct Gap {
    int x, width;
};

struct Shelf {
    int y = 0, height = 0;
    int end = 0;  // the room from here to the right edge of the page is free
    int pictures = 0;
    std::vector<Gap> gaps;  // left of `end`, in order, none touching another
};

}  // namespace

struct GlTexturePages::Page {
    unsigned int name = 0;
    Layout layout;
    std::vector<Shelf> shelves;  // from the top down
    int top = 0;                 // the first row below the shelves
    int pictures = 0;
};

bool GlTexturePages::Layout::operator==(const Layout& other) const {
    return internalFormat == other.internalFormat && format == other.format &&
           std::equal(std::begin(swizzle), std::end(swizzle), std::begin(other.swizzle));
}

namespace {

// A shelf takes pictures as high as it is, or up to a third lower.
bool shelfSuits(const Shelf& shelf, int height) { return height <= shelf.height && 2 * shelf.height <= 3 * height; }

// The left edge of a span of `width` texels on the shelf (the first gap that is wide enough, else
// the free room at its end), taken; -1 when the shelf has no such span.
int takeSpan(Shelf& shelf, int width, int pageSide) {
    for (auto gap = shelf.gaps.begin(); gap != shelf.gaps.end(); ++gap) {
        if (gap->width < width) continue;
        const int x = gap->x;
        gap->x += width;
        gap->width -= width;
        if (gap->width == 0) shelf.gaps.erase(gap);
        return x;
    }
    if (shelf.end + width > pageSide) return -1;
    const int x = shelf.end;
    shelf.end += width;
    return x;
}

// Gives a span back to the shelf, joining it to the gaps beside it and to the free room at the end.
void giveSpan(Shelf& shelf, int x, int width) {
    auto next = std::lower_bound(shelf.gaps.begin(), shelf.gaps.end(), x,
                                 [](const Gap& gap, int left) { return gap.x < left; });
    next = shelf.gaps.insert(next, Gap{x, width});
    if (next + 1 != shelf.gaps.end() && next->x + next->width == (next + 1)->x) {
        next->width += (next + 1)->width;
        shelf.gaps.erase(next + 1);
    }
    if (next != shelf.gaps.begin() && (next - 1)->x + (next - 1)->width == next->x) {
        (next - 1)->width += next->width;
        next = shelf.gaps.erase(next) - 1;
    }
    if (next->x + next->width == shelf.end) {
        shelf.end = next->x;
        shelf.gaps.erase(next);
    }
}

}  // namespace

GlTexturePages::GlTexturePages() = default;
GlTexturePages::~GlTexturePages() = default;

unsigned int GlTexturePages::nameOf(const Page* page) { return page ? page->name : 0; }

unsigned int GlTexturePages::makeTexture(const Layout& layout, int w, int h, unsigned int pixelFormat,
                                         const void* pixels, unsigned int& name) {
    while (gl::GetError() != GL_NO_ERROR) {
    }
    gl::GenTextures(1, &name);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, name);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl::TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, layout.swizzle);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl::PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl::PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GLint(layout.internalFormat), w, h, 0, pixelFormat ? pixelFormat : layout.format,
                   GL_UNSIGNED_BYTE, pixelFormat ? pixels : nullptr);
    const GLenum error = gl::GetError();
    gl::ActiveTexture(GL_TEXTURE0);
    if (error != GL_NO_ERROR) {
        gl::DeleteTextures(1, &name);
        name = 0;
    }
    return error;
}

int GlTexturePages::placeCount() const {
    int count = 0;
    for (const auto& page : pages) count += page->pictures;
    return count;
}

bool GlTexturePages::place(const Layout& layout, int width, int height, Place& out) {
    if (!fits(width, height)) return false;
    const int w = width + 2 * border, h = height + 2 * border;
    auto placeOn = [&](Page& page) {
        for (Shelf& shelf : page.shelves) {
            if (!shelfSuits(shelf, h)) continue;
            const int x = takeSpan(shelf, w, pageSide);
            if (x < 0) continue;
            ++shelf.pictures;
            ++page.pictures;
            out = {&page, x + border, shelf.y + border};
            return true;
        }
        if (page.top + h > pageSide) return false;
        Shelf shelf;
        shelf.y = page.top;
        shelf.height = h;
        shelf.end = w;
        shelf.pictures = 1;
        page.shelves.push_back(shelf);
        page.top += h;
        ++page.pictures;
        out = {&page, border, shelf.y + border};
        return true;
    };
    for (const auto& page : pages)
        if (page->layout == layout && placeOn(*page)) return true;

    GLuint name = 0;
    if (makeTexture(layout, pageSide, pageSide, 0, nullptr, name) != GL_NO_ERROR) return false;
    auto page = std::make_unique<Page>();
    page->name = name;
    page->layout = layout;
    pages.push_back(std::move(page));
    return placeOn(*pages.back());
}

unsigned int GlTexturePages::release(const Place& place, int width) {
    Page* page = place.page;
    if (!page) return 0;
    const int y = place.y - border;
    auto shelf = std::find_if(page->shelves.begin(), page->shelves.end(), [y](const Shelf& s) { return s.y == y; });
    if (shelf == page->shelves.end()) return 0;
    giveSpan(*shelf, place.x - border, width + 2 * border);
    --shelf->pictures;
    --page->pictures;
    // Empty shelves at the bottom give their rows back to the page.
    while (!page->shelves.empty() && page->shelves.back().pictures == 0) {
        page->top = page->shelves.back().y;
        page->shelves.pop_back();
    }
    if (page->pictures > 0) return 0;
    const unsigned int name = page->name;
    gl::DeleteTextures(1, &page->name);
    pages.erase(std::find_if(pages.begin(), pages.end(), [page](const auto& p) { return p.get() == page; }));
    return name;
}

void GlTexturePages::clear() {
    for (const auto& page : pages) gl::DeleteTextures(1, &page->name);
    pages.clear();
}

}  // namespace tarvo
