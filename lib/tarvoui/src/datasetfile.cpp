#include "tarvoui/dataset.h"

namespace tarvoui {

void Dataset::readFile(const ystr&) {}

}  // namespace tarvoui
