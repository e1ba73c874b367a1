/*
 * Holds what the video objects share, such as the clip manager and the locked list of live
 * objects, and hooks them into the UI's object factory and the library's log.
 */
#include "tarvovideo/tarvovideo.h"

#include "tarvovideo/videoobject.h"

#include <tarvoui/exceptions.h>
#include <tarvoui/tarvoui.h>
#include <videoplayer/TheoraLog.h>
#include <yktypes/log.h>

namespace tarvovideo {

const char* const logTag = "tarvovideo";
int workerThreadCount = 1;
ystr defaultExtension = ".ogv";
TheoraVideoManager* videoManager = nullptr;
yarray<VideoObject*> videoObjects;
yktypes::Mutex videoObjectsMutex("");

void init(int numWorkerThreads)
{
    workerThreadCount = numWorkerThreads;
    theoraLogFunction = &logMessage;
    tarvoui::registerObjectFactory("VideoObject", &VideoObject::create);
}

void logMessage(const std::string& text)
{
    yktypes::Log::write(logTag, text, yktypes::Log::INFO);
}

yarray<VideoObject*> getVideoObjects()
{
    // The lock covers the copying, so the caller walks a list of its own.
    yktypes::Mutex::ScopeLock lock(videoObjectsMutex);
    return videoObjects;
}

}  // namespace tarvovideo
