#pragma once

// All geometry value types.
#include "vtypes/matrix.h"
#include "vtypes/rectangle.h"
#include "vtypes/spline.h"
#include "vtypes/vector2.h"
#include "vtypes/vector3.h"
