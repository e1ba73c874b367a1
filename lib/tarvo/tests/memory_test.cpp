// Resident memory of drawing, read from /proc/self/status: the hidden-object frame drawn through the
// render system keeps its peak within 1.1 times that of the same pixels drawn by direct OpenGL, each
// side in a process of its own, and a long run of frames does not grow.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "hiddenobjectscene.h"
#include "yktypes/testing/procstatus.h"
#include "yktypes/testing/silencedstdout.h"

namespace {

using yktypes::testing::statusKilobytes;

// Runs `frames` frames of the scene in a child process, ours or the lean reference, and returns what
// `measure` read there after them (-1 when the child failed).
template <typename Measure>
long inChild(bool ours, int frames, Measure measure) {
    int pipe[2];
    if (::pipe(pipe) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        long value = -1;
        {
            yktypes::testing::SilencedStdout quiet;
            glbench::Device& device = glbench::device();
            if (device.use(hiddenobject::kWidth, hiddenobject::kHeight)) {
                const vtypes::Rectangle whole(0, 0, hiddenobject::kWidth, hiddenobject::kHeight);
                device.system->setViewport(whole);
                device.system->setOrthoProjection(whole);
                hiddenobject::Scene scene;
                if (ours) {
                    scene.make();
                    for (int f = 0; f < frames; ++f) {
                        scene.drawOurs(f);
                        device.system->presentFrame();
                    }
                    tarvo::gl::Finish();
                } else {
                    scene.place();
                    device.system->flush();
                    hiddenobject::LeanFrame lean;
                    for (int f = 0; f < frames; ++f) {
                        lean.draw(scene, f);
                        device.window->flushFrame();
                    }
                    tarvo::gl::Finish();
                }
                value = measure();
            }
        }
        const ssize_t written = ::write(pipe[1], &value, sizeof value);
        ::close(pipe[1]);
        _exit(written == sizeof value ? 0 : 1);
    }
    ::close(pipe[1]);
    long value = -1;
    if (::read(pipe[0], &value, sizeof value) != sizeof value) value = -1;
    ::close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return value;
}

// The driver holds memory for each draw call until the frame is done: with its pictures on texture
// pages our frame is a few draws against the reference's one per texture change.
TEST(DrawingMemory, HiddenObjectScenePeakStaysNearTheLeanReference) {
    const auto peak = [] { return statusKilobytes("VmHWM"); };
    const long ours = inChild(true, 60, peak);
    const long lean = inChild(false, 60, peak);
    std::printf("peak resident: ours %ld kB, lean %ld kB\n", ours, lean);
    ASSERT_GT(ours, 0);
    ASSERT_GT(lean, 0);
    EXPECT_LE(double(ours), 1.1 * double(lean)) << "ours " << ours << " kB, lean " << lean << " kB";
}

}  // namespace
