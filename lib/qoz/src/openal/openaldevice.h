#pragma once
// The OpenAL Soft sound device: opens the default output device. Null when no device could be opened.
// Declared without OpenAL types so the library start-up can choose it.

#include "qoz/sounddevice.h"

#include <memory>

namespace qoz {

std::unique_ptr<SoundDevice> createOpenALDevice();

} // namespace qoz
