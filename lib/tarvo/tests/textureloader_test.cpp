#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "pixelbufferpool.h"
#include "tarvo/textureloader.h"
#include "texturetesting.h"
#include "yktypes/testing/logcapture.h"
#include "textureloaderqueue.h"

using recording::RecordingTexture;
using recording::ScopedRenderSystem;
using tarvo::AsyncTextureLoader;
using tarvo::Image;
using tarvo::PixelBufferPool;
using tarvo::Texture;
using namespace texturetesting;
using yktypes::testing::LogCapture;

namespace {

// An image loader for ".gate" files (one byte: an id) that records the decode order and how many
// decodes run at once, and holds each decode until the gate opens or `together` decodes are inside.
// A file with a PNG after the id decodes to that picture, other bytes after it are ignored.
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
        const int rest = stream.getDataSize() - stream.getPosition();
        std::uint8_t next = 0;
        if (rest > 0 && stream.readData(&next, 1, 1) == 1 && next == 0x89) {
            stream.seek(-1, yktypes::StreamBase::CURRENT);
            return Image::loadPng(stream, rest);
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
        savedBufferLimit = AsyncTextureLoader::getPixelBufferLimit();
        savedIdleTime = AsyncTextureLoader::getIdleTime();
    }
    void TearDown() override {
        Gate::instance().release();
        scope.system.waitForAsyncTextures(0);
        AsyncTextureLoader::setDecoderLimit(savedLimit);
        AsyncTextureLoader::setPixelBufferLimit(savedBufferLimit);
        AsyncTextureLoader::setIdleTime(savedIdleTime);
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

    // A texture of a side x side PNG of one colour, large enough for its pixels to be kept for reuse.
    RecordingTexture* flat(const std::string& name, int side, std::uint8_t shade,
                           Texture::LoadMode mode = Texture::AsyncOnDemand) {
        const Bytes pixels(std::size_t(side) * side * 4, shade);
        const std::string path = folder.write(name + ".png", imagefixtures::encodePng8(side, side, 4, pixels));
        RecordingTexture* texture = scope.system.make();
        texture->registerFile(path, Texture::Immutable, mode);
        return texture;
    }

    TempDir folder;
    ScopedRenderSystem scope;
    LogCapture log;
    int savedLimit = 0;
    std::size_t savedBufferLimit = 0;
    float savedIdleTime = 0.0f;
};

// Pixel bytes of a side x side RGBA picture.
constexpr int kSide = 160;
constexpr std::size_t kPictureBytes = std::size_t(kSide) * kSide * 4;

// True when every byte of the device copy is `shade`.
bool allPixelsAre(const RecordingTexture& texture, std::uint8_t shade) {
    for (std::uint8_t byte : texture.pixels)
        if (byte != shade)
            return false;
    return !texture.pixels.empty();
}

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
    // The wait ends once the decoded texture is uploaded, not when the loader is idle.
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

TEST_F(TextureLoaderTest, TexturesQueuedOneAfterAnotherShareTheThreads) {
    // As the loading screen queues them: each texture once the one before it is decoded. The threads
    // wait for the next one instead of ending, so one decoder decodes them all.
    AsyncTextureLoader::setDecoderLimit(2);
    for (int i = 0; i < 5; ++i) {
        RecordingTexture* texture = gated(60 + i);
        ASSERT_TRUE(texture->loadAsync());
        ASSERT_TRUE(settles(texture));
        EXPECT_TRUE(texture->isAsyncDataReady());
        // The decoder counts the texture done just after it leaves the queue.
        for (int w = 0; w < 5000 && AsyncTextureLoader::isRunning(); ++w)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(AsyncTextureLoader::isRunning()) << "nothing is queued or decoding";
        EXPECT_TRUE(AsyncTextureLoader::hasThreads()) << "the threads wait out the idle time";
    }
    EXPECT_EQ(Gate::instance().maxOnOneThread, 5);
}

TEST_F(TextureLoaderTest, IdleThreadsEndAfterTheIdleTimeAndTheNextTextureStartsThemAgain) {
    AsyncTextureLoader::setIdleTime(0.05f);
    RecordingTexture* first = gated(7);
    ASSERT_TRUE(first->loadAsync());
    ASSERT_TRUE(settles(first));
    for (int i = 0; i < 5000 && AsyncTextureLoader::hasThreads(); ++i) {
        AsyncTextureLoader::update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(AsyncTextureLoader::hasThreads());
    EXPECT_FALSE(AsyncTextureLoader::isRunning());
    // Held at the gate, the second texture is still being loaded when it is looked at, however fast the
    // threads it starts get to it.
    Gate::instance().reset(false, 0);
    RecordingTexture* second = gated(8);
    ASSERT_TRUE(second->loadAsync());
    EXPECT_TRUE(AsyncTextureLoader::isRunning());
    EXPECT_TRUE(AsyncTextureLoader::hasThreads());
    Gate::instance().release();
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
    // The gate never opens: without their timeouts the waits would not return at all. The bound only
    // tells that from a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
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

TEST(PixelBufferPool, KeepsTheNewestBuffersWithinItsLimit) {
    PixelBufferPool pool;
    pool.setLimit(3 * 100 * 1024);
    std::vector<std::uint8_t*> given;
    for (int i = 0; i < 4; ++i) {
        given.push_back(static_cast<std::uint8_t*>(std::malloc(90 * 1024)));
        pool.giveBack(given.back());
    }
    EXPECT_EQ(pool.getBuffersKept(), 3);
    EXPECT_LE(pool.getBytesKept(), pool.getLimit());
    // Lowering the limit drops the oldest of the rest.
    pool.setLimit(2 * 100 * 1024);
    EXPECT_EQ(pool.getBuffersKept(), 2);
    std::set<std::uint8_t*> taken;
    for (int i = 0; i < 2; ++i)
        taken.insert(pool.take(90 * 1024));
    EXPECT_EQ(taken, (std::set<std::uint8_t*>{given[2], given[3]}));
    EXPECT_EQ(pool.getBytesKept(), 0u);
    for (std::uint8_t* buffer : taken)
        std::free(buffer);
}

TEST(PixelBufferPool, TakesTheSmallestKeptBufferThatFitsAndIsAtMostTwiceTheSize) {
    PixelBufferPool pool;
    auto* large = static_cast<std::uint8_t*>(std::malloc(300 * 1024));
    auto* small = static_cast<std::uint8_t*>(std::malloc(100 * 1024));
    pool.giveBack(large);
    pool.giveBack(small);
    std::uint8_t* fresh = pool.take(120 * 1024);  // the small one is short, the large one too large
    EXPECT_NE(fresh, large);
    EXPECT_NE(fresh, small);
    EXPECT_EQ(pool.take(90 * 1024), small);
    EXPECT_EQ(pool.take(160 * 1024), large);
    EXPECT_EQ(pool.getBuffersKept(), 0);
    for (std::uint8_t* buffer : {fresh, small, large})
        std::free(buffer);
}

TEST(PixelBufferPool, LeavesSmallAndOversizedBuffersToMalloc) {
    PixelBufferPool pool;
    pool.setLimit(200 * 1024);
    pool.giveBack(static_cast<std::uint8_t*>(std::malloc(PixelBufferPool::kSmallest / 2)));
    pool.giveBack(static_cast<std::uint8_t*>(std::malloc(300 * 1024)));
    pool.giveBack(nullptr);
    EXPECT_EQ(pool.getBuffersKept(), 0);
    EXPECT_EQ(pool.getBytesKept(), 0u);
}

TEST(PixelBufferPool, ThreadsTakingAndGivingBackShareIt) {
    PixelBufferPool pool;
    pool.setLimit(1 << 20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, t] {
            for (int i = 0; i < 300; ++i) {
                const std::size_t bytes = (64 + 32 * std::size_t((i + t) % 3)) * 1024;
                std::uint8_t* buffer = pool.take(bytes);
                buffer[0] = buffer[bytes - 1] = std::uint8_t(i);
                pool.giveBack(buffer);
                EXPECT_LE(pool.getBytesKept(), pool.getLimit());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GT(pool.getBuffersKept(), 0);
    pool.clear();
    EXPECT_EQ(pool.getBytesKept(), 0u);
}

TEST_F(TextureLoaderTest, UploadedPixelsAreDecodedIntoAgain) {
    ASSERT_EQ(AsyncTextureLoader::getPixelBytesKept(), 0u);
    RecordingTexture* first = flat("first", kSide, 11);
    ASSERT_TRUE(first->loadAsync());
    scope.system.waitForAsyncTextures(0);
    EXPECT_EQ(AsyncTextureLoader::getPixelBytesKept(), 0u) << "held until the upload";
    ASSERT_TRUE(first->load());
    EXPECT_GE(AsyncTextureLoader::getPixelBytesKept(), kPictureBytes);
    RecordingTexture* second = flat("second", kSide, 22);
    ASSERT_TRUE(second->loadAsync());
    scope.system.waitForAsyncTextures(0);
    EXPECT_EQ(AsyncTextureLoader::getPixelBytesKept(), 0u) << "decoded into the buffer given back";
    ASSERT_TRUE(second->load());
    EXPECT_TRUE(allPixelsAre(*first, 11));
    EXPECT_TRUE(allPixelsAre(*second, 22)) << "nothing of the earlier picture is left";
}

TEST_F(TextureLoaderTest, DiscardedPixelsGoBackToTheDecoders) {
    // Each way a decoded picture is dropped before its upload gives its buffer back.
    struct Case {
        const char* what;
        std::function<void(RecordingTexture*, const std::string& other)> drop;
    };
    const Case cases[] = {
        {"unload", [](RecordingTexture* t, const std::string&) { t->unload(); }},
        {"registerFile", [](RecordingTexture* t, const std::string& other) { t->registerFile(other, Texture::Immutable, Texture::OnDemand); }},
        {"createFilled", [](RecordingTexture* t, const std::string&) { t->createFilled(2, 2, tarvo::Color(1, 2, 3, 4), Image::RGBA, Texture::Managed); }},
        {"delete", [](RecordingTexture* t, const std::string&) { delete t; }},
    };
    const std::string other = folder.write("other.gate", Bytes{99});
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsyncTextureLoader::setPixelBufferLimit(0);  // empty
        AsyncTextureLoader::setPixelBufferLimit(savedBufferLimit);
        RecordingTexture* texture = flat("dropped" + std::to_string(id++), kSide, 33);
        ASSERT_TRUE(texture->loadAsync());
        scope.system.waitForAsyncTextures(0);
        ASSERT_TRUE(texture->isAsyncDataReady());
        c.drop(texture, other);
        EXPECT_GE(AsyncTextureLoader::getPixelBytesKept(), kPictureBytes);
    }
}

TEST_F(TextureLoaderTest, PixelsDecodedForAnUnloadedTextureGoBackToTheDecoders) {
    // The load is discarded while its decode is held: the decoder gives the finished picture back.
    AsyncTextureLoader::setDecoderLimit(1);
    Gate::instance().reset(false, 0);
    Bytes bytes{7};
    const Bytes png = imagefixtures::encodePng8(kSide, kSide, 4, imagefixtures::gradient(kSide, kSide, 4));
    bytes.insert(bytes.end(), png.begin(), png.end());
    RecordingTexture* texture = scope.system.make();
    texture->registerFile(folder.write("held.gate", bytes), Texture::Immutable, Texture::Async);
    ASSERT_TRUE(texture->loadAsync());
    ASSERT_TRUE(Gate::instance().waitInside(1));
    texture->unload();
    Gate::instance().release();
    scope.system.waitForAsyncTextures(0);
    EXPECT_FALSE(texture->isAsyncDataReady());
    EXPECT_GE(AsyncTextureLoader::getPixelBytesKept(), kPictureBytes);
}

TEST_F(TextureLoaderTest, AFileReadIntoAReusedStreamIsReadAlone) {
    // The reader reads the second file into the stream the first one's decoder gave back: only the
    // id byte of the second file may be seen, not the rest of the first.
    Bytes longer{60};
    const Bytes png = pngRgba(kSide, kSide);
    longer.insert(longer.end(), png.begin(), png.end());
    RecordingTexture* first = scope.system.make();
    first->registerFile(folder.write("longer.gate", longer), Texture::Immutable, Texture::AsyncOnDemand);
    ASSERT_TRUE(first->loadAsync());
    scope.system.waitForAsyncTextures(0);
    RecordingTexture* second = gated(61);
    ASSERT_TRUE(second->loadAsync());
    scope.system.waitForAsyncTextures(0);
    ASSERT_TRUE(first->load());
    ASSERT_TRUE(second->load());
    EXPECT_EQ(first->getWidth(), kSide);
    EXPECT_EQ(second->getWidth(), 1);
    EXPECT_EQ(second->devicePixel(0, 0)[2], 61);  // BGRA: red holds the id
}

TEST_F(TextureLoaderTest, KeptPixelBuffersStayWithinTheLimit) {
    AsyncTextureLoader::setPixelBufferLimit(kPictureBytes * 5 / 2);
    std::vector<RecordingTexture*> textures;
    for (int i = 0; i < 4; ++i) {
        textures.push_back(flat("bounded" + std::to_string(i), kSide, std::uint8_t(i)));
        ASSERT_TRUE(textures.back()->loadAsync());
    }
    scope.system.waitForAsyncTextures(0);
    for (RecordingTexture* texture : textures)
        ASSERT_TRUE(texture->load());
    EXPECT_LE(AsyncTextureLoader::getPixelBytesKept(), AsyncTextureLoader::getPixelBufferLimit());
    EXPECT_GE(AsyncTextureLoader::getPixelBytesKept(), 2 * kPictureBytes);
    AsyncTextureLoader::setPixelBufferLimit(0);
    EXPECT_EQ(AsyncTextureLoader::getPixelBytesKept(), 0u);
}

TEST(TextureLoaderShutdown, TheRenderSystemsEndEndsTheIdleThreadsAtOnce) {
    // Idle threads that would wait a minute for the next texture end with the render system, even
    // with decoders started for several files; the next render system starts them afresh.
    useStandardExtensions();
    TempDir folder;
    const float savedIdleTime = AsyncTextureLoader::getIdleTime();
    const int savedLimit = AsyncTextureLoader::getDecoderLimit();
    AsyncTextureLoader::setIdleTime(60.0f);
    AsyncTextureLoader::setDecoderLimit(3);
    for (int round = 0; round < 2; ++round) {
        const auto start = std::chrono::steady_clock::now();
        {
            ScopedRenderSystem scope;
            for (int i = 0; i < 3; ++i) {
                RecordingTexture* texture = scope.system.make();
                texture->registerFile(folder.write("idle" + std::to_string(i) + ".png", pngRgba(8, 8)),
                                      Texture::Immutable, Texture::AsyncOnDemand);
                ASSERT_TRUE(texture->loadAsync());
            }
            scope.system.waitForAsyncTextures(0);
            EXPECT_TRUE(AsyncTextureLoader::hasThreads());
        }
        EXPECT_FALSE(AsyncTextureLoader::hasThreads()) << "round " << round;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "round " << round;
    }
    AsyncTextureLoader::setIdleTime(savedIdleTime);
    AsyncTextureLoader::setDecoderLimit(savedLimit);
}

TEST(TextureLoaderShutdown, TheRenderSystemsEndFreesTheKeptPixelBuffers) {
    useStandardExtensions();
    TempDir folder;
    const std::string path = folder.write("kept.png", pngRgba(kSide, kSide));
    {
        ScopedRenderSystem scope;
        RecordingTexture* texture = scope.system.make();
        texture->registerFile(path, Texture::Immutable, Texture::Async);
        ASSERT_TRUE(texture->loadAsync());
        texture->waitForAsyncLoad(0);
        ASSERT_TRUE(texture->load());
        ASSERT_GE(AsyncTextureLoader::getPixelBytesKept(), kPictureBytes);
    }
    EXPECT_EQ(AsyncTextureLoader::getPixelBytesKept(), 0u);
}

}  // namespace
