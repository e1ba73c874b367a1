#pragma once
// Owns every clip and a pool of decoding workers; hands each worker the clip that most needs frames.

#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "videoplayer/TheoraPixelTransform.h"

class TheoraAudioInterfaceFactory;
class TheoraDataSource;
class TheoraMutex;
class TheoraVideoClip;
class TheoraWorkerThread;

class TheoraVideoManager {
public:
    // At least one worker; raises otherwise.
    explicit TheoraVideoManager(int numWorkerThreads = 1);
    virtual ~TheoraVideoManager();
    TheoraVideoManager(const TheoraVideoManager&) = delete;
    TheoraVideoManager& operator=(const TheoraVideoManager&) = delete;

    // The last manager made (it is not reset when that manager goes).
    static TheoraVideoManager& getSingleton();
    static TheoraVideoManager* getSingletonPtr();
    static void logMessage(const std::string& text);

    std::string getVersionString();
    std::vector<std::string> getSupportedDecoders();

    // Loads the clip and decodes its first picture; raises the load's error. A count of 0 precached frames
    // means the default. The clip takes the data source.
    TheoraVideoClip* createVideoClip(TheoraDataSource* dataSource,
                                     TheoraOutputMode outputMode = TheoraOutputMode::Rgb,
                                     int numPrecachedFrames = 0, bool usePower2Stride = false);
    TheoraVideoClip* createVideoClip(const std::string& filename,
                                     TheoraOutputMode outputMode = TheoraOutputMode::Rgb,
                                     int numPrecachedFrames = 0, bool usePower2Stride = false);
    // Waits for a worker decoding the clip to finish its step, then deletes it; null is ignored.
    void destroyVideoClip(TheoraVideoClip* clip);

    // Workers only: the clip to decode next (assigned to the thread), or null.
    TheoraVideoClip* requestWork(TheoraWorkerThread* thread);

    // Workers: waits up to the given milliseconds for new work (a frame freed in some queue) or for the
    // thread to be stopped.
    void waitForWork(TheoraWorkerThread* thread, int milliseconds);
    // Frame queues call this when they free a frame, so idle workers look for work again.
    void notifyWork();

    // Ends the workers, each after the step it is in, and keeps them ended until restartWorkerThreads: a
    // process that forks meanwhile copies no worker that holds or awaits a lock. Meanwhile no clip gets new
    // frames. Nothing while they are stopped already. The owner's thread only, as the restart.
    void stopWorkerThreads();
    // Starts as many workers as stopWorkerThreads ended; nothing while they run. After a fork made while
    // they were stopped, each process that plays on calls it for itself.
    void restartWorkerThreads();

    int getNumWorkerThreads() const { return int(workerThreads.size()); }
    int getDefaultNumPrecachedFrames() const { return defaultNumPrecachedFrames; }
    void setDefaultNumPrecachedFrames(int n) { defaultNumPrecachedFrames = n; }
    // The frame side limit given to every clip made from now on (TheoraVideoClip::setFrameSideLimit).
    int getFrameSideLimit() const { return frameSideLimit; }
    void setFrameSideLimit(int side) { frameSideLimit = side; }
    TheoraAudioInterfaceFactory* getAudioInterfaceFactory() { return audioInterfaceFactory; }
    void setAudioInterfaceFactory(TheoraAudioInterfaceFactory* factory) { audioInterfaceFactory = factory; }

protected:
    // startWorkers false leaves the pool empty (requestWork is then driven by the caller).
    TheoraVideoManager(int numWorkerThreads, bool startWorkers);
    // Makes the clip object of a new video; the Theora decoder here.
    virtual TheoraVideoClip* newClip(TheoraDataSource* dataSource, TheoraOutputMode outputMode,
                                     int numPrecachedFrames, bool usePower2Stride);
    void createWorkerThreads(int n);
    void destroyWorkerThreads();

    std::vector<TheoraWorkerThread*> workerThreads;
    std::vector<TheoraVideoClip*> clips;
    std::list<TheoraVideoClip*> workLog;
    int defaultNumPrecachedFrames = 8;
    int frameSideLimit = 0;
    TheoraMutex* workMutex = nullptr;
    TheoraAudioInterfaceFactory* audioInterfaceFactory = nullptr;

private:
    void init(int numWorkerThreads, bool startWorkers);

    std::mutex workSignalMutex;
    std::condition_variable workSignal;
    unsigned long long workSignalCount = 0;
    // The workers stopWorkerThreads ended, to start again; 0 while they run.
    int stoppedWorkers = 0;
};
