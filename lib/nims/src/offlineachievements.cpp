/*
 * Keeps achievement progress by name in memory and mirrors it to one binary file. A load clears
 * the map, reads and parses the file, and fills the map again. A submit or reset builds the new
 * progress as a plain map, writes that, and changes the held objects only afterwards. The unread
 * flag links both paths: a load that throws sets it, and it blocks writing until a later load gets
 * through. An empty storage name turns file access off, and the destructor writes once more before
 * it frees the objects.
 */
#include "nims/achievements.h"

#include "nims/nims.h"

#include <yktypes/atomicfile.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/stream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace nims {

namespace {

// Larger files are not progress files (a record takes at least 8 bytes; no game has millions).
constexpr std::size_t maxFileSize = 16u << 20;

// Appends four bytes, lowest first: 100 becomes 64 00 00 00 in hex. The shifts work on the
// unsigned copy, so a negative value keeps its bit pattern.
void putInt32(std::string& out, std::int32_t value)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

// The stored whole percent: truncated toward zero, NaN as 0, out-of-range values at the int32 limits.
std::int32_t storedProgress(float progress)
{
    if (std::isnan(progress))
        return 0;
    // As a float this constant rounds to 2147483648, one past the int32 maximum. Values from there
    // on must be caught here, because casting them to int32 is undefined.
    if (progress >= 2147483647.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (progress <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(progress);
}

// A cursor over bytes it does not own; they must outlive it. A read that finds too few bytes
// returns false and leaves the position where it was.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data(data), size(size) {}
    std::size_t remaining() const { return size - position; }
    bool int32(std::int32_t& value)
    {
        if (remaining() < 4)
            return false;
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint32_t>(data[position + i]) << (8 * i);
        position += 4;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    bool bytes(std::size_t count, ystr& out)
    {
        // Compared with what is left rather than by adding count to position, a sum that could
        // wrap around for a huge count.
        if (remaining() < count)
            return false;
        out.assign(reinterpret_cast<const char*>(data + position), count);
        position += count;
        return true;
    }
    // Does no check of its own: the caller must know that count bytes remain, or remaining() would
    // wrap around.
    void skip(std::size_t count) { position += count; }

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
};

// Closes a descriptor at the end of its scope.
struct FdGuard {
    int fd;
    ~FdGuard() { ::close(fd); }
};

enum class FileRead { Missing, Read, TooLarge };

// Reads the progress file. Throws when the file is there but cannot be read: it is not opened through
// a symbolic link, and anything but a regular file (a FIFO, a device, a folder) is refused without
// reading from it.
FileRead readProgressBytes(const ystr& path, std::vector<unsigned char>& bytes)
{
    int fd = -1;
    switch (yktypes::FileBase::openRegular(path, O_RDONLY, false, fd)) {
    case yktypes::FileBase::Opened::FAILED:
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        if (errno == ENOENT || errno == ENOTDIR)
            return FileRead::Missing;
        throw yktypes::_file_could_not_open(path, false, __FILE__, __LINE__);
    case yktypes::FileBase::Opened::NOT_REGULAR:
        throw yktypes::exception("Achievement progress file '" + path + "' is not a regular file", __FILE__,
                                 __LINE__);
    case yktypes::FileBase::Opened::REGULAR: break;
    }
    FdGuard guard{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw yktypes::_file_could_not_open(path, false, __FILE__, __LINE__);
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (static_cast<std::uintmax_t>(info.st_size) > maxFileSize)
        return FileRead::TooLarge;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // The file ended earlier than fstat reported; the resize after the loop drops the part
        // that was not filled.
        if (n == 0)
            break;
        if (n < 0) {
            // A signal interrupted the read before it got data, so the same read is tried again.
            if (errno == EINTR)
                continue;
            throw yktypes::exception("Achievement progress file '" + path + "' could not be read: " +
                                         std::strerror(errno),
                                     __FILE__, __LINE__);
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return FileRead::Read;
}

} // namespace

OfflineAchievementsService::OfflineAchievementsService() = default;

OfflineAchievementsService::~OfflineAchievementsService()
{
    // An exception leaving a destructor would end the program, so a failed save is logged instead.
    // The write comes before clearAchievements because it collects its data from the held objects.
    try {
        writeFile();
    } catch (const yktypes::exception& e) {
        yktypes::Log::error(logTag, "Could not save the achievements: " + e.message());
    } catch (const std::exception& e) {
        yktypes::Log::error(logTag, ystr("Could not save the achievements: ") + e.what());
    }
    clearAchievements();
}

ystr OfflineAchievementsService::getName() const { return "OfflineAchievementsService"; }

int OfflineAchievementsService::getCompletedCount()
{
    int count = 0;
    for (const auto& entry : achievements)
        if (entry.second->isComplete())
            ++count;
    return count;
}

void OfflineAchievementsService::authenticate(const ymap<ystr, ystr>&)
{
    if (delegate)
        delegate->onAuthenticated(0, "");
}

// Loads at once: progress held so far is dropped and replaced by what the new file contains. An
// exception from reading that file reaches the caller, with the new name already set.
void OfflineAchievementsService::setStorageFilename(const ystr& filename)
{
    storageFilename = filename;
    loadAchievements();
}

void OfflineAchievementsService::loadAchievements()
{
    clearAchievements();
    // If this throws, loaded keeps its former value and the base class is not called.
    readFile();
    loaded = true;
    AchievementsService::loadAchievements();
}

bool OfflineAchievementsService::isLoaded() { return loaded; }

// Takes ownership of the achievement, which must come from new. Its name and progress are copied
// out first because it is deleted before the write, so it is freed even when the write throws.
void OfflineAchievementsService::submitAchievement(Achievement* achievement)
{
    if (!achievement)
        return;
    const ystr name = achievement->getName();
    const float progress = achievement->getProgress();
    delete achievement;
    // Taken only once it is written: a failed write leaves the old progress, so the same submit can
    // succeed later.
    std::map<ystr, float> next = currentProgress();
    next[name] = progress;
    writeProgress(next);
    findOrCreate(name)->setProgress(progress);
}

// Entries stay in the map and in the file with progress 0. The held objects change after the
// write, so a failed write leaves them as they were.
void OfflineAchievementsService::resetAchievements()
{
    std::map<ystr, float> next = currentProgress();
    for (auto& entry : next)
        entry.second = 0.0f;
    writeProgress(next);
    for (auto& entry : achievements)
        entry.second->setProgress(0.0f);
}

// Copies the held progress into the caller's object, which stays the caller's. An unknown name
// gets a new entry with progress 0; this call does not write it, but the next write includes it.
bool OfflineAchievementsService::loadAchievementProgress(Achievement* achievement)
{
    if (!achievement)
        return false;
    achievement->setProgress(findOrCreate(achievement->getName())->getProgress());
    return true;
}

// The returned object belongs to the map and is deleted by clearAchievements; callers must not
// delete it or keep it across a load.
Achievement* OfflineAchievementsService::findOrCreate(const ystr& name)
{
    auto found = achievements.find(name);
    if (found != achievements.end())
        return found->second;
    Achievement* created = createAchievement(name, 0.0f);
    achievements[name] = created;
    return created;
}

void OfflineAchievementsService::clearAchievements()
{
    for (auto& entry : achievements)
        delete entry.second;
    achievements.clear();
}

// Layout: two leading bytes, the record count, then for each record the name length, the name and
// the whole percent. One record "a" with 50 takes 2 + 4 + 4 + 1 + 4 = 15 bytes. Records follow the
// order of the map.
std::string OfflineAchievementsService::serialize(const std::map<ystr, float>& progress)
{
    std::string out;
    out.push_back('\1');
    out.push_back('\0');
    putInt32(out, static_cast<std::int32_t>(progress.size()));
    for (const auto& entry : progress) {
        putInt32(out, static_cast<std::int32_t>(entry.first.size()));
        out += entry.first;
        putInt32(out, storedProgress(entry.second));
    }
    return out;
}

// Returns false with progress empty when the data does not fit the layout. Bytes after the last
// counted record are ignored.
bool OfflineAchievementsService::parse(const void* data, std::size_t size, std::map<ystr, float>& progress)
{
    progress.clear();
    Reader reader(static_cast<const unsigned char*>(data), size);
    std::int32_t count = 0;
    if (reader.remaining() < 2)
        return false;
    reader.skip(2); // the two leading bytes carry nothing
    // A record with an empty name still takes 8 bytes, so the bytes left limit the count: with 20
    // left, 20 / 8 = 2, and a count of 3 is refused before the loop starts.
    if (!reader.int32(count) || count < 0 || static_cast<std::size_t>(count) > reader.remaining() / 8)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t length = 0;
        std::int32_t percent = 0;
        ystr name;
        // The sign is tested before the cast, which would turn a negative length into a huge size.
        if (!reader.int32(length) || length < 0 || !reader.bytes(static_cast<std::size_t>(length), name) ||
            !reader.int32(percent)) {
            progress.clear();
            return false;
        }
        progress[name] = static_cast<float>(percent); // a later record replaces an earlier one
    }
    return true;
}

void OfflineAchievementsService::readFile()
{
    clearAchievements();
    unread = false;
    if (storageFilename.empty())
        return;
    std::vector<unsigned char> bytes;
    FileRead read = FileRead::Missing;
    try {
        read = readProgressBytes(storageFilename, bytes);
    } catch (...) {
        // Marks the file as present but unreadable, so that writeProgress will not replace
        // contents that were never loaded.
        unread = true;
        throw;
    }
    if (read == FileRead::Missing || (read == FileRead::Read && bytes.empty()))
        return; // no file, or an empty one: no progress
    std::map<ystr, float> progress;
    // TooLarge comes with an empty buffer, so it is kept apart from the empty-file case above and
    // handled like a failed parse.
    if (read == FileRead::TooLarge || !parse(bytes.data(), bytes.size(), progress)) {
        moveAside();
        return;
    }
    for (const auto& entry : progress)
        achievements[entry.first] = createAchievement(entry.first, entry.second);
}

void OfflineAchievementsService::moveAside()
{
    // Every damaged file keeps its own copy: an older one is never replaced.
    for (int n = 1; n <= 1000; ++n) {
        // The first copy ends in ".corrupt", the second in ".corrupt.2", and so on up to 1000.
        const ystr aside = storageFilename + ".corrupt" + (n > 1 ? "." + std::to_string(n) : std::string());
        // The kernel checks for an existing target and renames in one step, so no other process
        // can create the name in between. A taken name gives EEXIST and moves the loop on; other
        // errors end it.
        if (::renameat2(AT_FDCWD, storageFilename.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            yktypes::Log::warn(logTag, "Achievement progress file '" + storageFilename +
                                           "' is damaged; starting without progress and keeping it as '" + aside + "'");
            return;
        }
        if (errno != EEXIST)
            break;
    }
    yktypes::Log::error(logTag, "Achievement progress file '" + storageFilename +
                                    "' is damaged and could not be moved aside: " + std::strerror(errno));
}

void OfflineAchievementsService::writeFile()
{
    writeProgress(currentProgress());
}

std::map<ystr, float> OfflineAchievementsService::currentProgress() const
{
    std::map<ystr, float> progress;
    for (const auto& entry : achievements)
        progress[entry.first] = entry.second->getProgress();
    return progress;
}

void OfflineAchievementsService::writeProgress(const std::map<ystr, float>& progress)
{
    if (storageFilename.empty())
        return;
    if (unread)
        throw yktypes::exception("Achievement progress file '" + storageFilename +
                                     "' could not be read, so it is not written over",
                                 __FILE__, __LINE__);
    // No entries means no file: an existing one is removed instead of being written with a count
    // of 0.
    if (progress.empty()) {
        if (yktypes::File::exists(storageFilename))
            yktypes::File::remove(storageFilename);
        return;
    }
    const std::string bytes = serialize(progress);
    yktypes::replaceFile(storageFilename, bytes.data(), bytes.size());
}

} // namespace nims
