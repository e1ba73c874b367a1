#include <vorn/core/ScriptHost.h>

ScriptHost* scriptHost = nullptr;
