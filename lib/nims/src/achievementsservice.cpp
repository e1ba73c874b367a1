/*
 * Holds the pointer to the process's current achievements service and the default behaviour that
 * services inherit. The defaults keep no progress: they report code 0 to the delegate if there is
 * one, and submit and reset also log a warning. Creating or setting a service overwrites the
 * pointer without deleting the old object, so releaseAchievementsService has to come first. Asking
 * for the service when there is none creates an offline one.
 */
#include "nims/achievements.h"

#include "nims/nims.h"

#include "currentservice.h"

#include <yktypes/log.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace nims {

namespace {

const ystr noError = "No error";

AchievementsService* currentService = nullptr;

} // namespace

Achievement::Achievement(const ystr& name, float progress) : name(name), progress(progress) {}
Achievement::~Achievement() = default;
ystr Achievement::getName() const { return name; }
float Achievement::getProgress() const { return progress; }
void Achievement::setProgress(float value) { progress = value; }
// The tolerance works both ways, so a progress of 100.5 does not count as complete.
bool Achievement::isComplete() const { return std::fabs(progress - 100.0f) < 0.0001f; }

AchievementsServiceDelegate::~AchievementsServiceDelegate() = default;
void AchievementsServiceDelegate::onAuthenticated(int, const ystr&) {}
void AchievementsServiceDelegate::onAchievementsLoaded(int, const ystr&) {}
void AchievementsServiceDelegate::onAchievementSubmitted(int, const ystr&, Achievement*) {}
void AchievementsServiceDelegate::onAchievementsReset(int, const ystr&) {}

AchievementsService::AchievementsService() = default;
AchievementsService::~AchievementsService() = default;

int AchievementsService::getCompletedCount() { return 0; }

// The delegate is called before this returns, so it must be set beforehand or the notice is lost.
void AchievementsService::authenticate(const ymap<ystr, ystr>&)
{
    if (delegate)
        delegate->onAuthenticated(0, noError);
}

bool AchievementsService::isAuthenticated() { return true; }

void AchievementsService::setStorageFilename(const ystr& filename) { storageFilename = filename; }

void AchievementsService::loadAchievements()
{
    if (delegate)
        delegate->onAchievementsLoaded(0, noError);
}

bool AchievementsService::isLoaded() { return true; }

Achievement* AchievementsService::createAchievement(const ystr& name, float progress)
{
    return new Achievement(name, progress);
}

// The achievement is neither stored nor deleted here, unlike in the offline service, which deletes
// it.
void AchievementsService::submitAchievement(Achievement* achievement)
{
    yktypes::Log::warn(logTag, "Achievement not submitted!");
    if (delegate)
        delegate->onAchievementSubmitted(0, noError, achievement);
}

void AchievementsService::resetAchievements()
{
    yktypes::Log::warn(logTag, "Achievements not actually reset!");
    if (delegate)
        delegate->onAchievementsReset(0, noError);
}

bool AchievementsService::loadAchievementProgress(Achievement*) { return false; }

void AchievementsService::addAchievementNames(const yarray<ystr>& names)
{
    std::set<ystr> seen;
    yarray<ystr> merged;
    // Existing names go first and so keep their places: a, b joined with b, c, a gives a, b, c.
    // The result is built apart because the argument may be this object's own list, which must not
    // change during the loop.
    const yarray<ystr>* lists[] = {&achievementNames, &names};
    for (const yarray<ystr>* list : lists)
        for (const ystr& name : *list)
            if (seen.insert(name).second)
                merged.push_back(name);
    achievementNames = std::move(merged);
}

void AchievementsService::authenticateDefault() { authenticate(ymap<ystr, ystr>()); }

AchievementsService* instantiateBestAchievementsService(const ymap<ystr, ystr>& parameters)
{
    (void)parameters.find("force_offline"); // the offline service is the only one
    // The pointer changes only after construction succeeds, so an exception leaves the previous
    // service current.
    currentService = new OfflineAchievementsService();
    return currentService;
}

AchievementsService* instantiateOfflineAchievementsService()
{
    return instantiateBestAchievementsService(ymap<ystr, ystr>());
}

AchievementsService* getAchievementsService()
{
    if (!currentService) {
        yktypes::Log::warn(logTag, "'getAchievementsService()' called before initialization, calling "
                                   "instantiateBestAchievementsService() with no arguments.");
        return instantiateBestAchievementsService(ymap<ystr, ystr>());
    }
    return currentService;
}

bool hasAchievementsService()
{
    return currentService != nullptr;
}

void setAchievementsService(AchievementsService* service)
{
    currentService = service;
}

void releaseAchievementsService()
{
    // The virtual destructor runs here, which makes an offline service write its file. Clearing
    // the pointer afterwards makes a second call harmless, as deleting null does nothing.
    delete currentService;
    currentService = nullptr;
}

} // namespace nims
