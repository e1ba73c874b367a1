// The script namespace profile: the player's profiles and achievements.

#include <vorn/core/Achievements.h>
#include <vorn/core/Config.h>
#include <vorn/core/Profile.h>
#include <vorn/lua/LuaInterface.h>

#include <nims/achievements.h>

namespace vorn {

namespace {
namespace luaprofile {

using namespace LuaInterface;

// The current profile; there is one from start-up to teardown.
Profile& current(lua_State* L)
{
    if (!currentProfile())
        raiseError(L, "No profile is current before start-up");
    return *currentProfile();
}

// profile.create(name): the new profile's folder; the current profile stays.
int create(lua_State* L)
{
    return pushString(L, createProfile(toText(L, 1)));
}

// profile.change(folder): true; a profile that does not load keeps the current one and raises. Refused
// until the interface's dataset is loaded, as profile.load is: the saved items are checked against it.
int change(lua_State* L)
{
    if (!globalVariables().locked)
        raiseError(L, "Unable to change profile before ui.setup() finishes.");
    current(L);
    lua_pushboolean(L, changeProfile(toText(L, 1)));
    return 1;
}

// profile.load(): the configured profile, else the first one that loads, which becomes the configured
// one in memory; false when none loads.
int load(lua_State* L)
{
    if (!globalVariables().locked)
        raiseError(L, "Unable to load profile before ui.setup() finishes.");
    current(L);
    const ystr configured = getCfgValue("profile");
    try {
        lua_pushboolean(L, changeProfile(configured));
        return 1;
    } catch (const yktypes::exception&) {
    }
    for (const auto& entry : getProfiles()) {
        if (entry.first == configured)
            continue;
        try {
            changeProfile(entry.first);
        } catch (const yktypes::exception&) {
            continue;
        }
        cfgMap()["profile"] = entry.first;
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    return 1;
}

// profile.remove(folder)
int remove(lua_State* L)
{
    current(L);
    removeProfile(toText(L, 1));
    return 0;
}

// profile.list(): folder name to display name.
int list(lua_State* L)
{
    const ymap<ystr, ystr> profiles = getProfiles();
    lua_createtable(L, 0, int(profiles.size()));
    for (const auto& entry : profiles) {
        pushString(L, entry.first);
        pushString(L, entry.second);
        lua_rawset(L, -3);
    }
    return 1;
}

// profile.save(): saves when anything changed since the last save, and logs which it was. When the
// save could not copy changed variables first (the game paused by a message box, say), the log says
// why, so that a save from a box's button that keeps nothing new does not read as "no change".
int save(lua_State* L)
{
    Profile& profile = current(L);
    const bool saved = profile.saveToFile();
    const ystr name = profile.getName();
    const double seconds = double(getTickCount() - profile.getLastSyncTicks()) / 1000.0;
    const ystr refusal = profile.hasUnsyncedChanges() ? profile.getSyncRefusal() : ystr();
    const ystr because = "because " + refusal + " (profile.sync() copies them)";
    if (dynamic_cast<DummyProfile*>(&profile)) {
        logScripting("Profile '" + name + "' wasn't saved: no profile is loaded, and the placeholder saves nothing.");
    } else if (saved && refusal.empty()) {
        logScripting("Profile '" + name + "' saved successfully.");
    } else if (saved) {
        logScripting(ystr::format("Profile '%s' saved successfully, but the variables that changed since its last "
                                  "sync %.1f seconds ago were not copied into it, %s.",
                                  name.c_str(), seconds, because.c_str()));
    } else if (!refusal.empty()) {
        logScripting(ystr::format("Profile '%s' wasn't saved: the variables that changed were not copied into it, "
                                  "%s. Profile last synced %.1f seconds ago.",
                                  name.c_str(), because.c_str(), seconds));
    } else {
        logScripting(ystr::format("Profile '%s' wasn't saved, no change since last save detected. Profile last "
                                  "synced %.1f seconds ago.",
                                  name.c_str(), seconds));
    }
    return 0;
}

// profile.sync([name]): every variable, or only the named one (an unknown name warns).
int sync(lua_State* L)
{
    Profile& profile = current(L);
    if (lua_gettop(L) == 0) {
        profile.sync();
        return 0;
    }
    const ystr name = toString(L, 1);
    ystr message;
    try {
        profile.syncVar(name);
        return 0;
    } catch (const yktypes::exception& e) {
        message = e.getMessage();
    }
    warning(L, message);
    return 0;
}

// profile.loadDiff(path)
int loadDiff(lua_State* L)
{
    current(L);
    loadProfileDiff(toName(L, 1));
    return 0;
}

int reset(lua_State* L)
{
    current(L);
    resetProfile();
    return 0;
}

int getName(lua_State* L)
{
    return pushString(L, current(L).getName());
}

int getNumUnlockedAchievements(lua_State* L)
{
    lua_pushnumber(L, current(L).getNumUnlockedAchievements());
    return 1;
}

// profile.unlockAchievement(id): true when newly unlocked.
int unlock(lua_State* L)
{
    current(L);
    lua_pushboolean(L, unlockAchievement(toString(L, 1)));
    return 1;
}

int clear(lua_State*)
{
    clearAchievements();
    return 0;
}

int isUnlocked(lua_State* L)
{
    current(L);
    lua_pushboolean(L, isAchievementUnlocked(toString(L, 1)));
    return 1;
}

int authenticate(lua_State*)
{
    authenticateToAchievementService();
    return 0;
}

int isLoggedIn(lua_State* L)
{
    lua_pushboolean(L, nims::getAchievementsService()->isAuthenticated());
    return 1;
}

// There is no native achievements view.
int showNativeAchievementsUI(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

int getServiceName(lua_State* L)
{
    return pushString(L, nims::getAchievementsService()->getName());
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"profile.create", create, anyArguments("name"), "makes a new profile of that display name; its folder"},
    {"profile.change", change, arguments(1, "s", "folder"), "makes a profile the current one"},
    {"profile.load", load, noArguments(), "loads the configured profile, else the first that loads"},
    {"profile.remove", remove, anyArguments("folder"), "deletes a profile"},
    {"profile.list", list, noArguments(), "the profiles: folder to display name"},
    {"profile.save", save, noArguments(), "saves the current profile when it changed"},
    {"profile.sync", sync, anyArguments("[variable]"), "copies the variables, or the one named, into the profile"},
    {"profile.loadDiff", loadDiff, arguments(1, "s", "file"), "applies a saved difference to the profile"},
    {"profile.reset", reset, noArguments(), "resets the current profile"},
    {"profile.getName", getName, noArguments(), "the current profile's display name"},
    {"profile.getNumUnlockedAchievements", getNumUnlockedAchievements, noArguments(),
     "how many achievements are unlocked"},
    {"profile.unlockAchievement", unlock, arguments(1, "s", "achievement"),
     "unlocks an achievement; whether it was locked"},
    {"profile.clearAchievements", clear, noArguments(), "locks every achievement again"},
    {"profile.isAchievementUnlocked", isUnlocked, anyArguments("achievement"), "whether an achievement is unlocked"},
    {"profile.authenticateToAchievementService", authenticate, noArguments(), "signs in to the achievement service"},
    {"profile.isLoggedInToAchievementService", isLoggedIn, noArguments(),
     "whether the achievement service is signed in"},
    {"profile.showNativeAchievementsUI", showNativeAchievementsUI, noArguments(),
     "shows the platform's achievements view"},
    {"profile.getAchievementServiceName", getServiceName, noArguments(), "the achievement service's name"},
};

} // namespace luaprofile
} // namespace

void LuaInterface::registerProfileFunctions()
{
    registerFunctions(luaprofile::scriptFunctions);
}

} // namespace vorn
