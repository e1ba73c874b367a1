// A buffer object written front to back and reused from its start when full, for vertices and
// indices that are drawn once. Its store is specified once: re-specifying a large store makes the
// driver allocate and clear it again, which stalls the frame it happens in.
//
// The ring is cut into segments. A segment that writing has passed is fenced after the draws that
// read it; before writing enters a segment again, its fence must have passed, so a write never
// touches data an unfinished draw may still read. With several segments per ring the fences are old
// when they are waited for, and the wait costs nothing.
//
// Where the driver can keep a buffer mapped while it draws from it (ARB_buffer_storage), the store is
// mapped once, persistently and coherently, and every batch is written straight into it: mapping and
// unmapping for each batch costs a driver allocation per draw. Elsewhere each batch maps its range.
#pragma once

#include <GL/glcorearb.h>

#include <cstddef>

namespace tarvo {

class GlStreamRing {
public:
    static constexpr int segmentCount = 8;

    // Makes the buffer object with `capacity` bytes (a multiple of the segment count) and binds it
    // to `target`, mapped for good when `persistent` is asked for and the driver allows it. Needs the
    // OpenGL entry points loaded.
    void create(GLenum target, size_t capacity, bool persistent);
    void destroy();

    // Binds the buffer to its target and maps room for `bytes` bytes (at most half the capacity)
    // starting at a multiple of `align`; `offset` receives where they start. Null when OpenGL
    // refuses the mapping. Every map is followed by `unmap` before drawing.
    void* map(size_t bytes, size_t align, size_t* offset);
    void unmap();
    // Whether the store stays mapped (map and unmap then only hand out and close ranges of it).
    bool isPersistent() const { return persistentData != nullptr; }
    // Called after the draw that reads what was mapped last: fences the segments writing has passed,
    // so that the fence follows the draws that read them.
    void fencePassedSegments();

    GLuint name() const { return buffer; }

private:
    // Fences the segments written since their last fence that the range [first, last] leaves.
    void fenceLeftSegments(int first, int last);
    void waitForSegment(int segment);

    GLenum target = 0;
    GLuint buffer = 0;
    char* persistentData = nullptr;  // the whole store, while it is mapped for good
    size_t capacity = 0;
    size_t segmentSize = 0;
    size_t position = 0;
    GLsync fences[segmentCount] = {};
    bool written[segmentCount] = {};  // written since the segment's last fence
};

}  // namespace tarvo
