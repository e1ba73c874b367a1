/*
 * Stores the cursor name and reports success without opening anything.
 */
#include "tarvo/cursor.h"

namespace tarvo {

bool Cursor::load(const ystr& name) {
    filename = name;
    return true;
}

}  // namespace tarvo
