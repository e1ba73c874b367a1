#pragma once
// Background decoding of LoadAsync buffers: one loader thread "QOZ async loader" opens queued files in
// turn (reading each into memory), and up to one decoder thread "QOZ async decoder" per processor decodes
// the opened ones. Process-wide; its threads never take the manager lock. Lock order: a buffer's lock,
// then the queue's.

namespace qoz {

class Buffer;

// False when the buffer is queued already.
bool queueAsyncLoad(Buffer* buffer);
// Joins a loader that has ended and starts it again while entries wait.
void updateAsync();
// Takes a buffer that is about to be destroyed out of the queue and waits until no thread uses it.
void forgetAsyncLoad(Buffer* buffer);
// Waits for the loader to end (the queue is empty once every buffer is gone) and joins it.
void stopAsync();

// The processor count the decoders are limited to (read from the system at the first queueing when 0),
// and the most decoder threads that ran at once since the last reset.
void setAsyncProcessorCount(int count);
int asyncPeakDecoders();
void resetAsyncPeakDecoders();

} // namespace qoz
