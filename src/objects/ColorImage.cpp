/*
 * Draws plain colour where an image is expected: the image's name is parsed as its fill colour,
 * and both draw calls multiply that colour by the tint. Each image is in colorImageList from
 * construction to destruction, and drawing resets its idle time.
 */
#include <vorn/ColorImage.h>

#include <tarvo/rendersystem.h>
#include <tarvo/tarvo.h>

namespace vorn {

yarray<ColorImage*> colorImageList;

namespace {

tarvo::Color tinted(const tarvo::Color& a, const tarvo::Color& b)
{
    // Adding 127 rounds to the nearest value: 100 times 50 gives 5127 / 255 = 20, where plain
    // division gives 19. 255 leaves the other factor unchanged.
    auto mul = [](unsigned char x, unsigned char y) { return (unsigned char)((unsigned(x) * unsigned(y) + 127) / 255); };
    return tarvo::Color(mul(a.r, b.r), mul(a.g, b.g), mul(a.b, b.b), mul(a.a, b.a));
}

}  // namespace

ColorImage::ColorImage(const ystr& name) : tarvoui::Image(nullptr, name, vtypes::Rectangle(0, 0, 1, 1)),
    fillColor(name.c_str())
{
    colorImageList.push_back(this);
}

ColorImage::~ColorImage()
{
    colorImageList.remove(this);
}

void ColorImage::draw(yarray<tarvo::TexturedVertex> quad, tarvo::Color tint)
{
    idleTime = 0.0f;
    if (!tarvo::renderSystem || quad.size() < 4)
        return;
    tarvo::PlainVertex plain[4];
    for (int i = 0; i < 4; ++i)
        plain[i] = tarvo::PlainVertex{quad[i].x, quad[i].y, quad[i].z};
    tarvo::renderSystem->renderPlainTinted(tarvo::RenderOperation::TriangleStrip, plain, 4, tinted(fillColor, tint));
}

void ColorImage::draw(vtypes::Rectangle rect, tarvo::Color tint)
{
    idleTime = 0.0f;
    if (tarvo::renderSystem)
        tarvo::renderSystem->drawFilledRect(rect, tinted(fillColor, tint));
}

}  // namespace vorn
