#include <vorn/core/Achievements.h>

#include <vorn/core/Config.h>
#include <vorn/core/CoreState.h>
#include <vorn/core/Engine.h>
#include <vorn/core/LuaHook.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Profile.h>
#include <vorn/core/ScriptHost.h>

#include <nims/nims.h>

#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/stream.h>

#include <memory>

namespace vorn {

namespace {

const char* const kLogTag = "vorn";
const char* const kAchievementsFile = "cfg/achievements.cfg";
const char* const kOfflineServiceName = "OfflineAchievementsService";

void uiLog(const ystr& message)
{
    if (scriptHost())
        scriptHost()->log(message);
    else
        yktypes::Log::write("ui", message, 4);
}

bool isOffline(nims::AchievementsService* service)
{
    return dynamic_cast<nims::OfflineAchievementsService*>(service) != nullptr;
}

void giveNewDelegate(nims::AchievementsService* service)
{
    std::unique_ptr<AchievementsDelegate> next(new AchievementsDelegate());
    service->delegate = next.get();
    coreState().achievementsDelegate = std::move(next);
}

// Logs the new service, hands it its storage file (the offline kind reads it at once) and a delegate.
void finishSetUp(nims::AchievementsService* service, const ystr& storageFile)
{
    yktypes::Log::write(kLogTag, "Instantiated: " + service->getName(), 4);
    service->setStorageFilename(storageFile);
    giveNewDelegate(service);
}

// The name the service keeps the achievement under.
ystr serviceName(const ystr& id)
{
    return getCfgValue("achievement_prefix") + currentProfile()->getFullAchievementName(id);
}

} // namespace

// ---- the delegate ----

AchievementsDelegate::AchievementsDelegate()
{
    const yarray<ystr> ids = readAchievementIds();
    if (ids.empty())
        return;
    nims::AchievementsService* service = nims::getAchievementsService();
    service->addAchievementNames(ids);
    if (service->getName() == "TqfAchievementsService") {
        ymap<ystr, ystr> fullNames;
        for (const ystr& id : ids)
            fullNames[id] = currentProfile()->getFullAchievementName(id);
        service->fullNames = fullNames;
    }
}

void AchievementsDelegate::onAuthenticated(int code, const ystr& text)
{
    if (code != 0) {
        uiLog(text);
        return;
    }
    uiLog("User authenticated to achievement service.");
    nims::getAchievementsService()->loadAchievements();
}

void AchievementsDelegate::onAchievementsLoaded(int code, const ystr& text)
{
    uiLog(code != 0 ? text : ystr("Achievements loaded"));
}

void AchievementsDelegate::onAchievementSubmitted(int code, const ystr& text, nims::Achievement* achievement)
{
    if (code != 0)
        uiLog(text);
    else if (achievement)
        yktypes::Log::write("achievements",
                            ystr::format("Achievement '%s' successfully submited.", achievement->getName().c_str()), 4);
    delete achievement;
}

void AchievementsDelegate::onAchievementsReset(int code, const ystr& text)
{
    if (code != 0) {
        uiLog(text);
        return;
    }
    nims::getAchievementsService()->loadAchievements();
}

// ---- set-up ----

yarray<ystr> readAchievementIds()
{
    yarray<ystr> ids;
    if (!yktypes::Resource::exists(kAchievementsFile)) {
        // A game without achievements has no such file: that is no fault to warn of.
        yktypes::Log::writef(kLogTag, "Could not find achievements file '%s'!", kAchievementsFile);
        return ids;
    }
    // Carriage returns are gone after readText.
    for (const ystr& line : withoutByteOrderMark(yktypes::Resource::readText(kAchievementsFile)).split("\n"))
        if (!line.empty())
            ids.push_back(line);
    if (ids.empty())
        yktypes::Log::warnf(kLogTag, "No achievements defined in file '%s'!", kAchievementsFile);
    return ids;
}

void setUpAchievementsService(const ystr& folder, bool placeholder)
{
    const ystr userFolder = getUserFolder();
    nims::AchievementsService* previous = nims::hasAchievementsService() ? nims::getAchievementsService() : nullptr;
    if (!placeholder && previous && !isOffline(previous))
        return; // another kind stays in use as it is

    // The service in use and its delegate stay until the new one is set up: a set-up that fails (its
    // progress file cannot be read) puts them back, and the new one goes without writing anything.
    std::unique_ptr<AchievementsDelegate> previousDelegate = std::move(coreState().achievementsDelegate);
    nims::AchievementsService* service = nullptr;
    try {
        if (placeholder) {
            service = nims::instantiateOfflineAchievementsService();
            service->setStorageFilename(userFolder + "dummy_profile_achievements.bin");
            giveNewDelegate(service);
        } else {
            service = nims::instantiateBestAchievementsService(ymap<ystr, ystr>());
            const ystr profileFile = userFolder + folder + "/achievements.bin";
            // Services that are not offline keep one file for every profile.
            finishSetUp(service, previous || isOffline(service) ? profileFile : userFolder + "achievements.bin");
            if (previous && !service->isAuthenticated())
                service->authenticateDefault();
        }
    } catch (...) {
        nims::setAchievementsService(previous);
        if (service) {
            // Without a file name it writes nothing as it goes.
            service->delegate = nullptr;
            service->setStorageFilename("");
            delete service;
        }
        coreState().achievementsDelegate = std::move(previousDelegate);
        throw;
    }
    if (previous) {
        // The old service goes as the library lets it go: it writes its file.
        nims::setAchievementsService(previous);
        nims::destroy();
        nims::setAchievementsService(service);
    }
}

// ---- the operations ----

ystr Profile::getFullAchievementName(const ystr& id)
{
    auto cached = fullNameCache.find(id);
    if (cached != fullNameCache.end())
        return cached->second;
    if (!nims::hasAchievementsService() || nims::getAchievementsService()->getName() == kOfflineServiceName) {
        fullNameCache[id] = id;
        return id;
    }
    // The game's hook may not change or remove this profile under the question.
    const ProfileBusy busy("asked for an achievement's name");
    try {
        yarray<ystr> results;
        if (!LuaInterface::callHookWithResults("ui.getFullAchievementName", results, id) || results.size() != 1)
            return id;
        fullNameCache[id] = results[0];
        return results[0];
    } catch (const yktypes::exception& e) {
        yktypes::Log::error(kLogTag, "Failed getting full achievement name via ui.getFullAchievementName(). error text: " +
                                         e.getMessage());
        return id;
    }
}

int Profile::getNumUnlockedAchievements()
{
    return nims::getAchievementsService()->getCompletedCount();
}

bool isAchievementUnlocked(const ystr& id)
{
    nims::AchievementsService* service = nims::getAchievementsService();
    std::unique_ptr<nims::Achievement> record(service->createAchievement(serviceName(id), 0.0f));
    service->loadAchievementProgress(record.get());
    return record->isComplete();
}

bool unlockAchievement(const ystr& id)
{
    const ystr full = currentProfile()->getFullAchievementName(id);
    uiLog("Unlocking achievement: " + full);
    if (isAchievementUnlocked(id)) {
        uiLog("achievement already unlocked, aborting.");
        return false;
    }
    nims::AchievementsService* service = nims::getAchievementsService();
    uiLog("Submitting achievement to achievement service: " + service->getName());
    nims::Achievement* record = service->createAchievement(serviceName(id), 0.0f);
    record->setProgress(100.0f);
    // The service owns the record from here: it deletes it, or hands it back to the delegate.
    service->submitAchievement(record);
    uiLog("Achievement unlocked: " + full);
    if (scriptHost())
        scriptHost()->onAchievementUnlocked(id);
    return true;
}

void clearAchievements()
{
    yktypes::Log::write(kLogTag, "Clearing achievements", 4);
    nims::getAchievementsService()->resetAchievements();
}

void authenticateToAchievementService()
{
    nims::AchievementsService* service = nims::getAchievementsService();
    if (service->isAuthenticated()) {
        yktypes::Log::write(kLogTag, "Skipped authenticating to " + service->getName() + ", already authenticated.", 4);
        return;
    }
    yktypes::Log::write(kLogTag, "Authenticating to " + service->getName(), 4);
    service->authenticateDefault();
}

} // namespace vorn
