// The loading step's count for videos: a video weighs three units, one for each buffering threshold
// its clip's frame queue passes, with a clip double whose queue the test fills.

#include <vorn/testing/scenetesting.h>

#include <videoplayer/TheoraFrameQueue.h>
#include <videoplayer/TheoraVideoClip.h>
#include <videoplayer/TheoraVideoFrame.h>

namespace {

using vorn::testing::SceneTest;
using Trace = std::vector<std::string>;

// A clip without decoder: a queue of ten small frames, of which the test marks some ready.
class ClipDouble : public TheoraVideoClip {
public:
    ClipDouble() : TheoraVideoClip(nullptr, TheoraOutputMode::Bgra, 10, false)
    {
        width = 2;
        height = 2;
        stride = 2;
        createFrameQueue();
    }
    void fill(int ready)
    {
        TheoraMutex::ScopeLock lock(frameQueue->getMutex());
        int i = 0;
        for (TheoraVideoFrame* frame : frameQueue->getFrames())
            frame->ready = i++ < ready;
    }
    void executeSeek() override {}
    bool readData() override { return false; }
    float decodeAudio() override { return 0.0f; }
    void load(TheoraDataSource*) override {}
    void restart() override {}
    std::string getDecoderName() override { return "double"; }
    bool decodeNextFrame() override { return false; }
    void checkDecodedAudio() override {}
};

// An engine video holding the double: nothing plays, the loading step only counts its queue.
class BufferingVideo : public VornVideoObject {
public:
    BufferingVideo(int ready, bool seeking) : VornVideoObject("video", vtypes::Rectangle(0, 0, 2, 2))
    {
        auto* double_ = new ClipDouble;
        double_->fill(ready);
        if (seeking)
            double_->seekFrame = 0;
        clip = double_;
    }
    ~BufferingVideo() override
    {
        delete clip;
        clip = nullptr;
    }
    void update(float timeDelta) override { tarvoui::ImageBox::update(timeDelta); }
    void drawContent() override {}
};

// A scene of ch1 without background whose tree gets the video while it activates.
class VideoScene : public Scene {
public:
    VideoScene(Chapter* chapter, int& ready, bool& seeking)
        : Scene(chapter, "clips", "clips.scene"), ready(ready), seeking(seeking)
    {
        script = "";
    }
    ystr getScript() override
    {
        if (rootObject)
            rootObject->attachAndRegisterChild(new BufferingVideo(ready, seeking));
        return Scene::getScript();
    }
    void onActivate() override
    {
        skipDefaultBackground = true;
        Scene::onActivate();
    }
    int& ready;
    bool& seeking;
};

class LoadWeightTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Chapter* ch1 = getChapter("ch1");
        ch1->load();
        ch1->registerScene(new VideoScene(ch1, ready, seeking));
    }
    int ready = 0;
    bool seeking = false;
};

TEST_F(LoadWeightTest, AVideoCountsOneUnitForEachBufferingThresholdItsQueuePasses)
{
    struct Case {
        int ready;  // of ten frames
        bool seeking;
        Trace updates;  // after the first loading step of an in-game load
        bool loading;
    };
    const Case cases[] = {
        {0, false, {}, true},
        {3, false, {}, true},  // 30 % is not above the first threshold
        {4, false, {"OnUpdateLoading(0.333333)"}, true},
        {4, true, {}, true},  // a pending seek counts nothing
        {7, false, {"OnUpdateLoading(0.666667)"}, true},
        {9, false, {"OnUpdateLoading(0.666667)"}, true},
        {10, false, {"OnUpdateLoading(1)"}, false},
    };
    recordUiHooks({"OnUpdateLoading"});
    for (const Case& c : cases) {
        switchTo("ch1.room1");
        ready = c.ready;
        seeking = c.seeking;
        switchScene("ch1.clips", "", 0.0f, "");
        clearTrace();  // the switch's own report of 0
        frames(1);
        EXPECT_EQ(trace(), c.updates) << c.ready << " ready, seeking " << c.seeking;
        EXPECT_EQ(ui->isLoading(), c.loading) << c.ready << " ready, seeking " << c.seeking;
        // A queue that never fills leaves the load to its time limit.
        ASSERT_TRUE(finishLoading());
    }
}

} // namespace
