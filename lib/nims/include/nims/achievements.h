#pragma once
// The achievements service: one current service for the whole process, reporting to a delegate that the
// engine supplies. The offline service keeps every achievement's progress in a small binary file:
//
//   byte 1, byte 0, int32 record count N, then N records in ascending byte order of their names:
//   int32 name length L, L bytes of UTF-8 name, int32 progress (percent, truncated toward zero).
//
// All numbers are little-endian. The file is replaced as a whole (written beside it and renamed over it).

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

#include <cstddef>
#include <map>
#include <string>

namespace nims {

class Achievement {
public:
    Achievement(const ystr& name, float progress);
    virtual ~Achievement();

    virtual ystr getName() const;
    virtual float getProgress() const;
    virtual void setProgress(float progress);
    // Progress within 0.0001 of 100.
    virtual bool isComplete() const;

private:
    ystr name;
    float progress;
};

// What a service reports; code 0 is success. Every notice does nothing unless overridden.
class AchievementsServiceDelegate {
public:
    virtual ~AchievementsServiceDelegate();
    virtual void onAuthenticated(int code, const ystr& text);
    virtual void onAchievementsLoaded(int code, const ystr& text);
    virtual void onAchievementSubmitted(int code, const ystr& text, Achievement* achievement);
    virtual void onAchievementsReset(int code, const ystr& text);
};

class AchievementsService {
public:
    AchievementsService();
    virtual ~AchievementsService();
    AchievementsService(const AchievementsService&) = delete;
    AchievementsService& operator=(const AchievementsService&) = delete;

    virtual ystr getName() const = 0;
    virtual int getCompletedCount();
    virtual void authenticate(const ymap<ystr, ystr>& parameters);
    virtual bool isAuthenticated();
    virtual void setStorageFilename(const ystr& filename);
    virtual void loadAchievements();
    virtual bool isLoaded();
    // A new achievement owned by the caller.
    virtual Achievement* createAchievement(const ystr& name, float progress);
    // Hands the achievement to the service, which reports it to the delegate.
    virtual void submitAchievement(Achievement* achievement);
    virtual void resetAchievements();
    // Fills in the stored progress; false when the service cannot tell.
    virtual bool loadAchievementProgress(Achievement* achievement);

    // Appends the names, then drops repeats, keeping each first occurrence in place.
    void addAchievementNames(const yarray<ystr>& names);
    void authenticateDefault();

    const ystr& getStorageFilename() const { return storageFilename; }
    const yarray<ystr>& getAchievementNames() const { return achievementNames; }

    // Not owned; set by the owner after creating the service.
    AchievementsServiceDelegate* delegate = nullptr;
    // Achievement id to the name the service knows it by, for services that name achievements apart.
    ymap<ystr, ystr> fullNames;

protected:
    ystr storageFilename;
    yarray<ystr> achievementNames;
};

// Keeps the progress in the storage file: read when the file name is set and on every load, written after
// every submit and reset and when the service is deleted.
class OfflineAchievementsService : public AchievementsService {
public:
    OfflineAchievementsService();
    // Writes the progress file; a failed write is logged, never thrown.
    ~OfflineAchievementsService() override;

    ystr getName() const override;
    int getCompletedCount() override;
    void authenticate(const ymap<ystr, ystr>& parameters) override;
    void setStorageFilename(const ystr& filename) override;
    void loadAchievements() override;
    bool isLoaded() override;
    // Stores the achievement's progress under its name and writes the file. The service takes the
    // achievement and deletes it. The progress is taken only once the file is written: when the write
    // throws, the service holds what it held before, and the same submit may be made again.
    void submitAchievement(Achievement* achievement) override;
    // Every stored progress to 0, written first in the same way.
    void resetAchievements() override;
    bool loadAchievementProgress(Achievement* achievement) override;

    // Reads the file into the map (emptied first). A missing file is no progress. A file that cannot
    // be opened, a symbolic link (never followed) and anything but a regular file (a FIFO is refused
    // without waiting for a writer) throw: the service then never writes over that file until a later
    // read succeeds. A file that does not hold a whole, consistent progress file is read as empty,
    // logged, and moved aside to "<name>.corrupt" (or "<name>.corrupt.2" and on when that is taken).
    void readFile();
    // Throws, writing nothing, when the last read of the file failed.
    void writeFile();
    void clearAchievements();

    // The progress file's bytes for the given achievements, and the reverse; parse returns false for bytes
    // that are not a whole, consistent progress file (the map is then left empty).
    static std::string serialize(const std::map<ystr, float>& progress);
    static bool parse(const void* data, std::size_t size, std::map<ystr, float>& progress);

private:
    Achievement* findOrCreate(const ystr& name);
    std::map<ystr, float> currentProgress() const;
    // Writes that progress to the file (removing the file when there is none); throws, writing
    // nothing, when the last read of the file failed.
    void writeProgress(const std::map<ystr, float>& progress);
    // Renames a damaged file to a name of its own beside it, logging where it went.
    void moveAside();

    bool loaded = false;
    bool unread = false;  // the file is there but could not be read: it must not be written over
    std::map<ystr, Achievement*> achievements;
};

// Creates an offline service and makes it the current one (a previous one is not deleted: callers release
// it with destroy first). The parameter "force_offline" changes nothing.
AchievementsService* instantiateBestAchievementsService(const ymap<ystr, ystr>& parameters);
AchievementsService* instantiateOfflineAchievementsService();
// The current service; creates one, with a warning, when there is none.
AchievementsService* getAchievementsService();
// Whether a current service exists; creates none.
bool hasAchievementsService();
// Makes the service (of any kind) the current one, owned by the library from now on; a previous one is
// not deleted (callers release it with destroy first). Null leaves no current service.
void setAchievementsService(AchievementsService* service);

} // namespace nims
