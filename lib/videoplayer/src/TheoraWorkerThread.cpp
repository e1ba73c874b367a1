#include "videoplayer/TheoraWorkerThread.h"

#include <chrono>

#include "videoplayer/TheoraMutex.h"
#include "videoplayer/TheoraVideoClip.h"
#include "videoplayer/TheoraVideoManager.h"

TheoraThread::~TheoraThread()
{
    join();
}

void TheoraThread::start()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (handle.joinable()) return;
        running = true;
    }
    handle = std::thread([this] { execute(); });
}

void TheoraThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
    }
    wake.notify_all();
}

void TheoraThread::join()
{
    stop();
    if (handle.joinable()) handle.join();
}

bool TheoraThread::isRunning()
{
    std::lock_guard<std::mutex> lock(mutex);
    return running;
}

void TheoraThread::sleep(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !running; });
}

TheoraWorkerThread::TheoraWorkerThread(TheoraVideoManager* manager)
    : manager(manager != nullptr ? manager : TheoraVideoManager::getSingletonPtr())
{
}

TheoraWorkerThread::~TheoraWorkerThread()
{
    join();
}

void TheoraWorkerThread::execute()
{
    while (isRunning()) {
        clip = manager->requestWork(this);
        if (clip == nullptr) {
            manager->waitForWork(this, 100);
            continue;
        }
        bool idle = false;
        {
            TheoraMutex::ScopeLock lock(clip->threadAccessMutex);
            if (clip->seekFrame >= 0) clip->executeSeek();
            idle = !clip->decodeNextFrame();
            clip->assignedWorkerThread = nullptr;
        }
        clip = nullptr;
        if (idle) sleep(1);
    }
}
