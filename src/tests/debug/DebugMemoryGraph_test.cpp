// The dashboard's measurements and graph: sound buffers with their in-memory files and the streams of
// playing players, video frame queues, the bounded history, the graph's scale, grid and series, and the
// label that wraps only between its figures.

#include <algorithm>
#include <cmath>

#include <qoz/sound.h>
#include <qoz/source.h>
#include <tarvoui/dataset.h>
#include <videoplayer/TheoraFrameQueue.h>
#include <videoplayer/TheoraVideoClip.h>
#include <vorn/debug/DebugMemoryGraph.h>
#include <vorn/debug/DebugTextureList.h>
#include <vorn/testing/mediatesting.h>
#include <yktypes/exceptions.h>
#include <yktypes/stream.h>

using namespace vorn;

namespace {

using vorn::testing::MediaTest;

// These tests check the dashboard's memory figures against sizes worked out from the same live
// objects, then the history, graph and label built from them. The sound and video tests run on the
// media fixture, because they need real buffers, streams and clips in a scene. The later tests
// need no engine objects: `constant` makes samples, `History` stores them, and `graph` turns them
// into a flat list of vertices. `segments` pairs those vertices into lines, so a test can pick out
// a series, the grid or the frame by colour and by drawing order.
class DashboardMemoryTest : public MediaTest {};

TEST_F(DashboardMemoryTest, SoundsCountTheirBuffersWithTheFileKeptInMemory)
{
    qoz::manager->createCategory("debugtabs_ram", qoz::LoadNow, qoz::Ram);
    qoz::Sound* ram = qoz::manager->createSound("data/chapters/media/audio/fx/chime.wav", "debugtabs_ram", "debugtabs.");
    ASSERT_NE(ram, nullptr);
    ram->getBuffer()->prepare();
    ASSERT_TRUE(ram->getBuffer()->isLoaded());
    ASSERT_NE(ram->getBuffer()->getSource(), nullptr);
    const int fileSize = yktypes::Resource::getSize("data/chapters/media/audio/fx/chime.wav");
    // A sound kept in memory costs its loaded buffer plus the whole file behind it, so both sizes
    // are added. Both are whole numbers, which a double holds exactly, hence the exact comparison.
    EXPECT_EQ(debugmemory::audioBytes({{"ram", ram}}, {}), double(ram->getBuffer()->getSize() + fileSize));

    // A streamed sound's buffer is not loaded as a whole: only a playing player's stream counts.
    qoz::Sound* streamed = qoz::manager->_getSound("media.forest");
    ASSERT_NE(streamed, nullptr);
    qoz::Player* player = qoz::manager->createPlayer("media.forest");
    // The player exists but has not started, so neither it nor the streamed sound adds a byte.
    EXPECT_EQ(debugmemory::audioBytes({{"forest", streamed}}, {player}), 0.0);
    player->play();
    ASSERT_TRUE(player->isPlaying());
    const double stream = player->getBuffer()->getStream().getDataSize();
    EXPECT_GT(stream, 0.0);
    // The sound list is left empty to show that the stream's bytes come from the player alone.
    EXPECT_EQ(debugmemory::audioBytes({}, {player}), stream);

    const debugmemory::Usage usage = debugmemory::measure(nullptr);
    // `measure` takes every sound and player of the manager and reports in units of 1048576 bytes
    // (1024 x 1024), so the byte count is divided before comparing.
    EXPECT_FLOAT_EQ(usage.audio,
                    float(debugmemory::audioBytes(qoz::manager->getSounds(), qoz::manager->getPlayers()) / 1048576.0));
    EXPECT_FLOAT_EQ(usage.total, usage.textures + usage.video + usage.audio);
    player->stop();
    qoz::manager->destroyPlayer(player);
}

TEST_F(DashboardMemoryTest, VideosCountTheirFrameQueues)
{
    auto* plain = new VornVideoObject("debugtabs_video", vtypes::Rectangle(0, 0, 32, 24));
    auto* alpha = new VornVideoObject("debugtabs_alpha", vtypes::Rectangle(0, 0, 32, 24));
    auto* none = new VornVideoObject("debugtabs_none", vtypes::Rectangle(0, 0, 32, 24));
    for (VornVideoObject* video : {plain, alpha, none})
        scene->attachAndRegisterChild(video);
    // `none` is left without a clip on purpose: it stands in the scene but must add nothing to the
    // sum.
    for (VornVideoObject* video : {plain, alpha}) {
        ASSERT_TRUE(video->setProperty("video", "debugtabs_clip"));
        video->createClip();
        ASSERT_NE(video->getClip(), nullptr);
    }
    ASSERT_TRUE(alpha->setProperty("video_alpha", "1"));
    ASSERT_TRUE(alpha->isVideoAlpha());
    // The clip's picture size, as decoded (the 32 x 24 picture lies in a 32 x 32 frame).
    const double pixels = plain->getClip()->getWidth() * plain->getClip()->getHeight();
    EXPECT_EQ(pixels, 32.0 * 32.0);
    const double frames = plain->getClip()->getFrameQueue()->getSize();
    EXPECT_GT(frames, 0.0);
    // Each queued frame takes three bytes per pixel, or four with alpha. A queue of 8 frames would
    // give 1024 x 8 x 3 = 24576 bytes here and 32768 for the alpha video.
    EXPECT_EQ(debugmemory::videoBytes({plain}), pixels * frames * 3.0);
    EXPECT_EQ(debugmemory::videoBytes({alpha}), pixels * frames * 4.0);
    EXPECT_EQ(debugmemory::videoBytes({none}), 0.0);
    // The factor 7 is 3 for the plain video, 4 for the alpha one and 0 for the one without a clip.
    EXPECT_FLOAT_EQ(debugmemory::measure(scene).video, float(pixels * frames * 7.0 / 1048576.0));

    // The texture tab names a video's texture after its object.
    yarray<ystr> videoLines;
    for (const TextureListEntry& entry : debugtextures::scan(nullptr).entries)
        if (entry.line.find("tarvovideo/") != ystr::npos)
            videoLines.push_back(entry.line);
    // Sorting makes the comparison independent of the order in which the scan lists its textures.
    std::sort(videoLines.begin(), videoLines.end());
    EXPECT_EQ(videoLines, yarray<ystr>({"[c:00FF00]tarvovideo/debugtabs_alpha[/c]", "[c:00FF00]tarvovideo/debugtabs_video[/c]"}));
    chapter->destroyObjects(scene);
    // The fixture's pointer is cleared because the scene it named has just been destroyed.
    scene = nullptr;
}

TEST_F(DashboardMemoryTest, ClipsWithoutFramesCountNothingAndBreakNothing)
{
    // A file with the stream's headers and no frame, and one cut off inside its headers.
    for (const char* name : {"debugtabs_empty", "debugtabs_cut"}) {
        SCOPED_TRACE(name);
        auto* video = new VornVideoObject(ystr(name) + "_object", vtypes::Rectangle(0, 0, 32, 24));
        scene->attachAndRegisterChild(video);
        ASSERT_TRUE(video->setProperty("video", name));
        // Creating the clip may fail or succeed for these files. The test accepts either and goes
        // on with whatever clip the object holds afterwards.
        try {
            video->createClip();
        } catch (const yktypes::exception&) {
        }
        TheoraVideoClip* clip = video->getClip();
        // The expected size follows the state actually reached: no clip or no queue means zero,
        // otherwise width x height x frames x 3, as alpha is not set.
        const double expected = clip && clip->getFrameQueue()
                                    ? double(clip->getWidth()) * clip->getHeight() * clip->getFrameQueue()->getSize() * 3.0
                                    : 0.0;
        EXPECT_EQ(debugmemory::videoBytes({video}), expected);
        video->update(0.1f);
        const TextureScan scan = debugtextures::scan(scene);
        EXPECT_GE(scan.ramBytes, scan.vramBytes);
        chapter->destroyObjects(video);
    }
}

// The arguments run textures, video, audio, while the label prints audio before video. The total
// is always their sum, so a sample cannot contradict itself.
debugmemory::Usage constant(float textures, float video, float audio)
{
    return debugmemory::Usage{textures, video, audio, textures + video + audio};
}

TEST(DashboardHistory, TheSampleAfterTheLastPlaceDropsTheOldestOfEverySeries)
{
    debugmemory::History history;
    // One sample more than the 256 places: sample 0 falls out, the texture series then runs from 1
    // to 256, and the oldest total is 1 + 1 + 2 = 4.
    for (int i = 0; i < 257; ++i)
        history.add(constant(float(i), 1.0f, 2.0f));
    for (const yarray<float>* series : {&history.totalHistory, &history.textureHistory, &history.videoHistory,
                                        &history.audioHistory})
        EXPECT_EQ(series->size(), 256u);
    EXPECT_EQ(history.textureHistory.front(), 1.0f);
    EXPECT_EQ(history.textureHistory.back(), 256.0f);
    EXPECT_EQ(history.totalHistory.front(), 4.0f);
}

struct Segment {
    debugmemory::Vertex from;
    debugmemory::Vertex to;
};

std::vector<Segment> segments(const yarray<debugmemory::Vertex>& points)
{
    std::vector<Segment> result;
    // Vertices 0 and 1 form the first line, 2 and 3 the next. Testing `i + 1` against the size
    // keeps an empty list from wrapping below zero and leaves out an unpaired last vertex.
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        result.push_back(Segment{points[i], points[i + 1]});
    return result;
}

// Only the start vertex's colour is compared, so a line counts under the colour it begins with.
int countColored(const std::vector<Segment>& all, const tarvo::Color& color)
{
    return int(std::count_if(all.begin(), all.end(), [&](const Segment& s) { return s.from.color == color; }));
}

TEST(DashboardGraph, AConstantFortyMegabytesRunsAtOneFifthUnderTwoGridLines)
{
    debugmemory::History history;
    for (int i = 0; i < 10; ++i)
        history.add(constant(30.0f, 4.0f, 6.0f));
    const float w = 255.0f;
    const float h = 100.0f;
    const yarray<debugmemory::Vertex> points = debugmemory::graph(w, h, 10, history);
    ASSERT_EQ(points.size() % 2, 0u);
    const std::vector<Segment> all = segments(points);

    int horizontalGrid = 0;
    // The grid lines lie on the same heights as two frame edges; the grey colour tells them apart
    // from the white frame.
    for (const Segment& s : all)
        if (s.from.color == tarvo::Color::grey && s.from.y == s.to.y) {
            ++horizontalGrid;
            EXPECT_TRUE(s.from.y == h / 2.0f || s.from.y == -h / 2.0f) << s.from.y;
            EXPECT_EQ(s.from.x, -w / 2.0f);
            EXPECT_EQ(s.to.x, w / 2.0f);
        }
    EXPECT_EQ(horizontalGrid, 2);

    // Nine segments per series; the total is white like the four edges of the frame.
    EXPECT_EQ(countColored(all, tarvo::Color::green), 9);
    EXPECT_EQ(countColored(all, tarvo::Color::cyan), 9);
    EXPECT_EQ(countColored(all, tarvo::Color::yellow), 9);
    EXPECT_EQ(countColored(all, tarvo::Color::white), 9 + 4);
    // Counting back over the 4 frame edges and the 9 segments of the total lands on the first
    // segment of the total, which holds the newest sample because the series is drawn from right
    // to left.
    const Segment& newestTotal = all[all.size() - 4 - 9];
    // With a height of 100, 40 MB lies at 20 - 50 = -30, one fifth of the way up from the lower
    // edge at -50.
    EXPECT_FLOAT_EQ(newestTotal.from.y, h / 5.0f - h / 2.0f);
    EXPECT_FLOAT_EQ(newestTotal.from.x, w / 2.0f);
    EXPECT_FLOAT_EQ(newestTotal.to.x, w / 2.0f - w / 255.0f);
    // The frame closes the graph last.
    EXPECT_FLOAT_EQ(all.back().from.x, -w / 2.0f);
    EXPECT_FLOAT_EQ(all.back().from.y, h / 2.0f);
    EXPECT_FLOAT_EQ(all.back().to.y, -h / 2.0f);
}

TEST(DashboardGraph, OneSampleDrawsOnlyTheGridAndTheFrame)
{
    // Zero is tried because a scale taken from an all-zero history could divide by zero; the
    // finite check below would show it.
    for (float megabytes : {0.0f, 40.0f}) {
        debugmemory::History history;
        history.add(constant(megabytes, 0.0f, 0.0f));
        const std::vector<Segment> all = segments(debugmemory::graph(200.0f, 100.0f, 1, history));
        EXPECT_EQ(countColored(all, tarvo::Color::white), 4);
        EXPECT_EQ(countColored(all, tarvo::Color::green), 0);
        // Grey and the four white edges make up the whole list, which also rules out cyan and
        // yellow lines.
        EXPECT_EQ(int(all.size()), countColored(all, tarvo::Color::grey) + 4);
        for (const Segment& s : all)
            for (float value : {s.from.x, s.from.y, s.to.x, s.to.y})
                EXPECT_TRUE(std::isfinite(value));
    }
}

TEST(DashboardGraph, TheVerticalGridMovesOneStepLeftPerSample)
{
    debugmemory::History history;
    history.add(constant(1.0f, 0.0f, 0.0f));
    const float w = 255.0f;  // one step per unit
    // Adding half the width turns the centred x into a distance from the left edge. The result -1
    // means no vertical grid line was found, a value none of the checks expects.
    auto firstVertical = [&](int samples) {
        for (const Segment& s : segments(debugmemory::graph(w, 100.0f, samples, history)))
            if (s.from.color == tarvo::Color::grey && s.from.x == s.to.x)
                return s.from.x + w / 2.0f;
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(firstVertical(0), 50.0f);
    EXPECT_FLOAT_EQ(firstVertical(1), 49.0f);
    // The first line stands at 50 - samples % 50, so 49 samples give 1 and 50 start over at 50.
    // The sample count moves it, as the history keeps its single entry throughout.
    EXPECT_FLOAT_EQ(firstVertical(49), 1.0f);
    EXPECT_FLOAT_EQ(firstVertical(50), 50.0f);
}

TEST(DashboardGraph, TheLabelBreaksOnlyBetweenItsFigures)
{
    debugmemory::History history;
    // An empty history reads as zeros. Within a figure the spaces are no-break ones, so only the
    // plain spaces between figures allow a line break.
    EXPECT_EQ(debugmemory::label(history),
              "[c:00FF00]Textures:\u00A00.0\u00A0MB[/c] [c:FFFF00]Audio:\u00A00.0\u00A0MB[/c] "
              "[c:00FFFF]Video:\u00A00.0\u00A0MB[/c] TOTAL:\u00A00.0\u00A0MB");
    // The total is 12.34 + 0.5 + 3 = 15.84, shown as 15.8.
    history.add(constant(12.34f, 0.5f, 3.0f));
    EXPECT_EQ(debugmemory::label(history),
              "[c:00FF00]Textures:\u00A012.3\u00A0MB[/c] [c:FFFF00]Audio:\u00A03.0\u00A0MB[/c] "
              "[c:00FFFF]Video:\u00A00.5\u00A0MB[/c] TOTAL:\u00A015.8\u00A0MB");
}

}  // namespace
