#include "rendersystems/opengl/glstreamring.h"

#include "rendersystems/opengl/glfunctions.h"

namespace tarvo {

void GlStreamRing::create(GLenum newTarget, size_t newCapacity, bool persistent) {
    target = newTarget;
    capacity = newCapacity;
    segmentSize = capacity / segmentCount;
    position = 0;
    for (int s = 0; s < segmentCount; ++s) {
        fences[s] = nullptr;
        written[s] = false;
    }
    persistentData = nullptr;
    gl::GenBuffers(1, &buffer);
    gl::BindBuffer(target, buffer);
    if (persistent && gl::BufferStorage) {
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        while (gl::GetError() != GL_NO_ERROR) {
        }
        gl::BufferStorage(target, GLsizeiptr(capacity), nullptr, flags);
        if (gl::GetError() == GL_NO_ERROR)
            persistentData = static_cast<char*>(gl::MapBufferRange(target, 0, GLsizeiptr(capacity), flags));
        if (persistentData) return;
        // An immutable store cannot be specified again: a buffer the driver would not map starts over.
        gl::DeleteBuffers(1, &buffer);
        gl::GenBuffers(1, &buffer);
        gl::BindBuffer(target, buffer);
    }
    gl::BufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
}

void GlStreamRing::destroy() {
    for (int s = 0; s < segmentCount; ++s) {
        if (!fences[s]) continue;
        // One fence may stand for several segments.
        for (int other = s + 1; other < segmentCount; ++other)
            if (fences[other] == fences[s]) fences[other] = nullptr;
        gl::DeleteSync(fences[s]);
        fences[s] = nullptr;
    }
    // Deleting a mapped buffer unmaps it.
    persistentData = nullptr;
    if (buffer) gl::DeleteBuffers(1, &buffer);
    buffer = 0;
    capacity = segmentSize = position = 0;
}

void GlStreamRing::fenceLeftSegments(int first, int last) {
    GLsync fence = nullptr;
    for (int s = 0; s < segmentCount; ++s) {
        if (!written[s] || (s >= first && s <= last)) continue;
        // Every draw issued so far comes before this fence, those reading the segment included.
        if (!fence) fence = gl::FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        fences[s] = fence;
        written[s] = false;
    }
}

void GlStreamRing::waitForSegment(int segment) {
    GLsync fence = fences[segment];
    if (!fence) return;
    for (;;) {
        const GLenum result = gl::ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 100000000u);
        if (result != GL_TIMEOUT_EXPIRED) break;  // passed, or the wait failed (nothing to wait for)
    }
    bool shared = false;
    fences[segment] = nullptr;
    for (int s = 0; s < segmentCount; ++s) shared = shared || fences[s] == fence;
    if (!shared) gl::DeleteSync(fence);
}

void* GlStreamRing::map(size_t bytes, size_t align, size_t* offset) {
    size_t start = (position + align - 1) / align * align;
    if (start + bytes > capacity) start = 0;
    const int first = int(start / segmentSize);
    const int last = int((start + bytes - 1) / segmentSize);
    fenceLeftSegments(first, last);
    for (int s = first; s <= last; ++s) {
        if (!written[s]) waitForSegment(s);
        written[s] = true;
    }
    position = start + bytes;
    *offset = start;
    if (persistentData) return persistentData + start;
    gl::BindBuffer(target, buffer);
    // The range lies in segments no pending draw reads: no synchronisation is needed.
    const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    return gl::MapBufferRange(target, GLintptr(start), GLsizeiptr(bytes), access);
}

void GlStreamRing::unmap() {
    // A coherent mapping shows what was written to the draws that follow without a flush.
    if (!persistentData) gl::UnmapBuffer(target);
}

void GlStreamRing::fencePassedSegments() {
    const int head = int(position / segmentSize) % segmentCount;
    fenceLeftSegments(head, head);
}

}  // namespace tarvo
