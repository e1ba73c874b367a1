// A mouse cursor loaded from a file; the window makes the platform's own kind (Window::newCursor).
#pragma once

#include "yktypes/ystr.h"

namespace tarvo {

class Cursor {
public:
    virtual ~Cursor() = default;

    // Loads the cursor from `filename`; this base form only remembers the name and succeeds.
    virtual bool load(const ystr& filename);

    const ystr& getFilename() const { return filename; }

protected:
    ystr filename;
};

}  // namespace tarvo
