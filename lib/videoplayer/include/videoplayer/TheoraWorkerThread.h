#pragma once
// Threads of the playback library and the decoding worker.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class TheoraVideoClip;
class TheoraVideoManager;

class TheoraThread {
public:
    TheoraThread() = default;
    // A thread still running here is stopped and joined.
    virtual ~TheoraThread();
    TheoraThread(const TheoraThread&) = delete;
    TheoraThread& operator=(const TheoraThread&) = delete;

    virtual void execute() = 0;
    void start();
    // Clears the running flag; the thread leaves its loop at its next check.
    void stop();
    // Clears the running flag and waits for the thread without a time limit.
    void join();
    bool isRunning();

protected:
    // Sleeps up to the given milliseconds; returns early once the thread is told to stop.
    void sleep(int milliseconds);

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::thread handle;
    bool running = false;
};

class TheoraWorkerThread : public TheoraThread {
public:
    // Works for the given manager (the current manager when null).
    explicit TheoraWorkerThread(TheoraVideoManager* manager = nullptr);
    ~TheoraWorkerThread() override;
    // Asks the manager for a clip, decodes one step of it, and again until stopped.
    void execute() override;
    TheoraVideoClip* getAssignedClip() { return clip; }

private:
    // An error out of a decoding step ends the clip's decoding (logged) instead of the thread.
    void stopDecoding(const std::string& error);

    TheoraVideoManager* manager;
    TheoraVideoClip* clip = nullptr;
};
