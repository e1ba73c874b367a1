/*
 * Computes the points of three unit circles and paints the vertices white; vertex positions are
 * not set here, so fill has to run before the circle points are used.
 */
#include "debugcircles.h"

#include <cmath>

namespace tarvoparticle::debugcircles {

vtypes::Vector3 xy[kPoints];
vtypes::Vector3 yz[kPoints];
vtypes::Vector3 xz[kPoints];
tarvo::ColoredVertex xyVertices[kPoints];
tarvo::ColoredVertex yzVertices[kPoints];
tarvo::ColoredVertex xzVertices[kPoints];
tarvo::ColoredVertex lineVertices[2];

void fill() {
    // The step is the float nearest 6.28 / 90, so the last point lies at 6.28 radians, just short of a turn.
    const float step = static_cast<float>(6.28 / 90.0);
    for (int i = 0; i < kPoints; ++i) {
        const float angle = static_cast<float>(i) * step;
        const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
        const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
        xy[i] = vtypes::Vector3(s, c, 0.0f);
        yz[i] = vtypes::Vector3(0.0f, c, s);
        xz[i] = vtypes::Vector3(c, 0.0f, s);
    }
    // All four bytes are equal, so this is opaque white whatever order the colour channels have.
    const std::uint32_t white = 0xFFFFFFFFu;
    for (int i = 0; i < kPoints; ++i)
        xyVertices[i].color = yzVertices[i].color = xzVertices[i].color = white;
    lineVertices[0].color = lineVertices[1].color = white;
}

}  // namespace tarvoparticle::debugcircles
