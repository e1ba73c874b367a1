/*
 * Logs the start and the end of the library's use; destroy also releases the achievements service,
 * after its log line.
 */
#include "nims/nims.h"

#include "nims/achievements.h"

#include "currentservice.h"

#include <yktypes/log.h>

namespace nims {

const ystr logTag = "nims";

void init()
{
    yktypes::Log::write(logTag, "Initializing NIMS.", yktypes::Log::INFO);
}

void destroy()
{
    yktypes::Log::write(logTag, "Destroying NIMS.", yktypes::Log::INFO);
    releaseAchievementsService();
}

} // namespace nims
