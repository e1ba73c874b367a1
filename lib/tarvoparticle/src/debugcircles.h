#pragma once
// Shared drawing data of the force field's debug view: three unit circles of 91 points (in the XY,
// YZ and XZ planes), filled by init, and the vertex arrays the draw fills.

#include <tarvo/rendersystem.h>
#include <vtypes/vector3.h>

namespace tarvoparticle::debugcircles {

constexpr int kPoints = 91;

extern vtypes::Vector3 xy[kPoints];
extern vtypes::Vector3 yz[kPoints];
extern vtypes::Vector3 xz[kPoints];
extern tarvo::ColoredVertex xyVertices[kPoints];
extern tarvo::ColoredVertex yzVertices[kPoints];
extern tarvo::ColoredVertex xzVertices[kPoints];
extern tarvo::ColoredVertex lineVertices[2];

void fill();

}  // namespace tarvoparticle::debugcircles
