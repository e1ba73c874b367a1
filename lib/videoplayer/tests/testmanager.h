#pragma once
// A manager without running workers: tests call requestWork and decode steps themselves. It can also make
// codec-free clips in place of Theora clips.

#include <functional>
#include <string>

#include "fakeclip.h"
#include "videoplayer/TheoraVideoManager.h"

#ifndef VIDEOPLAYER_FIXTURES
#define VIDEOPLAYER_FIXTURES "."
#endif

inline std::string fixture(const std::string& name)
{
    return std::string(VIDEOPLAYER_FIXTURES) + "/" + name;
}

class TestManager : public TheoraVideoManager {
public:
    // workers < 0: none running.
    explicit TestManager(int workers = -1) : TheoraVideoManager(workers < 0 ? 1 : workers, workers >= 0) {}
    ~TestManager() override { destroyWorkerThreads(); }

    // When set, makes the clip object in place of the Theora decoder.
    std::function<TheoraVideoClip*(TheoraDataSource*, TheoraOutputMode, int)> makeClip;
    const std::list<TheoraVideoClip*>& getWorkLog() { return workLog; }
    std::size_t getClipCount()
    {
        TheoraMutex::ScopeLock lock(workMutex);
        return clips.size();
    }

protected:
    TheoraVideoClip* newClip(TheoraDataSource* source, TheoraOutputMode mode, int precached, bool pow2) override
    {
        if (makeClip) return makeClip(source, mode, precached);
        return TheoraVideoManager::newClip(source, mode, precached, pow2);
    }
};
