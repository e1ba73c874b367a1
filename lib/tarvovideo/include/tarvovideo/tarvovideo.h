#pragma once
// The video bridge: Theora clips shown as UI objects ("VideoObject") in step with their sound. init
// records how many decoding threads the video manager gets and registers the object type; the first
// video object creates the manager, and engine teardown deletes it and resets the pointer.

#include <yktypes/containers.h>
#include <yktypes/mutex.h>
#include <yktypes/ystr.h>

#include <string>

class TheoraVideoManager;

namespace tarvovideo {

class VideoObject;

// The log category of every line of the bridge and of the playback library.
extern const char* const logTag;
// Decoding threads of the manager the first video object creates (1 until init).
extern int workerThreadCount;
// Tried first for a video named without an extension: ".ogv" (".mp4" with a decoder of that kind).
extern ystr defaultExtension;
extern TheoraVideoManager* videoManager;
// The live video objects in creation order, guarded by videoObjectsMutex.
extern yarray<VideoObject*> videoObjects;
extern yktypes::Mutex videoObjectsMutex;

// Stores the worker count, routes the playback library's log here and registers the object type
// "VideoObject"; a type already registered under that name throws _ObjectFactoryExistsException.
void init(int numWorkerThreads);
// The playback library's log function: the text under the bridge's tag, as information.
void logMessage(const std::string& text);
// A copy of the list of live video objects; callable from any thread.
yarray<VideoObject*> getVideoObjects();

}  // namespace tarvovideo
