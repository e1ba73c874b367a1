/*
 * Stores the status runStandardMain returns, zero until an application sets one.
 */
#include <tarvo/tarvo.h>

#include "exitstatus.h"

namespace tarvo {

int detail::exitStatus = 0;

void setExitStatus(int status) {
    detail::exitStatus = status;
}

}  // namespace tarvo
