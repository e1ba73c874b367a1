/*
 * Wraps the header's inline reads in calls compiled apart from the test.
 */
#include "sharedinline.h"

namespace sharedinline {

int libraryIntAt(const unsigned char* bytes, int offset)
{
    return intAt(bytes, offset);
}

int libraryValueOf(const Cell* cell)
{
    return valueOf(cell);
}

int libraryWholePart(float value)
{
    // The cast truncates toward zero: -2.5f gives -2.
    return static_cast<int>(value);
}

} // namespace sharedinline
