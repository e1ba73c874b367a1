// Resident memory of the demo's landing page, read from /proc/self/status: the player's start-up (its
// configuration, scene types and UI root) runs here on SDL's offscreen driver, the environment of CI and
// of every headless test, and the page is drawn frame after frame. What it holds after the long run
// stays within 10 % of what it held after the first 500 frames: nothing grows with the frames drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <tarvo/delegates.h>
#include <tarvo/tarvo.h>
#include <tarvo/window.h>
#include <vornplayer/PlayerGame.h>
#include <yktypes/testing/procstatus.h>
#include <yktypes/testing/tempdir.h>

namespace {

constexpr int kEarlyFrame = 500;
constexpr int kLastFrame = 5000;

using yktypes::testing::statusKilobytes;

// Stands in front of the game's frame delegate: reads the resident memory after the early frame and
// after the last one, where it ends the run.
class ResidentSampler : public tarvo::UpdateDelegate {
public:
    void attach()
    {
        if (!tarvo::window || !tarvo::window->updateDelegate)
            return;
        game = tarvo::window->updateDelegate;
        tarvo::window->updateDelegate = this;
    }
    bool onUpdate(float timeDelta) override
    {
        const bool keepGoing = game->onUpdate(timeDelta);
        ++frames;
        if (frames == kEarlyFrame)
            early = statusKilobytes("VmRSS");
        if (frames < kLastFrame)
            return keepGoing;
        last = statusKilobytes("VmRSS");
        return false;
    }

    tarvo::UpdateDelegate* game = nullptr;
    int frames = 0;
    long early = -1, last = -1;
};

ResidentSampler sampler;

}  // namespace

// The player's start-up on the demo's folder (vorn-player's own, without its scripted run).
void appInit(const yarray<ystr>&)
{
    if (chdir(VORN_DEMO_DIR) != 0)
        return;
    vornplayer::startGame();
    sampler.attach();
}

void appDestroy()
{
    vornplayer::stopGame();
}

namespace {

TEST(DemoMemory, TheLandingPageHoldsNoMoreAfterManyFrames)
{
    yktypes::testing::TempDir folder;
    const std::string data = folder / "data";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    const char* const argv[] = {"demo-memory"};
    EXPECT_EQ(tarvo::runStandardMain(1, argv), 0);
    std::printf("resident after %d frames: %ld kB, after %d: %ld kB\n", kEarlyFrame, sampler.early, sampler.frames,
                sampler.last);
    ASSERT_EQ(sampler.frames, kLastFrame);
    ASSERT_GT(sampler.early, 0);
    EXPECT_LE(double(sampler.last), 1.1 * double(sampler.early))
        << "after " << kEarlyFrame << " frames " << sampler.early << " kB, after " << kLastFrame << " " << sampler.last
        << " kB";
}

}  // namespace
