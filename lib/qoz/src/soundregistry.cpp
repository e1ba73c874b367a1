/*
 * Registers, finds and destroys the sounds that a manager keeps by name. The public create methods
 * take the mutex and pass on to underscore methods, which do not lock themselves. Loading a folder
 * goes through the same path as loading one file and ends in registerSound, where the name is
 * checked and ownership passes to the map. Sounds leave the map one at a time by pointer, or
 * together by name prefix along with their managed players.
 */
#include "qoz/audiomanager.h"

#include "qoz/player.h"
#include "qoz/sound.h"

#include "yktypes/exceptions.h"
#include "yktypes/log.h"
#include "yktypes/path.h"
#include "yktypes/stream.h"

#include <cstring>
#include <memory>

using yktypes::Log;
using yktypes::Mutex;

namespace qoz {

namespace {

bool hasAudioEnding(const ystr& filename)
{
    return filename.endsWith(".flac") || filename.endsWith(".ogg") || filename.endsWith(".wav");
}

bool exists(const ystr& filename)
{
    return yktypes::FileBase::exists(yktypes::Resource::makeFullPath(filename), true);
}

} // namespace

Sound* AudioManager::createSound(const ystr& filename, const ystr& categoryName, const ystr& prefix)
{
    Mutex::ScopeLock lock(mutex);
    return _createSound(filename, categoryName, prefix);
}

Sound* AudioManager::_createSound(const ystr& filename, const ystr& categoryName, const ystr& prefix)
{
    return registerSound(filename, categoryName, prefix, false);
}

Sound* AudioManager::registerSound(const ystr& filename, const ystr& categoryName, const ystr& prefix,
                                   bool anyEnding)
{
    // An unknown category throws here, before a sound is built.
    Category* category = _getCategory(categoryName);
    auto sound = std::make_unique<Sound>(filename, category, prefix);
    // The ending is checked on the resolved name, so a link counts as the file it points to. Names
    // drop folder and extension: a.wav and a.ogg with the same prefix collide, and the second gets
    // null while its Sound is freed.
    if ((!anyEnding && !hasAudioEnding(sound->getResolvedFilename())) || sounds.hasKey(sound->getName()))
        return nullptr;
    Sound* registered = sound.release();
    sounds[registered->getName()] = registered;
    return registered;
}

Sound* AudioManager::_getSound(const ystr& name)
{
    // find is used because the map's [] would add a null entry for a missing name.
    auto found = sounds.find(name);
    if (found == sounds.end())
        throw yktypes::exception("Audio Manager: Sound '" + name + "' does not exist!", "AudioManager", 288);
    return found->second;
}

// Searches by pointer; one that is not in the map is left alone and not deleted.
void AudioManager::_destroySound(Sound* sound)
{
    for (auto entry = sounds.begin(); entry != sounds.end(); ++entry) {
        if (entry->second == sound) {
            Log::write(logTag, "Destroying sound: " + entry->first, Log::INFO);
            delete sound;
            sounds.erase(entry);
            return;
        }
    }
}

void AudioManager::_destroySoundsByPrefix(const ystr& prefix)
{
    Log::write(logTag, "Destroying sounds with prefix: " + prefix, Log::INFO);
    // Matches are collected first, since erasing during the walk over the map would invalidate its
    // iterator. An empty prefix matches every sound.
    yarray<Sound*> matching;
    for (auto& entry : sounds)
        if (entry.first.compare(0, prefix.size(), prefix) == 0)
            matching << entry.second;
    yarray<ystr> refused;
    for (Sound* sound : matching) {
        // Walks a copy, so the list itself can shrink while players are deleted.
        for (Player* player : yarray<Player*>(managedPlayers)) {
            if (player->getSound() != sound)
                continue;
            // Otherwise the list of suspended players would keep a pointer to a deleted player.
            if (suspended)
                suspendedPlayers.removeAll(player);
            deleteManagedPlayer(player);
        }
        const bool stillUsed = std::any_of(players.begin(), players.end(),
                                           [sound](Player* player) { return player->getSound() == sound; });
        // A refused sound stays registered and does not hold up the rest; the exception at the end
        // names all refused ones at once, after the others are gone.
        if (stillUsed) {
            refused << sound->getName();
            continue;
        }
        // The entry goes first because its key is read from the sound.
        sounds.erase(sound->getName());
        delete sound;
    }
    if (!refused.empty()) {
        ystr names;
        for (const ystr& name : refused)
            names += (names.empty() ? "" : ", ") + name;
        throw yktypes::exception("Audio Manager: Following sounds cannot be destroyed (there are one or more manually "
                                 "created players that haven't been destroyed): " + names,
                                 "AudioManager", 363);
    }
}

yarray<ystr> AudioManager::createSoundsFromFolder(const ystr& path, const ystr& prefix)
{
    Mutex::ScopeLock lock(mutex);
    return _createSoundsFromFolder(path, prefix);
}

yarray<ystr> AudioManager::_createSoundsFromFolder(const ystr& path, const ystr& prefix)
{
    yarray<ystr> names;
    for (const ystr& folder : yktypes::ResourceDir::directories(path, true))
        names.insertAt(int(names.size()),
                       _createSoundsFromFolderWithCategory(folder, yktypes::Dir::baseName(folder), prefix));
    return names;
}

yarray<ystr> AudioManager::_createSoundsFromFolderWithCategory(const ystr& folder, const ystr& categoryName,
                                                              const ystr& prefix)
{
    _createCategory(categoryName, LoadNow, Disk);
    yarray<ystr> names;
    // Files with another ending and duplicates come back as null, so names lists just the sounds
    // added by this call.
    for (const ystr& file : yktypes::ResourceDir::files(folder, true))
        if (Sound* sound = _createSound(file, categoryName, prefix))
            names << sound->getName();
    return names;
}

// Tries the name as given, then with each extension appended, then with its own extension
// replaced. If .ogg is among the extensions, a.wav can be found as a.wav, a.wav.ogg or a.ogg, in
// that order.
ystr AudioManager::_locateAudioFile(const ystr& filename)
{
    if (exists(filename))
        return filename;
    for (const ystr& extension : extensions)
        if (exists(filename + extension))
            return filename + extension;
    const ystr base = yktypes::FileBase::withoutExtension(filename);
    if (base == filename)
        return "";
    for (const ystr& extension : extensions)
        if (exists(base + extension))
            return base + extension;
    return "";
}

} // namespace qoz
