#pragma once
// An image of one solid colour, named by its colour text ("0xRRGGBB" or "0xRRGGBBAA"). Chapters make
// one on demand for every image name beginning with "0x".

#include <tarvo/color.h>
#include <tarvoui/image.h>
#include <yktypes/containers.h>

namespace vorn {

class ColorImage : public tarvoui::Image {
public:
    // The colour comes from the name; a name that is no colour text throws yktypes::exception.
    explicit ColorImage(const ystr& name);
    ~ColorImage() override;

    void draw(yarray<tarvo::TexturedVertex> vertices, tarvo::Color color) override;
    void draw(vtypes::Rectangle rect, tarvo::Color color) override;

    const tarvo::Color& getFillColor() const { return fillColor; }

    // Seconds since the image was last drawn.
    float idleTime = 0.0f;

private:
    tarvo::Color fillColor;
};

// Every live colour image, in creation order.
extern yarray<ColorImage*> colorImageList;

}  // namespace vorn
