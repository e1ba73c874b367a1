#include "qoz/qozlog.h"

namespace qoz {

const char* const logTag = "qoz";

} // namespace qoz
