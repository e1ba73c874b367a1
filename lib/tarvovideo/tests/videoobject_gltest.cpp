// A decoded frame drawn by the OpenGL render system on Mesa's software rasteriser, read back with a
// screenshot.

#include "gltesting.h"

#include "tarvovideo/tarvovideo.h"
#include "tarvovideo/videoobject.h"

#include <tarvoui/dataset.h>
#include <tarvoui/tarvoui.h>
#include <videoplayer/TheoraVideoManager.h>
#include <yktypes/testing/tempdir.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using tarvoui::testing::Rgb;

class VideoGlDrawing : public tarvoui::testing::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        tarvoui::init();
        tarvovideo::init(1);
    }
    void TearDown() override
    {
        tarvoui::destroy();
        delete tarvovideo::videoManager;
        tarvovideo::videoManager = nullptr;
    }

    yktypes::testing::TempDir dir;
    yktypes::testing::WorkingDir cwd{dir.path};
};

bool near(const Rgb& actual, const Rgb& expected)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(actual[i] - expected[i]) > 24)
            return false;
    return true;
}

TEST_F(VideoGlDrawing, ShowsTheColoursOfADecodedFrame)
{
    dir.write("video/colours.ogv", yktypes::testing::slurp(std::string(TARVOVIDEO_FIXTURES) + "/colours.ogv"));
    dir.write("scene.dts", R"(<Dataset><Object type="VideoObject" name="video" rect="16,16,64,32" video="colours"/></Dataset>)");
    auto* scene = new tarvoui::Dataset("scene.dts", "");
    scene->load();
    auto* object = scene->getObject<tarvovideo::VideoObject>("video");
    // The bound only ends a wait for a decoder that never delivers.
    for (int i = 0; i < 4000 && (!object->getVideoImage() || object->getImage() != object->getVideoImage()); ++i) {
        object->draw();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(object->getVideoImage(), nullptr);
    ASSERT_EQ(object->getImage(), object->getVideoImage());
    tarvo::renderSystem->clear(true, false);
    object->draw();
    const Shot shot = shoot();
    ASSERT_EQ(shot.width, W);

    // The 32x16 video is drawn twice its size: red on the left, blue on the right.
    struct Probe {
        int x, y;
        Rgb expected;
    } const probes[] = {
        {24, 24, {255, 0, 0}}, {44, 40, {255, 0, 0}}, {52, 24, {0, 0, 255}},
        {72, 40, {0, 0, 255}}, {8, 8, {0, 0, 0}},     {100, 70, {0, 0, 0}},
    };
    for (const Probe& p : probes) {
        const Rgb actual = shot.at(p.x, p.y);
        EXPECT_TRUE(near(actual, p.expected)) << "at " << p.x << ", " << p.y << ": " << actual[0] << " " << actual[1]
                                              << " " << actual[2];
    }
}

}  // namespace
