#pragma once
// Text forms of the geometry values as datasets and scripts write them ("1.000000,2.000000"),
// and the generator of unique default names.

#include <vtypes/rectangle.h>
#include <vtypes/vector2.h>
#include <vtypes/vector3.h>
#include <yktypes/ystr.h>

namespace tarvo {

// The components printed with "%f" and joined by ",".
ystr vector2ToString(const vtypes::Vector2& value);
ystr vector3ToString(const vtypes::Vector3& value);
ystr rectangleToString(const vtypes::Rectangle& value);  // x, y, w, h

// Exactly 2, 3 or 4 comma-separated numbers with a decimal point whatever the process locale (blanks
// around each allowed; a part that is not a number reads as 0). Another count of parts throws yktypes::exception.
vtypes::Vector2 stringToVector2(const ystr& text);
vtypes::Vector3 stringToVector3(const ystr& text);
vtypes::Rectangle stringToRectangle(const ystr& text);

// The prefix followed by a counter kept per prefix for the whole program, starting at 1:
// "Object1", "Object2", ... Main thread only.
ystr generateName(const ystr& prefix);

}  // namespace tarvo
