// The video object outside playback: the module, properties, file lookup, memory tiers and the
// clip's texture and image.

#include "videotesting.h"

#include "tarvovideo/resourcedatasource.h"

#include <tarvoui/exceptions.h>
#include <tarvoui/image.h>
#include <tarvoui/texture.h>
#include <videoplayer/TheoraFrameQueue.h>
#include <videoplayer/TheoraLog.h>
#include <videoplayer/TheoraVideoClip.h>
#include <yktypes/testing/logcapture.h>

#include <memory>

using tarvovideo::VideoObject;
using tarvovideo::testing::VideoTest;
using tarvovideo::testing::fixtureBytes;

namespace {

// The tests that need the started module use this suite. The plain TESTs below carry other suite
// names because googletest does not let TEST and TEST_F share one.
class VideoObjectTest : public VideoTest {};

TEST_F(VideoObjectTest, InitRegistersTheTypeOnceAndRoutesTheLibraryLog)
{
    // SetUp has already run tarvovideo::init(2), so the factory must be there before the test does
    // anything. The second init meets the taken name and must throw, not replace the factory
    // silently.
    EXPECT_TRUE(tarvoui::hasObjectFactory("VideoObject"));
    EXPECT_THROW(tarvovideo::init(1), tarvoui::_ObjectFactoryExistsException);

    yktypes::testing::LogCapture log;
    // The library's log hook is called directly, as the library would do it. The text has to
    // arrive unchanged under "tarvovideo" and as the only line captured.
    theoraLogFunction.load()("from the library");
    EXPECT_EQ(log.lines(), (std::vector<yktypes::testing::LogCapture::Line>{{"tarvovideo", "from the library"}}));
}

TEST_F(VideoObjectTest, FirstObjectMakesTheManagerAndTheListFollowsTheObjects)
{
    // Starting the module does not make the manager; the first object does. The null holds in any
    // test order, since TearDown deletes the manager and resets the pointer.
    ASSERT_EQ(tarvovideo::videoManager, nullptr);
    auto first = std::make_unique<VideoObject>("a", vtypes::Rectangle(0, 0, 10, 10));
    ASSERT_NE(tarvovideo::videoManager, nullptr);
    // The 2 is the argument SetUp gives to init, kept until the first object needs the manager.
    EXPECT_EQ(tarvovideo::videoManager->getNumWorkerThreads(), 2);
    TheoraVideoManager* manager = tarvovideo::videoManager;
    auto second = std::make_unique<VideoObject>("b", vtypes::Rectangle(0, 0, 10, 10));
    EXPECT_EQ(tarvovideo::videoManager, manager);
    // The list holds plain pointers in the order of construction. An object has to leave it when
    // destroyed, or the list would keep a dangling pointer.
    EXPECT_EQ(tarvovideo::getVideoObjects(), (yarray<VideoObject*>{first.get(), second.get()}));
    first.reset();
    EXPECT_EQ(tarvovideo::getVideoObjects(), (yarray<VideoObject*>{second.get()}));
    EXPECT_TRUE(second->isPaused());  // no clip
    EXPECT_EQ(second->getClassName(), "VideoObject");
}

TEST_F(VideoObjectTest, PropertiesAreListedAfterTheImageBoxes)
{
    // The base list is asked for, not counted by hand, so properties added to ImageBox do not
    // break this test. With n of them, "video" must stand at n and "state" at n + 12.
    const tarvoui::PropertyDescriptions base = tarvoui::ImageBox::propertyDescriptions();
    VideoObject object("v", vtypes::Rectangle(0, 0, 10, 10));
    const tarvoui::PropertyDescriptions list = object.getPropertyDescriptions();
    // This is an ASSERT because the loop below indexes up to base.size() + 12 and would run past
    // the end of a shorter list.
    ASSERT_EQ(list.size(), base.size() + 13);
    const char* names[] = {"video", "video_alpha", "alpha_pause_treshold", "loop", "speed", "time", "duration",
                           "videoWidth", "videoHeight", "audio", "sync_offset", "blend_mode", "state"};
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(list[base.size() + i].name, names[i]);
}

TEST_F(VideoObjectTest, PlainPropertiesReadBackAsTheyWereSet)
{
    VideoObject object("v", vtypes::Rectangle(0, 0, 10, 10));
    // The threshold is clamped to -1 ... 255, so -5 reads back as -1 and 300 as 255. Fractional
    // numbers come back as text with six decimals: "1.5" becomes "1.500000". The cases share one
    // object, so each threshold case overwrites the one before it.
    struct Case {
        const char* name;
        const char* value;
        const char* readBack;
    } const cases[] = {
        {"alpha_pause_treshold", "-5", "-1"},
        {"alpha_pause_treshold", "300", "255"},
        {"alpha_pause_treshold", "17", "17"},
        {"video_alpha", "1", "1"},
        {"loop", "0", "0"},
        {"speed", "1.5", "1.500000"},
        {"audio", "music/theme.ogg", "music/theme.ogg"},
        {"sync_offset", "0.2", "0.200000"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(object.setProperty(c.name, c.value)) << c.name;
        EXPECT_EQ(object.getProperty(c.name), c.readBack) << c.name << " = " << c.value;
    }
    // Without a clip: no time, size or state; "alpha" still belongs to the object.
    EXPECT_EQ(object.getProperty("time"), "0.000000");
    // The comparison is on text: a missing duration is "0", while the missing time above is
    // "0.000000". With a clip the duration has six decimals too, as in "2.000000" further down.
    EXPECT_EQ(object.getProperty("duration"), "0");
    EXPECT_EQ(object.getProperty("videoWidth"), "0");
    EXPECT_EQ(object.getProperty("state"), "unknown");
    EXPECT_TRUE(object.setProperty("alpha", "128"));
    EXPECT_EQ(object.getColor().a, 128);
    // The duration can only be read. Setting it gives false and does not throw.
    EXPECT_FALSE(object.setProperty("duration", "3"));
}

TEST_F(VideoObjectTest, BadValuesAreRefusedOrLogged)
{
    VideoObject object("v", vtypes::Rectangle(0, 0, 10, 10));
    yktypes::testing::LogCapture log("tarvovideo");
    // The blend mode is read from the video's image. Before a clip has made one, the getter logs
    // the error and returns an empty text.
    EXPECT_EQ(object.getProperty("blend_mode"), "");
    EXPECT_TRUE(log.hasLine("ERROR: Unable to get blend_mode to VideoObject, image is NULL") ||
                log.contains("Unable to get blend_mode to VideoObject, image is NULL"));
    // A true result means that the property name is known, not that the value was taken: the
    // unknown mode is only logged.
    EXPECT_TRUE(object.setProperty("blend_mode", "screen"));
    EXPECT_TRUE(log.contains("Unknown VideoObject blend mode: screen"));

    try {
        // An unknown state throws, unlike the unknown blend mode above. The try block is there to
        // check the message, which EXPECT_THROW would not show; FAIL() leaves the test if nothing
        // is thrown.
        object.setProperty("state", "rewinding");
        FAIL() << "no error";
    } catch (const yktypes::exception& e) {
        EXPECT_NE(e.message().find("VideoObject: unable to set state property to 'rewinding'."), ystr::npos)
            << e.message();
    }
    // Without a clip there is nothing to seek in, so the value is dropped with a log line and the
    // call still succeeds.
    EXPECT_TRUE(object.setProperty("time", "1"));
    EXPECT_TRUE(log.contains("VideoObject ignoring 'time' param, mClip is NULL"));
}

TEST_F(VideoObjectTest, VideoNamesResolveInTheDatasetsVideoFolder)
{
    // Both files hold the same bytes, as only the names matter here. The second has another
    // extension, to show that ".ogv" is added to a name without one and not to "music.ogg".
    addVideo("clip.ogv", "intro.ogv");
    addVideo("clip.ogv", "music.ogg");
    tarvoui::Dataset* scene = loadScene(R"(<Object type="VideoObject" name="video" rect="0,0,32,24"/>)");
    VideoObject* object = video(scene);

    struct Case {
        const char* name;
        const char* path;
    } const cases[] = {
        {"intro", "./video/intro.ogv"},
        {"intro.ogv", "./video/intro.ogv"},
        {"music.ogg", "./video/music.ogg"},  // used unchanged
    };
    // The property gives back the name as it was set, and only getFullPath shows the folder and
    // the added extension: "intro" stays "intro" but resolves to "./video/intro.ogv".
    for (const Case& c : cases) {
        ASSERT_TRUE(object->setProperty("video", c.name));
        EXPECT_EQ(object->getFullPath(), c.path) << c.name;
        EXPECT_EQ(object->getProperty("video"), c.name);
    }
    // A missing file is an error and keeps the name set before.
    try {
        // The message names the path that was tried, with the extension already added to "outro".
        object->setProperty("video", "outro");
        FAIL() << "no error";
    } catch (const yktypes::exception& e) {
        EXPECT_NE(e.message().find("Unable to find video file: ./video/outro.ogv"), ystr::npos) << e.message();
    }
    // This is the name from the last case of the loop, so the failed call must not have stored its
    // own before looking for the file.
    EXPECT_EQ(object->getProperty("video"), "music.ogg");
}

TEST(VideoObjectTables, QueueSizeFollowsMemory)
{
    // The pairs sit on both sides of the steps: 383 MB gives 4 frames and 384 gives 6, 511 gives 6
    // and 512 gives 8. A path with "lowres" gets 16 frames at 600 MB already, where an ordinary
    // one still has 8 at 1023.
    struct Case {
        int memory;
        const char* path;
        int frames;
    } const cases[] = {
        {200, "video/a.ogv", 4},  {383, "video/a.ogv", 4},         {384, "video/a.ogv", 6},
        {511, "video/a.ogv", 6},  {512, "video/a.ogv", 8},         {600, "video/lowres/a.ogv", 16},
        {1023, "video/a.ogv", 8}, {1024, "video/lowres/a.ogv", 16}, {2048, "video/a.ogv", 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoObject::queueSizeFor(c.memory, c.path), c.frames) << c.memory << " MB " << c.path;
}

TEST(VideoObjectTables, OutputModeFollowsTheNativeFormat)
{
    using F = tarvo::Image::Format;
    using M = TheoraOutputMode;
    // Each colour format maps to the mode with the same channel order, so decoded pixels need no
    // reordering. A format with alpha alone has no such mode and gives TH_UNDEFINED.
    const std::pair<F, M> cases[] = {
        {F::RGBA, M::Rgba}, {F::ARGB, M::Argb}, {F::BGRA, M::Bgra}, {F::ABGR, M::Abgr},
        {F::RGBX, M::Rgbx}, {F::XRGB, M::Xrgb}, {F::BGRX, M::Bgrx}, {F::XBGR, M::Xbgr},
        {F::RGB, M::Rgb},   {F::BGR, M::Bgr},   {F::Greyscale, M::Grey}, {F::Alpha, M::TH_UNDEFINED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoObject::outputModeFor(c.first), c.second) << int(c.first);
}

TEST_F(VideoObjectTest, MemoryChoosesBetweenStreamingAndPreloading)
{
    addVideo("clip.ogv", "clip.ogv");
    addVideo("clip.ogv", "lowres/clip.ogv");
    // A file above 64 MiB: the video with padding after its last page.
    std::string big = fixtureBytes("clip.ogv");
    // 70u << 20 is 73,400,320 bytes, above the 67,108,864 of 64 MiB.
    big.resize(70u << 20, '\0');
    dir.write("video/big.ogv", big);
    tarvoui::Dataset* scene = loadScene(R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip"/>)");
    VideoObject* object = video(scene);
    yktypes::testing::LogCapture log("tarvovideo");

    // The prefix of the clip's name tells which source it reads from: "YRESOURCE:" streams the
    // file and "MEM:" holds it in memory. At 200 and 256 MB even the small clip is streamed, at
    // 600 it is preloaded, and the big file is streamed even with 2048 MB.
    struct Case {
        int memory;
        const char* name;
        const char* source;
        int frames;
    } const cases[] = {
        {200, "clip", "YRESOURCE:./video/clip.ogv", 4},
        {256, "clip", "YRESOURCE:./video/clip.ogv", 4},
        {600, "lowres/clip", "MEM:./video/lowres/clip.ogv", 16},
        {600, "clip", "MEM:./video/clip.ogv", 8},
        {2048, "big", "YRESOURCE:./video/big.ogv", 16},
    };
    for (const Case& c : cases) {
        // The capture outlives the cases, so without this a preloading line from an earlier case
        // would be found again in a streamed one.
        log.clear();
        // The amount has to be set before createClip, which picks the source and the queue size
        // from it.
        tarvo::systemInfo.ram = c.memory;
        object->setProperty("video", c.name);
        object->createClip(false);
        ASSERT_NE(object->getClip(), nullptr);
        EXPECT_EQ(object->getClip()->getName(), c.source) << c.memory << " MB";
        EXPECT_EQ(object->getClip()->getNumPrecachedFrames(), c.frames) << c.memory << " MB";
        // rfind with position 0 tests for a prefix. The log line must be there for "MEM:" sources
        // and absent for the others.
        EXPECT_EQ(log.contains("Preloading video file to memory: "), std::string(c.source).rfind("MEM:", 0) == 0);
        EXPECT_TRUE(log.contains("Created video clip."));
    }
}

TEST_F(VideoObjectTest, ClipGetsATextureOfItsSizeAndAnImageOfItsPicture)
{
    addVideo("clip.ogv", "clip.ogv");
    // The size of -1 by -1 is left for the video to fill in: after the first draw below the object
    // is 32x24. The blend mode is set here before any image exists and must reach the image once
    // the clip makes it.
    tarvoui::Dataset* scene = loadScene(
        R"(<Object type="VideoObject" name="video" rect="0,0,-1,-1" video="clip" blend_mode="add"/>)");
    VideoObject* object = video(scene);
    EXPECT_EQ(object->getImage(), nullptr);
    // Asking for the size loads the clip.
    EXPECT_EQ(object->getProperty("videoWidth"), "32");
    // This is the height of the coded frame, 32 rows, and not the 24 rows of the picture inside
    // it.
    EXPECT_EQ(object->getProperty("videoHeight"), "32");
    EXPECT_EQ(object->getProperty("duration"), "2.000000");
    ASSERT_NE(object->getClip(), nullptr);
    // Without video_alpha the output has no alpha channel. BGRX is the render system's native
    // format of that kind, and the texture format below must match it.
    EXPECT_EQ(object->getClip()->getOutputMode(), TheoraOutputMode::Bgrx);

    // Two alike, which take the frames in turn.
    ASSERT_NE(object->getNextVideoTexture(), object->getVideoTexture());
    for (tarvoui::Texture* each : {object->getVideoTexture(), object->getNextVideoTexture()}) {
        tarvo::Texture* texture = each->getTexture();
        EXPECT_EQ(texture->getWidth(), 32);
        EXPECT_EQ(texture->getHeight(), 32);
        EXPECT_EQ(texture->getType(), tarvo::Texture::Volatile);
        EXPECT_EQ(texture->getFormat(), tarvo::Image::BGRX);
        // Clamping keeps filtering at the border from mixing in pixels of the opposite edge.
        EXPECT_EQ(texture->getAddressMode(), tarvo::Texture::Clamp);
    }
    tarvoui::Image* image = object->getVideoImage();
    EXPECT_EQ(image->getName(), "video_img");
    // The 32x24 picture sits in a 32x32 frame.
    EXPECT_EQ(image->getSrcRect().w, 32);
    EXPECT_EQ(image->getSrcRect().h, 24);
    EXPECT_EQ(image->getBlendMode(), tarvo::BlendMode::Add);
    EXPECT_EQ(object->getProperty("blend_mode"), "add");

    // The first draw shows the first frame in the object's size.
    frame(0.0f);
    EXPECT_EQ(object->getImage(), object->getVideoImage());
    // The values are compared, not the pointers, because the image shown after a draw need not be
    // the one fetched before it.
    EXPECT_EQ(object->getImage()->getSrcRect(), image->getSrcRect());
    EXPECT_EQ(object->getImage()->getBlendMode(), tarvo::BlendMode::Add);
    EXPECT_EQ(object->getWidth(), 32);
    EXPECT_EQ(object->getHeight(), 24);

    // Without a clip the box shows its dataset's null image again, named in full.
    object->destroyClip();
    EXPECT_EQ(object->getVideoImage(), nullptr);
    EXPECT_EQ(object->getImageName(), "scene.null");
}

TEST_F(VideoObjectTest, DevicesWithoutFreeTextureSizesGetPowerOfTwoTextures)
{
    // The flag takes effect only when the capabilities are queried again, and that has to happen
    // before createClip sizes the textures.
    renderSystem.npot = false;
    renderSystem.queryDeviceCaps();
    addVideo("clip.ogv", "clip.ogv");
    tarvoui::Dataset* scene = loadScene(R"(<Object type="VideoObject" name="video" rect="0,0,24,20" video="clip" video_alpha="1"/>)");
    VideoObject* object = video(scene);
    object->createClip(false);
    // An alpha video shows its left half: 16 of 32 columns.
    EXPECT_EQ(object->getClip()->getOutputMode(), TheoraOutputMode::Bgra);
    // Half of the 32 columns is 16, and both 16 and 32 are powers of two, so no padding is added.
    EXPECT_EQ(object->getVideoTexture()->getTexture()->getWidth(), 16);
    EXPECT_EQ(object->getVideoTexture()->getTexture()->getHeight(), 32);
    EXPECT_EQ(object->getVideoImage()->getSrcRect(), vtypes::Rectangle(0, 0, 16, 32));
}

// The render system's largest texture bounds the pictures a video may have: a larger one cannot be shown
// and is refused while the clip loads, before its frames are made.
TEST_F(VideoObjectTest, APictureLargerThanTheLargestTextureIsRefused)
{
    addVideo("clip.ogv", "clip.ogv");
    tarvoui::Dataset* scene = loadScene(R"(<Object type="VideoObject" name="video" rect="0,0,24,20" video="clip"/>)");
    VideoObject* object = video(scene);
    // The 32x32 frame of the clip is now twice the limit on each side. The scene is loaded
    // already, but its clip is made only by createClip, so the new limit still counts.
    renderSystem.maxTextureSize = 16;
    renderSystem.queryDeviceCaps();
    try {
        object->createClip(false);
        ADD_FAILURE() << "loaded";
    } catch (const yktypes::exception& e) {
        EXPECT_NE(std::string(e.getMessage()).find("is larger than the largest frame that can be shown, 16x16"),
                  std::string::npos)
            << e.getMessage();
    }
    // A refused clip leaves neither a clip nor a texture behind, which lets the same object try
    // again below once the limit is raised.
    EXPECT_EQ(object->getClip(), nullptr);
    EXPECT_EQ(object->getVideoTexture(), nullptr);

    renderSystem.maxTextureSize = 4096;
    renderSystem.queryDeviceCaps();
    object->createClip(false);
    ASSERT_NE(object->getClip(), nullptr);
    EXPECT_EQ(object->getClip()->getFrameSideLimit(), 4096);
}

TEST_F(VideoObjectTest, BrokenVideoFilesAreErrors)
{
    // The file begins with the marker of an Ogg page, so looking at the first four bytes is not
    // enough to refuse it; the loader has to fail on what follows.
    dir.write("video/broken.ogv", "OggS but not really a video");
    tarvoui::Dataset* scene = loadScene(R"(<Object type="VideoObject" name="video" rect="0,0,24,20" video="broken"/>)");
    VideoObject* object = video(scene);
    EXPECT_THROW(object->createClip(true), yktypes::exception);
    EXPECT_EQ(object->getClip(), nullptr);
    EXPECT_EQ(object->getVideoTexture(), nullptr);
}

TEST(TarvoVideoDataSource, ReadsSeeksAndNamesTheResource)
{
    // The folder is declared before cwd, which needs its path; cwd is therefore also destroyed
    // first.
    yktypes::testing::TempDir dir;
    yktypes::testing::WorkingDir cwd(dir.path);
    dir.write("data.bin", "0123456789");
    TarvoVideoDataSource source("data.bin");
    EXPECT_EQ(source.repr(), "YRESOURCE:data.bin");
    EXPECT_EQ(source.size(), 10u);
    char buffer[8] = {};
    EXPECT_EQ(source.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(source.tell(), 4u);
    // Seeking is absolute. From 8 only 2 of the 10 bytes are left, so a read of 8 returns 2, and
    // the next one returns 0 for the end and does not throw.
    source.seek(8);
    EXPECT_EQ(source.read(buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(source.read(buffer, 8), 0);

    // A missing file is reported by the constructor, so a source that exists has an open file.
    EXPECT_THROW(TarvoVideoDataSource("missing.bin"), yktypes::_file_could_not_open);
}

}  // namespace
