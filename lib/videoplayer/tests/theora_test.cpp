// The Theora decoder on small videos made by ffmpeg: loading, pictures, looping, seeking and broken files.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Theora/TheoraVideoClip_Theora.h"
#include "testmanager.h"
#include "videoplayer/TheoraAudioInterface.h"
#include "videoplayer/TheoraException.h"
#include "videoplayer/TheoraFrameQueue.h"
#include "videoplayer/TheoraTimer.h"
#include "videoplayer/TheoraVideoFrame.h"
#include "yktypes/testing/tempdir.h"

using yktypes::testing::TempDir;
using yktypes::testing::slurp;

namespace {

TheoraDataSource* memorySource(const std::string& bytes, const std::string& name = "clip.ogv")
{
    // The copy lives on the heap because the source goes on reading it after this function
    // returns. The extra byte keeps the array from being zero-sized for an empty file.
    unsigned char* data = new unsigned char[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), data);
    return new TheoraMemoryFileDataSource(data, int(bytes.size()), name);
}

// Decodes until a ready frame is at the front (the decoder steps of one worker).
TheoraVideoFrame* nextDecoded(TheoraVideoClip* clip, int maxSteps = 200)
{
    // The step limit ends the loop for clips that never yield a picture. The front is checked
    // before each step, so a frame that is already waiting costs no decoding.
    for (int i = 0; i < maxSteps; ++i) {
        if (TheoraVideoFrame* frame = clip->getFrameQueue()->getFirstAvailableFrame()) return frame;
        // A pending seek is carried out before the next decoding step, so that the step continues
        // from the new position.
        if (clip->seekFrame >= 0) clip->executeSeek();
        clip->decodeNextFrame();
    }
    // One last look, since the final step may have produced the frame. Null means that no picture
    // came within the limit.
    return clip->getFrameQueue()->getFirstAvailableFrame();
}

// Takes frames off the front in order and returns their numbers and passes, decoding as needed.
std::vector<std::pair<unsigned, int>> takeFrames(TheoraVideoClip* clip, int count)
{
    std::vector<std::pair<unsigned, int>> taken;
    for (int i = 0; i < count; ++i) {
        // Null ends the list early, so callers can ask for more frames than the file has and count
        // what they get.
        TheoraVideoFrame* frame = nextDecoded(clip);
        if (frame == nullptr) break;
        // Number and pass are read before the pop, because the pop frees the frame for reuse.
        taken.push_back({frame->frameNumber, frame->iteration});
        clip->getFrameQueue()->popLocked();
    }
    return taken;
}

// The file with big-endian fields of its first Theora header replaced (page checksum made good again): the
// frame width in 16-pixel blocks at byte 10, the frame rate at bytes 22 and 26.
std::string withHeaderField(std::string bytes, int offset, int size, unsigned value)
{
    unsigned char* page = reinterpret_cast<unsigned char*>(&bytes[0]);
    // Byte 26 of an Ogg page holds the number of segments. The table of their sizes follows, and
    // the packet data begins right after that table.
    int segments = page[26];
    int headerBytes = 27 + segments, bodyBytes = 0;
    // The size of the body is the sum of the segment table: a single entry of 42 means a 42-byte
    // body behind a 28-byte header.
    for (int i = 0; i < segments; ++i) bodyBytes += page[27 + i];
    unsigned char* packet = page + headerBytes;
    // Writes the highest byte first: 1100 in two bytes becomes 4 and 76, since 4 * 256 + 76 =
    // 1100.
    for (int b = 0; b < size; ++b) packet[offset + b] = (unsigned char)(value >> (8 * (size - 1 - b)));
    ogg_page og{page, headerBytes, packet, bodyBytes};
    // libogg discards a page whose checksum does not match, so without this the decoder would
    // never see the changed field.
    ogg_page_checksum_set(&og);
    return bytes;
}

// The file's pages, each rewritten by change (which returns false to drop the page), checksums made good.
template <typename Change>
std::string rewritePages(const std::string& bytes, Change change)
{
    std::string out;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // libogg owns this buffer. ogg_sync_wrote then tells it how many of the bytes are valid.
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, long(bytes.size()));
    ogg_page page;
    // Stops at the first result other than 1, that is when no complete page is left or bytes had
    // to be skipped.
    while (ogg_sync_pageout(&sync, &page) == 1) {
        // The page points into libogg's buffer, so its two parts are copied before the callback
        // may change them.
        std::string header(reinterpret_cast<char*>(page.header), size_t(page.header_len));
        std::string body(reinterpret_cast<char*>(page.body), size_t(page.body_len));
        // The copy points into the two strings, so whatever change writes lands directly in what
        // is appended below. It may alter bytes but not the lengths.
        ogg_page copy{reinterpret_cast<unsigned char*>(&header[0]), page.header_len,
                      reinterpret_cast<unsigned char*>(&body[0]), page.body_len};
        if (!change(copy)) continue;
        // Has to come after the callback, because the checksum covers the edited header and body.
        ogg_page_checksum_set(&copy);
        out += header + body;
    }
    ogg_sync_clear(&sync);
    return out;
}

std::string withFrameRate(const std::string& bytes, unsigned numerator, unsigned denominator)
{
    // The numerator is the 4-byte field at 22 and the denominator the one at 26. The checksum is
    // computed twice, which does no harm.
    return withHeaderField(withHeaderField(bytes, 22, 4, numerator), 26, 4, denominator);
}

}  // namespace

TEST(TheoraDecoder, LoadsSizeRateAndLengthAndDecodesTheFirstPicture)
{
    LogCapture log;
    TestManager manager;
    for (const char* name : {"av.ogv", "video.ogv"}) {
        TheoraVideoClip* clip = manager.createVideoClip(fixture(name), TheoraOutputMode::Rgb, 4);
        EXPECT_EQ(clip->getName(), fixture(name));
        EXPECT_EQ(clip->getDecoderName(), "Theora");
        EXPECT_EQ(clip->getWidth(), 64);
        EXPECT_EQ(clip->getHeight(), 48);
        EXPECT_EQ(clip->getSubFrameWidth(), 64);
        EXPECT_FLOAT_EQ(clip->getFPS(), 10.0f);
        EXPECT_EQ(clip->getNumFrames(), 20);
        // 20 frames at 10 a second make 2 seconds.
        EXPECT_FLOAT_EQ(clip->getDuration(), 2.0f);
        EXPECT_EQ(clip->getNumPrecachedFrames(), 4);
        TheoraVideoFrame* first = clip->getFrameQueue()->getFirstAvailableFrame();
        ASSERT_NE(first, nullptr);  // made by createVideoClip
        EXPECT_EQ(first->frameNumber, 0u);
        EXPECT_NEAR(first->timeToDisplay, 0.0f, 1e-6);
        // testsrc2 is not a flat picture
        const unsigned char* pixels = first->getBuffer();
        // It is enough that one byte differs from the first one; a buffer that still holds its
        // fill value would fail.
        EXPECT_TRUE(std::any_of(pixels, pixels + 64 * 48 * 3, [&](unsigned char b) { return b != pixels[0]; }));
        // The count includes the picture made at creation, which was looked at above but not
        // popped.
        EXPECT_EQ(takeFrames(clip, 20).size(), 20u);
        // All pictures are taken, but the decoder has not yet tried to read beyond the last one,
        // so it cannot know that the file is over.
        EXPECT_FALSE(clip->isDone());
        clip->decodeNextFrame();  // meets the end of the file
        EXPECT_TRUE(clip->isDone());
        // Destroyed here rather than by the manager, so that the log line expected after the loop
        // is already there.
        manager.destroyVideoClip(clip);
    }
    EXPECT_TRUE(LogCapture::contains("Initializing Theora Playback Library (1.1)\n  - libtheora version: "));
    EXPECT_TRUE(LogCapture::contains("Creating video from data source: " + fixture("av.ogv") + " [4 precached frames]."));
    EXPECT_TRUE(LogCapture::contains("Destroying video clip: " + fixture("video.ogv")));
}

TEST(TheoraDecoder, PlaysFromMemoryWithPowerOfTwoStrides)
{
    TestManager manager;
    TheoraVideoClip* clip =
        manager.createVideoClip(memorySource(slurp(fixture("video.ogv"))), TheoraOutputMode::Bgrx, 0, true);
    EXPECT_EQ(clip->getName(), "MEM:clip.ogv");
    EXPECT_EQ(clip->getStride(), 64);
    // A request for 0 precached frames selects the manager's default.
    EXPECT_EQ(clip->getNumPrecachedFrames(), manager.getDefaultNumPrecachedFrames());
    // 30 are asked for and 20 arrive: without auto restart the clip ends after one pass.
    EXPECT_EQ(takeFrames(clip, 30).size(), 20u);
}

TEST(TheoraDecoder, AlphaVideosShowTheLeftHalfWithTheRightHalfAsAlpha)
{
    TestManager manager;
    TheoraVideoClip* clip = manager.createVideoClip(fixture("alpha.ogv"), TheoraOutputMode::Rgba, 2);
    EXPECT_EQ(clip->getWidth(), 64);
    EXPECT_EQ(clip->getHeight(), 48);
    TheoraVideoFrame* frame = nextDecoded(clip);
    ASSERT_NE(frame, nullptr);
    // Row 4 and row 40 of column 10 lie in the upper and lower part of the 48 rows, where the
    // right half is white and black.
    const unsigned char* top = frame->getBuffer() + (4 * 64 + 10) * 4;
    const unsigned char* bottom = frame->getBuffer() + (40 * 64 + 10) * 4;
    // The limits leave some room because Theora is lossy and does not give back exact colours.
    EXPECT_GT(top[0], 200);  // red
    EXPECT_LT(top[1], 40);
    EXPECT_GE(top[3], 250);  // white on the right
    EXPECT_LE(bottom[3], 5);  // black on the right
}

TEST(TheoraDecoder, ChromaLayoutsKeepTheirColour)
{
    TestManager manager;
    for (const char* name : {"yuv422.ogv", "yuv444.ogv"}) {
        TheoraVideoClip* clip = manager.createVideoClip(fixture(name), TheoraOutputMode::Rgb, 2);
        TheoraVideoFrame* frame = nextDecoded(clip);
        ASSERT_NE(frame, nullptr) << name;
        // The pixel at row 16, column 16 of a picture 32 wide, away from the left and top edges.
        const unsigned char* pixel = frame->getBuffer() + (16 * 32 + 16) * 3;
        EXPECT_LT(pixel[0], 30) << name;  // ffmpeg's green is 0 128 0
        EXPECT_NEAR(pixel[1], 128, 12) << name;
        EXPECT_LT(pixel[2], 30) << name;
    }
}

TEST(TheoraDecoder, SmallFilesAreCountedInOneWindow)
{
    TestManager manager;
    // Guards the premise of the test: if the fixture ever grew to 4096 bytes, the small-file case
    // would no longer be covered.
    ASSERT_LT(slurp(fixture("one.ogv")).size(), 4096u);
    TheoraVideoClip* clip = manager.createVideoClip(fixture("one.ogv"), TheoraOutputMode::Rgb, 2);
    EXPECT_EQ(clip->getNumFrames(), 1);
    // A single frame lasting 0.2 s, which is a rate of 5 frames a second.
    EXPECT_FLOAT_EQ(clip->getDuration(), 0.2f);
    EXPECT_EQ(takeFrames(clip, 5).size(), 1u);
}

// The header pages carry granule 0: with no picture page after them, or none with a granule, the clip
// is 0 frames long rather than of unknown length.
TEST(TheoraDecoder, FilesWithoutPicturePagesAreZeroFramesLong)
{
    const std::string good = slurp(fixture("video.ogv"));
    // Keeps only the pages with granule 0, so the headers survive and the pages that carry a
    // picture granule are dropped.
    const std::string headersOnly = rewritePages(good, [](ogg_page& page) { return ogg_page_granulepos(&page) == 0; });
    const std::string noGranules = rewritePages(good, [](ogg_page& page) {
        // Bytes 6 to 13 of the page header hold the granule position. Filling them with 0xFF makes
        // it -1, the Ogg mark for a page on which no packet ends.
        if (ogg_page_granulepos(&page) > 0)
            for (int i = 6; i < 14; ++i) page.header[i] = 0xFF;
        return true;
    });
    // Makes sure the filter really removed something; otherwise the first case would just test the
    // whole file.
    ASSERT_LT(headersOnly.size(), good.size());
    for (const std::string& bytes : {headersOnly, noGranules}) {
        TestManager manager;
        TheoraVideoClip* clip = manager.createVideoClip(memorySource(bytes), TheoraOutputMode::Rgb, 2);
        EXPECT_EQ(clip->getNumFrames(), 0);
        EXPECT_FLOAT_EQ(clip->getDuration(), 0.0f);
        clip->update(0.5f);  // no end to reach, no endless wrap
        clip->seek(3.0f);
        // The requested 3 seconds are cut down to the length of the clip, which is frame 0.
        EXPECT_EQ(clip->seekFrame, 0);
    }
}

// A header claiming a 16384 x 16384 picture would need 1.5 GiB for two frames: refused before anything
// of that size is allocated.
TEST(TheoraDecoder, PicturesBeyondTheMemoryBudgetAreRefused)
{
    LogCapture log;
    TestManager manager;
    // 1024 blocks of 16 pixels are 16384, a side length that is still allowed. The refusal
    // therefore comes from the total size: 16384 * 16384 * 3 bytes is 768 MiB for each frame.
    const std::string huge = withHeaderField(withHeaderField(slurp(fixture("video.ogv")), 10, 2, 1024), 12, 2, 1024);
    try {
        manager.createVideoClip(memorySource(huge), TheoraOutputMode::Rgb, 2);
        FAIL() << "loaded";
    } catch (const _TheoraGenericException& e) {
        EXPECT_EQ(e.getErrorText(), "Unable to allocate frames for video: MEM:clip.ogv");
    }
    EXPECT_TRUE(LogCapture::contains("TheoraFrameQueue: unable to create 2 frames, out of memory. Created 0 frames."));
}

// A picture larger than what the clip's owner can show (its largest texture) is refused before any frame
// is made, however little memory it seems to need; an alpha video shows half its encoded width.
TEST(TheoraDecoder, PicturesBeyondTheFrameSideLimitAreRefusedBeforeAnyFrame)
{
    const std::string video = slurp(fixture("video.ogv"));
    const std::string alpha = slurp(fixture("alpha.ogv"));
    // The limit is 4096 a side. 256 blocks are exactly 4096 and load, while 257 blocks are 4112
    // and fail. With alpha, 512 blocks are 8192 encoded but 4096 shown and load; 513 are 8208
    // encoded and 4104 shown, and fail.
    struct Case {
        const std::string* file;
        unsigned widthBlocks, heightBlocks; // of 16 pixels
        TheoraOutputMode mode;
        const char* error; // null: loads
    } cases[] = {
        {&video, 512, 1024, TheoraOutputMode::Rgb, "Video size 8192x16384"},
        {&video, 512, 3, TheoraOutputMode::Rgb, "Video size 8192x48"},
        {&video, 4, 257, TheoraOutputMode::Bgrx, "Video size 64x4112"},
        {&video, 256, 3, TheoraOutputMode::Rgb, nullptr},
        {&alpha, 512, 3, TheoraOutputMode::Rgba, nullptr},
        {&alpha, 513, 3, TheoraOutputMode::Rgba, "Video size 4104x48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.widthBlocks) + " x " + std::to_string(c.heightBlocks));
        LogCapture log;
        TestManager manager;
        manager.setFrameSideLimit(4096);
        const std::string bytes = withHeaderField(withHeaderField(*c.file, 10, 2, c.widthBlocks), 12, 2, c.heightBlocks);
        try {
            TheoraVideoClip* clip = manager.createVideoClip(memorySource(bytes), c.mode, 2);
            // Reached only when the clip loaded, so a case that expects an error fails here.
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(clip->getFrameSideLimit(), 4096);
        } catch (const _TheoraGenericException& e) {
            ASSERT_NE(c.error, nullptr) << e.getErrorText();
            EXPECT_EQ(e.getErrorText(), std::string(c.error) +
                                            " is larger than the largest frame that can be shown, 4096x4096: MEM:clip.ogv");
            // The queue reports frames it cannot make. Its absence from the log shows that the
            // size was refused before the queue tried.
            EXPECT_FALSE(LogCapture::contains("TheoraFrameQueue"));
        }
    }
}

TEST(TheoraDecoder, SoundOnlyFilesLoadWithoutAPicture)
{
    LogCapture log;
    TestManager manager;
    TheoraVideoClip* clip = manager.createVideoClip(fixture("sound.ogv"), TheoraOutputMode::Rgb, 2);
    EXPECT_EQ(clip->getWidth(), 0);
    EXPECT_EQ(clip->getHeight(), 0);
    // -1 means the length is unknown, as opposed to the 0 of a file that has a picture stream but
    // no pictures.
    EXPECT_EQ(clip->getNumFrames(), -1);
    EXPECT_FLOAT_EQ(clip->getDuration(), -1.0f);
    EXPECT_TRUE(LogCapture::contains("unable to determine file duration!"));
    EXPECT_FALSE(clip->decodeNextFrame());
}

TEST(TheoraDecoder, BrokenFilesGiveTheirError)
{
    std::string good = slurp(fixture("av.ogv"));
    struct Case {
        std::string bytes;
        const char* error;
        // The source line of the throw is part of the full error text, so edits to
        // TheoraVideoClip_Theora.cpp that move a throw need new numbers here.
        int line;
    } cases[] = {
        {good.substr(0, 300), "End of file found prematurely", 432},
        {withFrameRate(good, 0, 1), "Error parsing Theora stream headers.", 400},
        {withFrameRate(good, 25, 0), "Error parsing Theora stream headers.", 400},
        {withHeaderField(good, 10, 2, 1100), "Unsupported video size 17600x48: MEM:clip.ogv", 400},
        {"", "End of file found prematurely", 432},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TestManager manager;
        try {
            manager.createVideoClip(memorySource(c.bytes), TheoraOutputMode::Rgb, 2);
            // An empty file has no stream at all, so it loads with no picture.
            EXPECT_TRUE(c.bytes.empty());
        } catch (const _TheoraGenericException& e) {
            EXPECT_EQ(e.getErrorText(), c.error);
            EXPECT_EQ(e.getFullErrorString(),
                      "[Theora/TheoraVideoClip_Theora.cpp:" + std::to_string(c.line) + "] - " + c.error);
            // The exception leaves a scope that holds a mutex. This log line shows that the lock
            // was given up on the way out, so the manager can still be destroyed.
            EXPECT_TRUE(LogCapture::contains("A mutex has been scope-unlocked automatically!"));
        }
    }
}

TEST(TheoraDecoder, DamagedPicturesNeverStopPlayback)
{
    TestManager manager;
    std::string bytes = slurp(fixture("long.ogv"));
    // Scribble over the picture data after the headers, and cut the last part off.
    for (std::size_t i = 5000; i < bytes.size(); i += 97) bytes[i] = char(bytes[i] ^ 0x5A);
    // The cut leaves the file without its proper ending, so the decoder also meets data that stops
    // without notice.
    bytes.resize(bytes.size() - 1500);
    TheoraVideoClip* clip = manager.createVideoClip(memorySource(bytes), TheoraOutputMode::Bgra, 4);
    // The number of frames is not checked, since it depends on which pages survive the damage.
    // What matters is that the calls return and the end is reached.
    takeFrames(clip, 100);
    EXPECT_TRUE(clip->endOfFile);
    clip->seek(3.0f);
    clip->executeSeek();
    // The seek must count as finished even if damage keeps it from hitting its frame. A seekFrame
    // left at 0 or above would be tried again before every step.
    EXPECT_EQ(clip->seekFrame, -1);
    takeFrames(clip, 100);
}

TEST(TheoraDecoder, EveryPassNumbersItsFramesLikeTheFirst)
{
    TestManager manager;
    TheoraVideoClip* clip = manager.createVideoClip(fixture("video.ogv"), TheoraOutputMode::Rgb, 4);
    clip->setAutoRestart(true);
    // 45 frames are two full passes of 20 and 5 more. The last one, index 44, must be number 4 of
    // pass 2.
    std::vector<std::pair<unsigned, int>> frames = takeFrames(clip, 45);
    ASSERT_EQ(frames.size(), 45u);
    for (int i = 0; i < 45; ++i) {
        EXPECT_EQ(frames[i].first, unsigned(i % 20)) << i;
        EXPECT_EQ(frames[i].second, i / 20) << i;
    }
    EXPECT_TRUE(clip->restarted);
    // With auto restart the end of the file leads into the next pass and does not stay set as an
    // end.
    EXPECT_FALSE(clip->endOfFile);
}

TEST(TheoraDecoder, SeeksToTheRequestedFrame)
{
    LogCapture log;
    TestManager manager;
    TheoraVideoClip* clip = manager.createVideoClip(fixture("long.ogv"), TheoraOutputMode::Rgb, 4);
    const int frames = clip->getNumFrames();  // a key frame every 8
    ASSERT_GT(frames, 50);
    // The expected frame is time * 10 with the fraction dropped: 5.35 s gives 53 and 1.65 s gives
    // 16. The last entry lies beyond the end and is cut down to the frame count.
    struct Case {
        float time;
        int frame;
    } cases[] = {{3.0f, 30}, {0.0f, 0}, {5.35f, 53}, {0.1f, 1}, {4.0f, 40}, {1.65f, 16}, {9.0f, frames}};
    // The same clip is used throughout, jumping forwards and backwards, so frames left in the
    // queue by one seek would show up as wrong numbers in the next.
    for (const Case& c : cases) {
        clip->seek(c.time);
        clip->executeSeek();
        EXPECT_EQ(clip->seekFrame, -1);
        EXPECT_FALSE(LogCapture::contains("fineseeking failed")) << c.time;
        // The timer is set to the time of the frame and not to the requested time: a seek to 5.35
        // leaves it at 5.3.
        EXPECT_NEAR(clip->getTimer()->getTime(), float(c.frame) / 10.0f, 1e-4);
        EXPECT_FALSE(clip->getTimer()->isPaused());
        TheoraVideoFrame* frame = nextDecoded(clip);
        if (c.frame == frames) {
            // A seek to the end leaves nothing more to show.
            EXPECT_EQ(frame, nullptr);
            EXPECT_TRUE(clip->isDone());
            continue;
        }
        ASSERT_NE(frame, nullptr) << c.time;
        EXPECT_EQ(frame->frameNumber, unsigned(c.frame)) << c.time;
        // The frame looked at above was not popped, so it is the first of these three and the last
        // one is two further on.
        EXPECT_EQ(takeFrames(clip, 3).back().first, unsigned(c.frame + 2)) << c.time;
    }
    EXPECT_FALSE(LogCapture::contains("fineseeking failed"));
}

namespace {

// Collects the sound it is given in a vector owned by the factory, so the samples can be read
// without access to the sink. That vector has to outlive each insertData call.
struct Sink : TheoraAudioInterface {
    explicit Sink(std::vector<float>& samples) : samples(samples) {}
    void insertData(float* data, int count) override { samples.insert(samples.end(), data, data + count); }
    std::vector<float>& samples;
};

struct SinkFactory : TheoraAudioInterfaceFactory {
    TheoraAudioInterface* createInstance(TheoraVideoClip*, int numChannels, int frequency) override
    {
        // Keeps the format announced by the clip, so that the test can check it.
        channels = numChannels;
        rate = frequency;
        return new Sink(samples);
    }
    int channels = 0, rate = 0;
    std::vector<float> samples;
};

}  // namespace

TEST(TheoraDecoder, HandsTheSoundTrackToAnAudioInterface)
{
    TestManager manager;
    SinkFactory factory;
    // Has to be set before the clip is created, because the clip gets its audio interface while it
    // is loading.
    manager.setAudioInterfaceFactory(&factory);
    TheoraVideoClip* clip = manager.createVideoClip(fixture("av.ogv"), TheoraOutputMode::Rgb, 4);
    ASSERT_NE(clip->getAudioInterface(), nullptr);
    EXPECT_EQ(factory.channels, 1);
    EXPECT_EQ(factory.rate, 22050);
    takeFrames(clip, 5);
    // Decoding pictures only queues the sound packets; this call turns them into samples and
    // passes them to the interface.
    clip->checkDecodedAudio();
    // Sound is decoded ahead of the pictures: at least the queue's length and a second.
    EXPECT_GE(factory.samples.size(), std::size_t(22050));
    float loudest = 0;
    for (float s : factory.samples) loudest = std::max(loudest, std::abs(s));
    // A silent or empty result would fail here. The upper limit below is slightly over 1 because
    // lossy coding can overshoot full scale.
    EXPECT_GT(loudest, 0.1f);
    EXPECT_LE(loudest, 1.01f);

    // After a seek the queued sound starts at the seek time.
    factory.samples.clear();
    clip->seek(1.0f);
    clip->executeSeek();
    // The decoder's clip is also an audio packet queue, which the base class pointer does not
    // show.
    auto* packets = dynamic_cast<TheoraAudioPacketQueue*>(clip);
    ASSERT_NE(packets, nullptr);
    EXPECT_GT(packets->getAudioPacketQueueLength(), 0.0f);
    clip->checkDecodedAudio();
    EXPECT_FALSE(factory.samples.empty());
    // A paused clip keeps its sound.
    clip->getTimer()->pause();
    takeFrames(clip, 3);
    std::size_t before = factory.samples.size();
    clip->checkDecodedAudio();
    // Three more pictures were taken while the clip was paused, yet no new sample may reach the
    // interface.
    EXPECT_EQ(factory.samples.size(), before);
}

TEST(TheoraDecoder, SoundAfterASeekStartsAtTheSeekTime)
{
    TestManager manager;
    SinkFactory whole;
    manager.setAudioInterfaceFactory(&whole);
    TheoraVideoClip* clip = manager.createVideoClip(fixture("av.ogv"), TheoraOutputMode::Rgb, 4);
    // 25 is more than the 20 pictures of the file, so the decoder runs to the end and the whole
    // track gets queued.
    takeFrames(clip, 25);
    clip->checkDecodedAudio();
    // The comparison reads up to index 22050 + 300 + 1499 = 23849, which this minimum covers.
    ASSERT_GT(whole.samples.size(), std::size_t(22050 + 3000));

    // A second factory keeps the samples of the two clips apart. The first clip keeps the sink it
    // already has.
    SinkFactory seeked;
    manager.setAudioInterfaceFactory(&seeked);
    TheoraVideoClip* other = manager.createVideoClip(fixture("av.ogv"), TheoraOutputMode::Rgb, 4);
    other->seek(1.0f);
    other->executeSeek();
    other->checkDecodedAudio();
    ASSERT_GT(seeked.samples.size(), std::size_t(2000));
    // The 440 Hz tone after the seek lines up with the tone one second into the whole track.
    int bestShift = 0;
    double bestError = 1e30;
    // Tries every offset of up to 300 samples either way and keeps the one with the smallest
    // summed difference. One period of 440 Hz is about 50 samples at 22050 Hz, so an offset within
    // a period shows up clearly.
    for (int shift = -300; shift <= 300; ++shift) {
        double error = 0;
        for (int i = 500; i < 1500; ++i) error += std::abs(seeked.samples[i] - whole.samples[22050 + shift + i]);
        if (error < bestError) bestError = error, bestShift = shift;
    }
    // Two samples at 22050 Hz are about 0.09 ms.
    EXPECT_LE(std::abs(bestShift), 2);
}
