#pragma once
// The game's achievements at the achievements service: the ids declared in "cfg/achievements.cfg",
// one service with its own progress file per profile, the configuration key "achievement_prefix" in
// front of every name handed to the service, and what the service reports, logged and followed up.

#include <nims/achievements.h>

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace vorn {

// Reports of the current service. Made anew for every service the profiles set up; on construction
// it hands the service the game's ids.
class AchievementsDelegate : public nims::AchievementsServiceDelegate {
public:
    AchievementsDelegate();
    void onAuthenticated(int code, const ystr& text) override;
    void onAchievementsLoaded(int code, const ystr& text) override;
    // Deletes the record it is handed.
    void onAchievementSubmitted(int code, const ystr& text, nims::Achievement* achievement) override;
    void onAchievementsReset(int code, const ystr& text) override;
};

// The ids of "cfg/achievements.cfg" in file order, empty lines dropped; a missing or empty file gives
// none, with a warning.
yarray<ystr> readAchievementIds();
// Gives the profile in the folder its achievements service (the placeholder: an offline service on
// "dummy_profile_achievements.bin" in the user folder). The service in use goes only once the new one
// is set up: when that fails (its progress file cannot be read), it stays in use with its delegate,
// nothing is written, and the error is thrown.
void setUpAchievementsService(const ystr& folder, bool placeholder);

bool isAchievementUnlocked(const ystr& id);
// True when newly unlocked; the UI is told then.
bool unlockAchievement(const ystr& id);
void clearAchievements();
void authenticateToAchievementService();

} // namespace vorn
