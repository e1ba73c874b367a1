#include "qoz/qoz.h"

#include "openal/openaldevice.h"

namespace qoz {

void init(int systemType, void* windowHandle, float updateTime, const ystr& deviceName)
{
    initWithDevice(systemType, windowHandle, updateTime, deviceName, [] { return createOpenALDevice(); });
}

} // namespace qoz
