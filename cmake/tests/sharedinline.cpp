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

} // namespace sharedinline
