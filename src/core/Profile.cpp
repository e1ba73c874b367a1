#include <vorn/core/Profile.h>

#include <vorn/core/Achievements.h>
#include <vorn/core/CoreState.h>
#include <vorn/core/DialogManager.h>
#include <vorn/core/Engine.h>
#include <vorn/core/ErrorLine.h>
#include <vorn/core/Inventory.h>
#include <vorn/core/LuaHook.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>

#include <yktypes/atomicfile.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

#include <algorithm>
#include <chrono>
namespace vorn {
namespace {

const char* const kLogTag = "vorn";

std::uint32_t systemTicks()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void logProfile(const ystr& message)
{
    yktypes::Log::write(kLogTag, message, 4);
}

// Loads a saved diff into the game's variables. The saved items that a game update left undefined are
// dropped, and the others are loaded.
bool loadSavedDiff(const ystr& path, bool fromResource)
{
    return globalVariables().loadDiff(path, true, false, true, fromResource,
                                      [&path](const ystr& name, const ystr& value) {
                                          return name == "items" ? Inventory::keepValidItems(value, path) : value;
                                      });
}

// Byte-wise equality: ystr's own comparison stops at the first NUL.
bool sameText(const ystr& a, const ystr& b)
{
    return static_cast<const std::string&>(a) == static_cast<const std::string&>(b);
}

ystr valueOf(VariableDictionary& dictionary, const char* name)
{
    return dictionary.hasVariable(name) ? dictionary.getVariable(name).getValue() : ystr();
}

const char* const kBeingChanged = "being changed";

void refuse(const char* operation, const char* doing, int line)
{
    throw yktypes::exception(ystr("Unable to ") + operation + " profile while the current profile '" +
                                 (currentProfile() ? currentProfile()->getDirName() : ystr()) + "' is " + doing,
                             "Profile", line);
}

void refuseWhileBusy(const char* operation)
{
    if (coreState().profileBusy > 0)
        refuse(operation, coreState().profileBusyDoing, __LINE__);
}

// While a change loads the incoming profile, the game's variables take its values, and the outgoing one
// is still current: it copies none of them (a sync, a save), nor puts its own over them (a revert, a diff).
void refuseWhileChanging(const Profile* profile, const char* operation)
{
    if (coreState().profileChanging > 0 && profile == currentProfile())
        refuse(operation, kBeingChanged, __LINE__);
}

// A change under way: the current profile is held busy until the incoming one is current.
class ProfileChange {
public:
    ProfileChange() { ++coreState().profileChanging; }
    ~ProfileChange() { --coreState().profileChanging; }
    ProfileChange(const ProfileChange&) = delete;
    ProfileChange& operator=(const ProfileChange&) = delete;

private:
    const ProfileBusy busy{kBeingChanged};
};

// Sets the game's variables back to the values of the copy, silently (their listeners hear of it), and
// drops those the copy lacks (a diff adds the names it holds). Whatever the listeners do, the variables
// end as the copy holds them: a listener's error is logged and the value stored all the same, and a
// value a listener changed again is stored over that change.
void putVariablesBack(VariableDictionary& copy)
{
    VariableDictionary& live = globalVariables();
    for (auto& entry : live.variables) {
        if (!copy.hasVariable(entry.first))
            continue;
        const ystr& value = copy.getVariable(entry.first).getValue();
        if (!entry.second.differsFrom(value))
            continue;
        ystr failure;
        try {
            entry.second.set(value, true);
        } catch (const yktypes::exception& e) {
            failure = e.getMessage();
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "an unknown error";
        }
        if (!failure.empty())
            yktypes::Log::warn(kLogTag, "Variable '" + entry.first + "' is put back to '" + value +
                                            "' although a listener failed: " + failure);
    }
    for (auto entry = live.variables.begin(); entry != live.variables.end();) {
        if (!copy.hasVariable(entry->first)) {
            entry = live.variables.erase(entry);
            continue;
        }
        const ystr& value = copy.getVariable(entry->first).getValue();
        if (entry->second.differsFrom(value))
            entry->second.value = value;
        ++entry;
    }
}

void setSilently(VariableDictionary& dictionary, const char* name, const ystr& value)
{
    if (dictionary.hasVariable(name))
        dictionary.getVariable(name).set(value, true);
}

// Refuses, naming the operation, a path that does not lie inside the user folder once every link on
// the way is followed.
void requireInsideUserFolder(const char* operation, const ystr& path)
{
    const std::string base = yktypes::Dir::realPath(getUserFolder());
    const std::string resolved = yktypes::Dir::realPath(path);
    if (base.empty() || resolved.size() <= base.size() || resolved.compare(0, base.size(), base) != 0 ||
        resolved[base.size()] != '/')
        throw yktypes::exception(ystr("Unable to ") + operation + " profile: '" + path +
                                     "' does not lie inside the user folder",
                                 "Profile", __LINE__);
}

// Refuses a folder name that is not a profile folder name, before any file is touched. The name is
// shown escaped, whatever bytes it holds.
void requireFolderName(const char* operation, const ystr& folder)
{
    if (!isProfileFolderName(folder))
        throw yktypes::exception(ystr("Unable to ") + operation + " profile " + LuaInterface::stringLiteral(folder) +
                                     ": a profile folder name is one or more ASCII letters and digits",
                                 "Profile", __LINE__);
}

ystr profilePath(const ystr& folder)
{
    return getUserFolder() + folder;
}

bool isDirectory(const ystr& path)
{
    return yktypes::Dir::exists(path, true);
}

// The whole file, at most maxDiffFileSize bytes; false when it cannot be read or is larger.
bool readDiffBytes(const ystr& path, std::string& out)
{
    try {
        yktypes::File file(path, yktypes::FileBase::READ, yktypes::FileBase::REGULAR_FILE);
        return file.readToEnd(out, std::size_t(VariableDictionary::maxDiffFileSize));
    } catch (const yktypes::exception&) {
        return false;
    }
}

bool isAllDigits(const ystr& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isAsciiLetterOrDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A folder name made only of digits, the empty one included, gets a prefix.
ystr finalFolderName(const ystr& folder)
{
    return isAllDigits(folder) ? ystr("XYZ") + folder : folder;
}

} // namespace

ProfileBusy::ProfileBusy(const char* doing) : outer(coreState().profileBusyDoing)
{
    ++coreState().profileBusy;
    coreState().profileBusyDoing = doing;
}

ProfileBusy::~ProfileBusy()
{
    --coreState().profileBusy;
    coreState().profileBusyDoing = outer;
}

// ---- the tick clock ----

std::uint32_t getTickCount()
{
    const auto clock = coreState().tickClock;
    return clock ? clock() : systemTicks();
}

void setTickClock(std::uint32_t (*clock)())
{
    coreState().tickClock = clock;
}

// ---- names ----

ystr hexEncode(const ystr& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

ystr decodeProfileName(const ystr& text)
{
    const auto digitValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = digitValue(text[i]);
        const int low = digitValue(text[i + 1]);
        if (high < 0 || low < 0)
            continue;
        const int byte = high * 16 + low;
        if (byte != 0)
            out += char(byte);
    }
    return out.empty() ? ystr("<no-name>") : ystr(out);
}

bool isProfileFolderName(const ystr& folder)
{
    if (folder.empty())
        return false;
    return std::all_of(folder.begin(), folder.end(), [](char c) { return isAsciiLetterOrDigit((unsigned char)c); });
}

// ---- Profile ----

Profile::Profile(const ystr& folder) : folder(folder), lastSyncTicks(getTickCount()) {}

Profile::~Profile()
{
    if (!dirty)
        return;
    try {
        saveToFile();
    } catch (const yktypes::exception& e) {
        yktypes::Log::error(kLogTag, "Profile '" + folder + "' could not be saved: " + e.getMessage());
    }
}

void Profile::loadFromFile()
{
    const ystr folderPath = profilePath(folder);
    const ystr path = folderPath + "/vars.diff";
    requireInsideUserFolder("load", path);
    bool loaded = false;
    if (yktypes::File::exists(path)) {
        try {
            loaded = loadSavedDiff(path, false);
        } catch (const yktypes::exception& e) {
            yktypes::Log::warn(kLogTag, "Profile file '" + path + "' could not be read: " + e.getMessage());
        }
    }
    if (!loaded) {
        logProfile("WARNING: profile '" + path + "' is corrupt, attempting to load from backup");
        const ystr backup = folderPath + "/vars.diff.backup";
        if (!yktypes::File::exists(backup))
            throw yktypes::exception("ERROR: unable to load profile from backup file '" + folder +
                                         "', file not found!",
                                     "Profile", gameErrorLine(181));
        if (!loadSavedDiff(backup, false))
            throw yktypes::exception("ERROR: unable to load profile from backup file '" + folder +
                                         "', backup file is corrupt!",
                                     "Profile", gameErrorLine(186));
    }
    sync();
    dirty = false;
    logProfile("Instantiating achievement service");
    try {
        setUpAchievementsService(folder, false);
    } catch (const yktypes::exception& e) {
        throw yktypes::exception("Unable to change profile '" + folder + "', its achievements could not be set up: " +
                                     e.getMessage(),
                                 "Profile", __LINE__);
    }
}

bool Profile::saveToFile()
{
    refuseWhileChanging(this, "save");
    const ProfileBusy busy;
    syncIfAllowed();
    if (!dirty)
        return false;
    logProfile("Saving profile " + folder);
    const ystr text = snapshot.serializeDiff();
    const ystr folderPath = profilePath(folder);
    const ystr path = folderPath + "/vars.diff";
    const ystr backup = folderPath + "/vars.diff.backup";
    requireInsideUserFolder("save", path);
    if (yktypes::File::exists(path)) {
        logProfile("Backing up profile");
        // Only a diff that loads becomes the backup: a damaged one would replace the copy that still loads.
        std::string bytes;
        std::string checked;
        if (readDiffBytes(path, bytes)) {
            checked = bytes;
            checked.erase(std::remove(checked.begin(), checked.end(), '\r'), checked.end());
        }
        if (checked.empty() || !diffCrcMatches(checked, false)) {
            yktypes::Log::warn(kLogTag, "Profile file '" + path + "' fails its CRC; the backup is kept as it is");
        } else if (!VariableDictionary::diffLinesAccepted(checked, path)) {
            yktypes::Log::warn(kLogTag, "Profile file '" + path + "' does not load; the backup is kept as it is");
        } else {
            yktypes::replaceFile(backup, bytes.data(), bytes.size());
        }
    }
    yktypes::replaceFile(path, text.data(), text.size());
    logProfile("Profile saved!");
    dirty = false;
    return true;
}

void Profile::syncIfAllowed(unsigned passing)
{
    const ProfileBusy busy;
    if (session().sceneLocked)
        syncRefusal = "the scene is locked";
    else if (DialogManager::state().active && !(passing & SyncPassDialog))
        syncRefusal = "a dialog runs";
    else if (session().pendingTransition)
        syncRefusal = "a scene transition runs";
    else if (session().paused && !(passing & SyncPassPause))
        syncRefusal = "the game is paused";
    else
        syncRefusal.clear();
    if (!syncRefusal.empty())
        return;
    const char* const hook = "ui.canSaveGame";
    yarray<ystr> results;
    bool asked = false;
    if (scriptHost()) {
        asked = scriptHost()->callHookWithResults(hook, results);
    } else {
        try {
            asked = LuaInterface::callHookWithResults(hook, results);
        } catch (const yktypes::exception& e) {
            yktypes::Log::write("scripting", "Scripting Error: " + e.getMessage(), 4);
            syncRefusal = "ui.canSaveGame failed";
            return;
        }
    }
    if (asked && (results.size() != 1 || !sameText(results[0], "1"))) {
        syncRefusal = "ui.canSaveGame did not return 1";
        return;
    }
    sync();
}

void Profile::sync()
{
    refuseWhileChanging(this, "sync");
    if (snapshot.variables.empty()) {
        snapshot.copyGlobalVariables();
        dirty = false;
    } else {
        // Both maps are in name order: one walk compares them.
        bool changed = false;
        auto copy = snapshot.variables.begin();
        for (const auto& entry : globalVariables().variables) {
            while (copy != snapshot.variables.end() && copy->first < entry.first)
                ++copy;
            if (copy == snapshot.variables.end() || !sameText(copy->first, entry.first)) {
                Variable& added = snapshot.variables[entry.first];
                added.name = entry.second.name;
                added.defaultValue = entry.second.defaultValue;
                added.value = entry.second.value;
                copy = snapshot.variables.find(entry.first);
                changed = true;
            } else if (copy->second.differsFrom(entry.second.value)) {
                copy->second.set(entry.second.value, true);
                changed = true;
            }
        }
        if (changed)
            dirty = true;
    }
    lastSyncTicks = getTickCount();
}

bool Profile::hasUnsyncedChanges()
{
    for (const auto& entry : globalVariables().variables) {
        if (!snapshot.hasVariable(entry.first) || snapshot.getVariable(entry.first).differsFrom(entry.second.value))
            return true;
    }
    return false;
}

bool Profile::syncVar(const ystr& name)
{
    refuseWhileChanging(this, "sync");
    if (snapshot.variables.empty())
        return false;
    if (!snapshot.hasVariable(name))
        throw yktypes::exception(ystr::format("Profile::syncVar() failed, var %s not found.", name.c_str()), "Profile",
                                 gameErrorLine(414));
    Variable& copy = snapshot.getVariable(name);
    const ystr& value = globalVariables().getVariable(name).getValue();
    if (!copy.differsFrom(value))
        return false;
    copy.set(value, true);
    dirty = true;
    return true;
}

void Profile::revertToLastSync()
{
    refuseWhileChanging(this, "revert to");
    logProfile("Reverting system state variables to last profile sync.");
    for (const auto& entry : snapshot.variables) {
        if (!globalVariables().hasVariable(entry.first))
            continue;
        Variable& live = globalVariables().getVariable(entry.first);
        if (live.differsFrom(entry.second.getValue()))
            live.set(entry.second.getValue(), true);
    }
}

ystr Profile::getName()
{
    return decodeProfileName(valueOf(snapshot, "profile_name"));
}

ystr Profile::getDirName()
{
    const std::size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? folder : ystr(folder.substr(slash + 1));
}

// ---- DummyProfile ----

DummyProfile::DummyProfile() : Profile("") {}

DummyProfile::~DummyProfile()
{
    dirty = false;
}

bool DummyProfile::saveToFile()
{
    refuseWhileChanging(this, "save");
    const ProfileBusy busy;
    syncIfAllowed();
    // The placeholder writes nothing, so it reports no save: the autosave and the window's focus loss
    // then log none.
    yktypes::Log::debug(kLogTag, "DummyProfile::saveToFile() called.");
    return false;
}

void DummyProfile::loadFromFile()
{
    setUpAchievementsService("", true);
}

ystr DummyProfile::getName()
{
    return "DummyProfile";
}

ystr DummyProfile::getDirName()
{
    return "DummyProfile";
}

// ---- the profile folders ----

ystr createProfile(const ystr& displayName)
{
    refuseWhileBusy("create");
    // The stored name drops NUL bytes when it is read back: such a name would come back as another.
    if (displayName.find('\0') != std::string::npos)
        throw yktypes::exception("Unable to create a profile for " + LuaInterface::stringLiteral(displayName) +
                                     ": a display name cannot hold a NUL byte",
                                 "Profile", __LINE__);
    ystr folder;
    std::uint32_t hash = 0;
    for (std::size_t i = 0; i < displayName.size(); ++i) {
        const unsigned char byte = (unsigned char)displayName[i];
        if (byte < 0x80 && isAsciiLetterOrDigit(byte) && folder.size() < 10)
            folder += char(byte);
        const int c = (signed char)byte;
        hash += std::uint32_t(i + 1) * std::uint32_t(i * i + 1) * std::uint32_t(c * c);
    }

    const ystr userFolder = getUserFolder();
    // A folder is made only where nothing is: a name that exists in any form is taken.
    const auto makeFolder = [&](const ystr& name) {
        ystr reason;
        switch (yktypes::Dir::createNew(userFolder + name, 0700, reason)) {
        case yktypes::Dir::Made::MADE:
            return true;
        case yktypes::Dir::Made::EXISTS:
            return false;
        case yktypes::Dir::Made::FAILED:
            break;
        }
        throw yktypes::exception("Unable to create profile folder '" + userFolder + name + "': " + reason, "Profile",
                                 __LINE__);
    };

    ystr chosen;
    // The empty name stands for the user folder itself, which exists: it always takes a suffix.
    const bool needSuffix = folder.size() < displayName.size() || folder.empty();
    if (!needSuffix && makeFolder(finalFolderName(folder)))
        chosen = finalFolderName(folder);
    for (int attempt = 0; chosen.empty() && attempt < 100; ++attempt, ++hash) {
        const ystr candidate = finalFolderName(folder + ystr(ystr::format("%06X", hash).substr(0, 6)));
        if (makeFolder(candidate))
            chosen = candidate;
    }
    if (chosen.empty())
        throw yktypes::exception("Unable to create a profile for " + LuaInterface::stringLiteral(displayName) +
                                     ": every folder name tried for it is taken",
                                 "Profile", __LINE__);

    try {
        VariableDictionary fresh;
        fresh.copyGlobalVariables();
        fresh.reset(true);
        fresh.getVariable("profile_dir").set(chosen, true);
        fresh.getVariable("profile_name").set(hexEncode(displayName), true);
        fresh.saveDiff(userFolder + chosen + "/vars.diff");
    } catch (...) {
        // The folder is ours and new: no profile is left half made.
        yktypes::Dir::remove(userFolder + chosen);
        throw;
    }
    return chosen;
}

bool changeProfile(const ystr& folder)
{
    refuseWhileBusy("change");
    requireFolderName("change", folder);
    const ystr path = profilePath(folder);
    if (yktypes::Dir::entryExists(path))
        requireInsideUserFolder("change", path);
    currentProfile()->saveToFile();
    // The load sets the game's variables, whose listeners reach the game's script (the inventory pane's
    // count hooks): held until the incoming profile is current.
    const ProfileChange change;
    // The load applies the incoming profile's variables before the steps that may still fail (its
    // achievements set up): a change that fails puts the game's variables back, so the current profile
    // goes on with its own.
    VariableDictionary before;
    before.copyGlobalVariables();
    Profile* next = new Profile(folder);
    try {
        next->loadFromFile();
    } catch (...) {
        delete next;
        putVariablesBack(before);
        throw;
    }
    Profile* previous = currentProfile();
    currentProfile() = next;
    delete previous;
    return true;
}

void removeProfile(const ystr& folder)
{
    refuseWhileBusy("remove");
    // "Unabel" is the game's own spelling of this text: intended.
    if (folder.find('\0') == std::string::npos && folder.trim().empty())
        throw yktypes::exception("Unabel to remove profile, profile name is empty!", "Profile", gameErrorLine(608));
    requireFolderName("remove", folder);
    const ystr path = profilePath(folder);
    if (!isDirectory(path))
        return;
    requireInsideUserFolder("remove", path);
    if (sameText(folder, valueOf(globalVariables(), "profile_dir"))) {
        // Made first, so that the placeholder never takes the address of the profile it replaces
        // (the UI root remembers its debug-mode answer by profile).
        Profile* placeholder = new DummyProfile();
        delete currentProfile();
        currentProfile() = placeholder;
        // Its achievements go where the placeholder's always do: the removed profile's service writes
        // its file first, then goes with the folder.
        placeholder->loadFromFile();
    }
    yktypes::Dir::remove(path);
}

ymap<ystr, ystr> getProfiles()
{
    ymap<ystr, ystr> profiles;
    for (const ystr& folder : yktypes::Dir::directories(getUserFolder())) {
        if (!isProfileFolderName(folder))
            continue;
        const ystr name = readProfileName(folder);
        if (!name.empty())
            profiles[folder] = name;
    }
    return profiles;
}

ystr readProfileName(const ystr& folder)
{
    requireFolderName("read", folder);
    const ystr path = profilePath(folder);
    if (!isDirectory(path))
        return "<" + folder + ">";
    try {
        requireInsideUserFolder("read", path);
        VariableDictionary scratch;
        scratch.copyGlobalVariables();
        if (!scratch.loadDiff(path + "/vars.diff", true, true, true, false) &&
            !scratch.loadDiff(path + "/vars.diff.backup", true, true, true, false))
            return "";
        if (!sameText(valueOf(scratch, "profile_dir"), folder))
            return "";
        return decodeProfileName(valueOf(scratch, "profile_name"));
    } catch (const yktypes::exception&) {
        return "";
    }
}

void resetProfile()
{
    refuseWhileBusy("reset");
    logProfile("Resetting profile '" + currentProfile()->getDirName() + "'");
    const char* const kept[] = {"profile_name", "profile_dir", "active_scene", "prev_scene"};
    ystr values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = valueOf(globalVariables(), kept[i]);
    globalVariables().reset(true);
    for (int i = 0; i < 4; ++i)
        setSilently(globalVariables(), kept[i], values[i]);
    currentProfile()->sync();
}

void loadProfileDiff(const ystr& path)
{
    refuseWhileChanging(currentProfile(), "load a diff into");
    const ystr name = valueOf(globalVariables(), "profile_name");
    const ystr dir = valueOf(globalVariables(), "profile_dir");
    // A diff with a bad CRC changes nothing; the identity is put back and the profile synced all the same.
    loadSavedDiff(path, path.startsWith("data/"));
    setSilently(globalVariables(), "profile_name", name);
    setSilently(globalVariables(), "profile_dir", dir);
    currentProfile()->sync();
}

void discardCurrentProfile()
{
    if (!currentProfile())
        return;
    currentProfile()->dirty = false;
    delete currentProfile();
    currentProfile() = nullptr;
}

} // namespace vorn
