#pragma once
// Player profiles. A profile is one player's saved game: a folder of its own in the per-user data
// folder holding "vars.diff" (the state variables away from their defaults), "vars.diff.backup" (the
// "vars.diff" before the last write) and "achievements.bin". The profile keeps a snapshot of the
// variables, taken whenever the game allows it, and saving writes the snapshot, never the live
// variables. Until the player picks a profile, a placeholder that never writes anything is current.
//
// Profile folder names are one plain component of ASCII letters and digits, as createProfile makes
// them; every operation taking a folder name refuses anything else before touching a file, and every
// file it reads, writes or removes must lie inside the user folder.

#include <vorn/core/Vars.h>

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <cstdint>

namespace vorn {

// The states a sync may pass over (Profile::syncIfAllowed): the dialog, or the pause, that the statement
// asking for the sync began itself (askProfileSync, vorn/core/Session.h).
enum SyncPass : unsigned { SyncPassNone = 0, SyncPassDialog = 1, SyncPassPause = 2 };

class Profile {
public:
    // An empty snapshot, not dirty; the folder is relative to the user folder.
    explicit Profile(const ystr& folder);
    // Writes the snapshot first when it holds unwritten changes.
    virtual ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Syncs when allowed, then writes the snapshot when dirty: the old "vars.diff" (when its CRC is
    // right) becomes the backup, and the new one replaces it atomically. False when nothing was
    // written. A failed write throws with the profile still dirty.
    virtual bool saveToFile();
    // Loads the profile's diff into the game's variables, falling back to the backup; syncs and sets
    // up the profile's achievements service. A set-up that fails throws with the variables loaded:
    // changeProfile puts them back.
    virtual void loadFromFile();
    // Copies the game's variables into the snapshot.
    virtual void sync();
    // Copies one variable into the snapshot; true when its value changed.
    virtual bool syncVar(const ystr& name);
    // Sets the game's variables back to the snapshot.
    virtual void revertToLastSync();
    // The display name stored in the snapshot's "profile_name", "<no-name>" when empty.
    virtual ystr getName();
    // The folder's last component.
    virtual ystr getDirName();
    // Complete achievements at the current service.
    virtual int getNumUnlockedAchievements();

    // sync, unless the scene is locked, a dialog runs, a scene transition is pending, the game is
    // paused, or the game's ui.canSaveGame answers anything but exactly one "1". A dialog or a pause
    // named in `passing` (SyncPass) does not hold it back.
    void syncIfAllowed(unsigned passing = SyncPassNone);
    // Why the last syncIfAllowed copied nothing, as a sentence's end ("the game is paused"); empty
    // when it synced.
    const ystr& getSyncRefusal() const { return syncRefusal; }
    // Whether a sync would change the snapshot: a game variable's value differs from its copy.
    bool hasUnsyncedChanges();
    // The name the achievements service knows the id by, remembered per profile.
    ystr getFullAchievementName(const ystr& id);

    const ystr& getFolder() const { return folder; }
    bool isDirty() const { return dirty; }
    std::uint32_t getLastSyncTicks() const { return lastSyncTicks; }
    VariableDictionary& getSnapshot() { return snapshot; }

protected:
    friend void discardCurrentProfile();

    VariableDictionary snapshot;
    ystr folder;
    bool dirty = false;
    std::uint32_t lastSyncTicks = 0;
    ymap<ystr, ystr> fullNameCache;
    ystr syncRefusal;
};

// The profile of a game that has not loaded one: it syncs like any profile but never writes, and its
// achievements live in "dummy_profile_achievements.bin" in the user folder.
class DummyProfile : public Profile {
public:
    DummyProfile();
    ~DummyProfile() override;
    bool saveToFile() override;
    void loadFromFile() override;
    ystr getName() override;
    ystr getDirName() override;
};

// The current profile; never null between start-up and teardown.
Profile*& currentProfile();

// Held while an operation of the current profile runs the game's script: a save or a sync asks the
// game's ui.canSaveGame, a service's achievement name its ui.getFullAchievementName, a change's load
// runs the variables' listeners. A profile changed, removed, created or reset from there would pull the
// profile away under the operation: while one is held, those are refused with an error that says what
// the profile is doing ("being saved").
class ProfileBusy {
public:
    explicit ProfileBusy(const char* doing = "being saved");
    ~ProfileBusy();
    ProfileBusy(const ProfileBusy&) = delete;
    ProfileBusy& operator=(const ProfileBusy&) = delete;

private:
    const char* outer;
};

// ---- the profile folders ----
// Changing, removing, creating and resetting a profile throw while a ProfileBusy is held.

// Makes a new profile folder for the display name, holding a diff of every variable at its default
// with the name and folder; returns the folder name. The current profile does not change.
ystr createProfile(const ystr& displayName);
// Saves the current profile, loads the one in the folder and makes it current. A load that fails,
// also after it applied the incoming variables (its achievements could not be set up), changes
// nothing and throws: the game's variables are put back and the achievements service in use stays, so
// the old profile goes on with its own. Until the new one is current, the old one is held busy ("being
// changed") and refuses to sync, save, revert or take a diff: the game's variables hold the new one's
// values.
bool changeProfile(const ystr& folder);
// Deletes a profile folder; removing the current one makes a placeholder current, its variables not
// loaded, its achievements set up as at start-up.
void removeProfile(const ystr& folder);
// Every listable profile: folder name to display name.
ymap<ystr, ystr> getProfiles();
// The display name of a folder's profile; "" when it holds no valid profile of that folder,
// "<folder>" when there is no such folder.
ystr readProfileName(const ystr& folder);
// Every variable back to its default, the profile's name and folder and the scene names kept.
void resetProfile();
// Loads a diff over the current state (a resource when the path begins with "data/"), keeping the
// profile's name and folder.
void loadProfileDiff(const ystr& path);
// Deletes the current profile without writing it (engine teardown).
void discardCurrentProfile();

// ---- names ----

// Two lower-case hexadecimal digits per byte.
ystr hexEncode(const ystr& text);
// The reverse; pairs of value 0 and anything that is not a pair of digits add nothing; "<no-name>"
// when nothing is left.
ystr decodeProfileName(const ystr& text);
// A profile folder name: one or more ASCII letters and digits.
bool isProfileFolderName(const ystr& folder);

// ---- the tick clock ----

// Milliseconds of a monotonic clock.
std::uint32_t getTickCount();
// Replaces the clock (tests); null restores the system's.
void setTickClock(std::uint32_t (*clock)());

} // namespace vorn
