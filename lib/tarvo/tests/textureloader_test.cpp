#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

#include "tarvo/textureloader.h"
#include "texturetesting.h"
#include "yktypes/testing/logcapture.h"
#include "textureloaderqueue.h"

using recording::RecordingTexture;
using recording::ScopedRenderSystem;
using tarvo::AsyncTextureLoader;
using tarvo::Image;
using tarvo::Texture;
using namespace texturetesting;
using yktypes::testing::LogCapture;

namespace {

// An image loader for ".gate" files (one byte: an id) that records the decode order and how many
// decodes run at once, and holds each decode until the gate opens or `together` decodes are inside.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int together = 0;
    int holdMs = 10000;  // longest hold of one decode
    int inside = 0;
    int maxInside = 0;
    int maxOnOneThread = 0;  // most decodes one decoder thread made
    std::vector<int> order;

    static Gate& instance() {
        static Gate gate;
        return gate;
    }

    void reset(bool isOpen, int wantTogether, int hold = 10000) {
        std::lock_guard<std::mutex> guard(mutex);
        open = isOpen;
        together = wantTogether;
        holdMs = hold;
        inside = maxInside = maxOnOneThread = 0;
        order.clear();
    }
    void release() {
        std::lock_guard<std::mutex> guard(mutex);
        open = true;
        changed.notify_all();
    }
    bool waitInside(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return inside >= count; });
    }

    static Image* decode(yktypes::StreamBase& stream) {
        std::uint8_t id = 0;
        stream.readData(&id, 1, 1);
        Gate& gate = instance();
        thread_local int decodesOnThisThread = 0;
        {
            std::unique_lock<std::mutex> lock(gate.mutex);
            gate.order.push_back(id);
            gate.maxOnOneThread = std::max(gate.maxOnOneThread, ++decodesOnThisThread);
            gate.maxInside = std::max(gate.maxInside, ++gate.inside);
            gate.changed.notify_all();
            // Once `together` decodes were inside at the same time, all of them (the last included) go on.
            gate.changed.wait_for(lock, std::chrono::milliseconds(gate.holdMs), [&] {
                return gate.open || (gate.together > 0 && gate.maxInside >= gate.together);
            });
            --gate.inside;
        }
        const std::uint8_t pixel[4] = {id, 0, 0, 255};
        return Image::create(1, 1, pixel, Image::RGBA);
    }
};

class TextureLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        useStandardExtensions();
        tarvo::imageLoaders[".gate"] = &Gate::decode;
        Gate::instance().reset(true, 0);
        savedLimit = AsyncTextureLoader::getDecoderLimit();
    }
    void TearDown() override {
        Gate::instance().release();
        scope.system.waitForAsyncTextures(0);
        AsyncTextureLoader::setDecoderLimit(savedLimit);
    }

    RecordingTexture* gated(int id, Texture::LoadMode mode = Texture::AsyncOnDemand) {
        const std::string path = folder.write("t" + std::to_string(id) + ".gate", Bytes{std::uint8_t(id)});
        RecordingTexture* texture = scope.system.make();
        texture->registerFile(path, Texture::Immutable, mode);
        return texture;
    }

    // Waits (without running the frame step) until the background threads are done with a texture.
    static bool settles(Texture* texture) {
        for (int i = 0; i < 5000 && texture->isAsyncLoadQueued(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !texture->isAsyncLoadQueued();
    }

    TempDir folder;
    ScopedRenderSystem scope;
    LogCapture log;
    int savedLimit = 0;
};

TEST(TextureLoaderQueue, PrioritizeMovesReadItemsToTheFrontAndUnreadToTheReadEdge) {
    // Items 1-3 read (streams 10-30), items 4-5 not yet read.
    yarray<int> queue{1, 2, 3, 4, 5};
    yarray<int> streams{10, 20, 30};
    EXPECT_TRUE(tarvo::moveForward(queue, streams, 3));
    EXPECT_EQ(queue, (yarray<int>{3, 1, 2, 4, 5}));
    EXPECT_EQ(streams, (yarray<int>{30, 10, 20}));
    EXPECT_TRUE(tarvo::moveForward(queue, streams, 5));
    EXPECT_EQ(queue, (yarray<int>{3, 1, 2, 5, 4}));
    EXPECT_TRUE(tarvo::moveForward(queue, streams, 5));  // at the read edge already: stays
    EXPECT_TRUE(tarvo::moveForward(queue, streams, 3));  // first already: stays
    EXPECT_EQ(queue, (yarray<int>{3, 1, 2, 5, 4}));
    EXPECT_FALSE(tarvo::moveForward(queue, streams, 9));
}

TEST(TextureLoaderQueue, ReadStreamsAreFiledWhereTheirItemStands) {
    yarray<int> queue{1, 2, 3};
    yarray<int> streams{10};
    // Item 3 was read while item 2 was moved ahead of it: 3 goes back to the read edge.
    EXPECT_TRUE(tarvo::placeRead(queue, streams, 3, 30));
    EXPECT_EQ(queue, (yarray<int>{1, 3, 2}));
    EXPECT_EQ(streams, (yarray<int>{10, 30}));
    EXPECT_FALSE(tarvo::placeRead(queue, streams, 7, 70));
}

TEST_F(TextureLoaderTest, QueueingTwiceKeepsOneEntry) {
    // The only decoder is held on another texture, so this one stays queued (a decoder takes a
    // texture out of the queue when it starts on it) while it is queued again.
    AsyncTextureLoader::setDecoderLimit(1);
    Gate::instance().reset(false, 0);
    RecordingTexture* held = gated(2);
    RecordingTexture* texture = gated(1);
    ASSERT_TRUE(held->loadAsync());
    ASSERT_TRUE(Gate::instance().waitInside(1));
    EXPECT_TRUE(texture->loadAsync());
    EXPECT_FALSE(AsyncTextureLoader::queue(texture));
    EXPECT_TRUE(texture->loadAsync());
    Gate::instance().release();
    scope.system.waitForAsyncTextures(0);
    EXPECT_EQ(Gate::instance().order, (std::vector<int>{2, 1}));
    EXPECT_TRUE(texture->isAsyncDataReady());
}

TEST_F(TextureLoaderTest, DecoderThreadsAreBoundedByTheLimit) {
    // One core: decodes held for a while never overlap. Eight cores and three files: the three
    // decodes are held until all three run at once.
    struct Case {
        int limit;
        int together;
        int holdMs;
        int expected;
    };
    for (const Case& c : {Case{1, 0, 30, 1}, Case{8, 3, 10000, 3}}) {
        AsyncTextureLoader::setDecoderLimit(c.limit);
        Gate::instance().reset(false, c.together, c.holdMs);
        std::vector<RecordingTexture*> textures;
        for (int i = 0; i < 3; ++i) {
            textures.push_back(gated(10 * c.limit + i));
            ASSERT_TRUE(textures.back()->loadAsync());
        }
        scope.system.waitForAsyncTextures(0);
        EXPECT_EQ(Gate::instance().maxInside, c.expected) << "limit " << c.limit;
        for (RecordingTexture* texture : textures)
            EXPECT_TRUE(texture->isAsyncDataReady());
    }
}

TEST_F(TextureLoaderTest, ADecoderWaitsForTheNextFileOfTheQueueInsteadOfEnding) {
    // The second file is large: its read takes far longer than the first decode. The decoder that
    // decoded the first waits for it instead of ending and a new one being started. The first decode
    // is held until all four are queued: the decoder must not find the queue empty because the test
    // had not queued the rest yet.
    AsyncTextureLoader::setDecoderLimit(1);
    Gate::instance().reset(false, 0);
    std::vector<RecordingTexture*> textures;
    for (int i = 0; i < 4; ++i) {
        Bytes bytes{std::uint8_t(40 + i)};
        if (i == 1)
            bytes.resize(16 << 20);
        const std::string path = folder.write("big" + std::to_string(i) + ".gate", bytes);
        textures.push_back(scope.system.make());
        textures.back()->registerFile(path, Texture::Immutable, Texture::AsyncOnDemand);
    }
    for (RecordingTexture* texture : textures)
        ASSERT_TRUE(texture->loadAsync());
    Gate::instance().release();
    scope.system.waitForAsyncTextures(0);
    EXPECT_EQ(Gate::instance().order, (std::vector<int>{40, 41, 42, 43}));
    EXPECT_EQ(Gate::instance().maxOnOneThread, 4);
    for (RecordingTexture* texture : textures)
        EXPECT_TRUE(texture->isAsyncDataReady());
}

TEST_F(TextureLoaderTest, UnloadWhileDecodingDropsTheResult) {
    AsyncTextureLoader::setDecoderLimit(1);
    Gate::instance().reset(false, 0);
    RecordingTexture* dropped = gated(1, Texture::Async);
    RecordingTexture* kept = gated(2, Texture::Async);
    ASSERT_TRUE(dropped->loadAsync());
    ASSERT_TRUE(kept->loadAsync());
    ASSERT_TRUE(Gate::instance().waitInside(1));
    dropped->unload();
    Gate::instance().release();
    scope.system.waitForAsyncTextures(0);
    while (AsyncTextureLoader::isRunning() || kept->isAsyncDataReady())
        AsyncTextureLoader::update();
    EXPECT_FALSE(dropped->isAsyncLoadQueued());
    EXPECT_FALSE(dropped->isAsyncDataReady());
    EXPECT_FALSE(dropped->isLoaded());
    EXPECT_EQ(dropped->creations, 0);
    EXPECT_TRUE(kept->isLoaded());
}

TEST_F(TextureLoaderTest, MissingFileOnTheReaderLeavesTheQueue) {
    RecordingTexture* missing = scope.system.make();
    const std::string path = folder / "gone.png";
    missing->registerFile(path, Texture::Immutable, Texture::Async);
    RecordingTexture* next = gated(3, Texture::Async);
    ASSERT_TRUE(missing->loadAsync());
    ASSERT_TRUE(next->loadAsync());
    scope.system.waitForAsyncTextures(0);
    EXPECT_TRUE(log.hasLine("ERROR: Failed to load async texture: '" + path + "' (immutable)"));
    EXPECT_FALSE(missing->isAsyncLoadQueued());
    EXPECT_TRUE(next->isLoaded());
    EXPECT_FALSE(missing->load());
    EXPECT_TRUE(log.hasLine("ERROR: Failed to load texture: '" + path + "' (immutable)"));
}

TEST_F(TextureLoaderTest, LoadOfAQueuedTextureReportsWhetherItLoaded) {
    const std::string bad = folder.write("bad.png", Bytes{137, 80, 78, 71, 1, 2, 3, 4, 5, 6});
    RecordingTexture* broken = scope.system.make();
    broken->registerFile(bad, Texture::Immutable, Texture::AsyncOnDemand);
    RecordingTexture* good = gated(4);
    ASSERT_TRUE(broken->loadAsync());
    ASSERT_TRUE(good->loadAsync());
    EXPECT_FALSE(broken->load());
    EXPECT_FALSE(broken->isLoaded());
    EXPECT_TRUE(log.hasLine("ERROR: Failed to load async texture: '" + bad + "' (immutable)"));
    EXPECT_TRUE(good->load());
    EXPECT_TRUE(good->isLoaded());
    EXPECT_EQ(good->devicePixel(0, 0)[2], 4);  // BGRA: red holds the id
}

TEST_F(TextureLoaderTest, OneAsyncUploadPerFrameInTextureListOrder) {
    RecordingTexture* first = gated(5, Texture::Async);
    RecordingTexture* second = gated(6, Texture::Async);
    ASSERT_TRUE(second->loadAsync());
    ASSERT_TRUE(first->loadAsync());
    ASSERT_TRUE(settles(first));
    ASSERT_TRUE(settles(second));
    ASSERT_TRUE(first->isAsyncDataReady() && second->isAsyncDataReady());
    AsyncTextureLoader::update();
    EXPECT_TRUE(first->isLoaded());
    EXPECT_FALSE(second->isLoaded());
    AsyncTextureLoader::update();
    EXPECT_TRUE(second->isLoaded());
}

TEST_F(TextureLoaderTest, ReaderEndsWhenIdleAndTheFrameStepRestartsIt) {
    RecordingTexture* first = gated(7);
    ASSERT_TRUE(first->loadAsync());
    ASSERT_TRUE(settles(first));
    for (int i = 0; i < 5000 && AsyncTextureLoader::isRunning(); ++i) {
        AsyncTextureLoader::update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(AsyncTextureLoader::isRunning());
    RecordingTexture* second = gated(8);
    ASSERT_TRUE(second->loadAsync());
    EXPECT_TRUE(AsyncTextureLoader::isRunning());
    scope.system.waitForAsyncTextures(0);
    EXPECT_FALSE(AsyncTextureLoader::isRunning());
    EXPECT_TRUE(second->isAsyncDataReady());
}

TEST_F(TextureLoaderTest, WaitsWithATimeoutReturnWhileTheLoaderIsBusy) {
    Gate::instance().reset(false, 0);
    RecordingTexture* texture = gated(9);
    ASSERT_TRUE(texture->loadAsync());
    const auto start = std::chrono::steady_clock::now();
    scope.system.waitForAsyncTextures(0.001f);
    texture->waitForAsyncLoad(0.001f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(texture->isAsyncLoadQueued());
}

TEST_F(TextureLoaderTest, ReusingAQueuedTextureWaitsForTheLoaderToLetGo) {
    // One decoder, held on the first texture: the second one is read and waits in the queue while it
    // is given new contents and then deleted. The decoder must never reach it.
    struct Case {
        const char* what;
        std::function<void(Texture*, const std::string&)> reuse;
    };
    const Case cases[] = {
        {"registerFile", [](Texture* t, const std::string& other) { t->registerFile(other, Texture::Immutable, Texture::OnDemand); }},
        {"createFilled", [](Texture* t, const std::string&) { t->createFilled(2, 2, tarvo::Color(1, 2, 3, 4), Image::RGBA, Texture::Managed); }},
        {"createFromData", [](Texture* t, const std::string&) {
             const std::uint8_t pixel[4] = {1, 2, 3, 4};
             t->createFromData(1, 1, pixel, Image::RGBA, Texture::Managed);
         }},
    };
    AsyncTextureLoader::setDecoderLimit(1);
    int id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gate::instance().reset(false, 0);
        RecordingTexture* held = gated(id++);
        RecordingTexture* waiting = gated(id++);
        const std::string other = folder.write("other.gate", Bytes{99});
        ASSERT_TRUE(held->loadAsync());
        ASSERT_TRUE(waiting->loadAsync());
        ASSERT_TRUE(Gate::instance().waitInside(1));
        std::thread opener([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Gate::instance().release();
        });
        c.reuse(waiting, other);
        opener.join();
        EXPECT_FALSE(waiting->isAsyncLoadQueued());
        delete waiting;
        scope.system.waitForAsyncTextures(0);
        EXPECT_EQ(Gate::instance().order, std::vector<int>{id - 2}) << "only the held texture was decoded";
        EXPECT_TRUE(held->isAsyncDataReady() || held->isLoaded());
    }
}

TEST_F(TextureLoaderTest, WaitForAsyncTexturesReturnsOnceTheLoaderIsIdle) {
    AsyncTextureLoader::setDecoderLimit(2);
    Gate::instance().reset(false, 0, 20);  // every decode takes a while
    std::vector<RecordingTexture*> textures;
    for (int i = 0; i < 4; ++i) {
        textures.push_back(gated(40 + i, i % 2 ? Texture::Async : Texture::AsyncOnDemand));
        ASSERT_TRUE(textures.back()->loadAsync());
    }
    scope.system.waitForAsyncTextures(0);
    EXPECT_FALSE(AsyncTextureLoader::isRunning());
    EXPECT_EQ(Gate::instance().order.size(), 4u);
    for (RecordingTexture* texture : textures) {
        EXPECT_FALSE(texture->isAsyncLoadQueued());
        EXPECT_TRUE(texture->isAsyncDataReady() || texture->isLoaded());
    }
}

TEST_F(TextureLoaderTest, DestroyingAQueuedTextureWaitsAndDropsIt) {
    Gate::instance().reset(false, 0);
    RecordingTexture* texture = gated(10);
    ASSERT_TRUE(texture->loadAsync());
    ASSERT_TRUE(Gate::instance().waitInside(1));
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Gate::instance().release();
    });
    delete texture;
    opener.join();
    EXPECT_TRUE(scope.system.getTextures().empty());
}

}  // namespace
