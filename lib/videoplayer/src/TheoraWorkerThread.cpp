/*
 * Wraps a std::thread with a guarded running flag and builds the decoding worker on it. The
 * worker's loop asks the manager for a clip, carries out a pending seek, decodes one frame and
 * gives the clip back, or waits when there is no work. stop() only requests the end; join() also
 * waits for it.
 */
#include "videoplayer/TheoraWorkerThread.h"

#include <chrono>
#include <exception>
#include <string>

#include "videoplayer/TheoraException.h"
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
        // Set before the thread exists, or execute() could find the flag false and return at once.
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
    // Joined here because execute() uses this class's members, which are gone by the time the base
    // destructor runs.
    join();
}

void TheoraWorkerThread::stopDecoding(const std::string& error)
{
    // The clip stays, without further pictures: its owner sees it end.
    TheoraVideoManager::logMessage("Error decoding video " + clip->getName() + ": " + error);
    // Without this a looping clip could start over and meet the same error; clearing seekFrame
    // likewise drops a pending seek.
    clip->setAutoRestart(false);
    clip->endOfFile = true;
    clip->seekFrame = -1;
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
            try {
                if (clip->seekFrame >= 0) clip->executeSeek();
                idle = !clip->decodeNextFrame();
            } catch (const _TheoraGenericException& e) {
                stopDecoding(e.getErrorText());
            } catch (const std::exception& e) {
                stopDecoding(e.what());
            }
            clip->assignedWorkerThread = nullptr;
        }
        clip = nullptr;
        // A clip that produced nothing may be handed out again immediately, so a short pause
        // avoids a busy loop.
        if (idle) sleep(1);
    }
}
