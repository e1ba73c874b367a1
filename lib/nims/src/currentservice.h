#pragma once

namespace nims {

// Deletes the current achievements service, if any; nims::destroy calls it.
void releaseAchievementsService();

} // namespace nims
