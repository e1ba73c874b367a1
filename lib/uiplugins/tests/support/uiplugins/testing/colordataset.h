#pragma once
// A stand-in for what the engine's chapter will provide: a dataset that turns image names written as
// colour texts ("0xRRGGBBAA" or "0xRRGGBB") into solid colour images on first use. The list box names
// its stripe and highlight colours this way. The engine's chapter and its colour image replace these
// two classes; until then the list box tests and the UI gallery use them.

#include <tarvo/color.h>
#include <tarvo/rendersystem.h>
#include <tarvoui/dataset.h>
#include <tarvoui/image.h>
#include <vtypes/rectangle.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <vector>

namespace uiplugins::testing {

// An image without a texture: its name read as colour text is its colour. It fills the rectangle or the
// triangles it is given with that colour times the draw colour, in its blend mode.
class ColorImage : public tarvoui::Image {
public:
    // A name that is no colour text throws yktypes::exception.
    explicit ColorImage(const ystr& name) : Image(nullptr, name, vtypes::Rectangle()) {
        setColor(tarvo::Color(name.c_str()));
    }

    void draw(vtypes::Rectangle rect, tarvo::Color tint) override {
        fill(tint, [&](tarvo::RenderSystem* rs, const tarvo::Color& c) { rs->drawFilledRect(rect, c); });
    }
    void draw(yarray<tarvo::TexturedVertex> vertices, tarvo::Color tint) override {
        if (vertices.empty())
            return;
        std::vector<tarvo::PlainVertex> plain;
        plain.reserve(vertices.size());
        for (const tarvo::TexturedVertex& v : vertices)
            plain.push_back(tarvo::PlainVertex{v.x, v.y, v.z});
        fill(tint, [&](tarvo::RenderSystem* rs, const tarvo::Color& c) {
            rs->renderPlainTinted(tarvo::RenderOperation::TriangleList, plain.data(), static_cast<int>(plain.size()), c);
        });
    }

private:
    template <class Draw>
    void fill(const tarvo::Color& tint, Draw draw) {
        tarvo::RenderSystem* rs = tarvo::renderSystem;
        const tarvo::Color c = tint * color;
        if (!rs || c.a == 0)
            return;
        rs->setTextureBlendMode(blendMode);
        draw(rs, c);
        rs->setTextureBlendMode(tarvo::BlendMode::Default);
    }
};

// A dataset whose image lookup makes a ColorImage, registered under its name, the first time a name
// beginning with "0x" is asked for; every other name is looked up as usual.
class ColorDataset : public tarvoui::Dataset {
public:
    using Dataset::Dataset;

    // A loaded dataset frees its colour images when it unloads; one never loaded frees them here.
    ~ColorDataset() override {
        if (isLoaded())
            return;
        for (auto it = images.begin(); it != images.end();) {
            if (auto* made = dynamic_cast<ColorImage*>(it->second)) {
                it = images.erase(it);
                delete made;
            } else {
                ++it;
            }
        }
    }

    tarvoui::Image* getImage(const ystr& imageName) override {
        if (!hasImage(imageName) && imageName.startsWith("0x"))
            registerImage(new ColorImage(imageName));
        return Dataset::getImage(imageName);
    }
};

}  // namespace uiplugins::testing
