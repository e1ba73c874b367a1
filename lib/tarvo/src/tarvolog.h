// The log tag under which every message of the tarvo library is written.
#pragma once

namespace tarvo {
constexpr const char* kLogTag = "tarvo";
}
