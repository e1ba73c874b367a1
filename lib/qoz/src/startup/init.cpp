#include "qoz/qoz.h"

#include "openal/openaldevice.h"

#include <memory>

namespace qoz {

void init(int systemType, void* windowHandle, float updateTime, const ystr& deviceName)
{
    initWithDevice(systemType, windowHandle, updateTime, deviceName, []() -> std::unique_ptr<SoundDevice> {
        // The fixed clock's sounds play as far as its steps take them: no output plays them meanwhile.
        if (hasFixedClock())
            return std::make_unique<SoftwareMixer>();
        return createOpenALDevice();
    });
}

} // namespace qoz
