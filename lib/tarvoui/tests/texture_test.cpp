// The dataset texture: idle unloading, texture groups, scaled sizes and the localized reload.
#include <gtest/gtest.h>

#include "tarvo/rendersystem.h"
#include "tarvoui/image.h"
#include "tarvoui/tarvoui.h"
#include "tarvoui/texture.h"
#include "texturetesting.h"
#include "drawtesting.h"
#include "yktypes/exceptions.h"
#include "yktypes/testing/tempdir.h"

namespace {

using recording::RecordingTexture;
using tarvoui::Texture;
using yktypes::testing::TempDir;
using yktypes::testing::WorkingDir;

// Runs with an idle limit of 60 seconds and a recording render system, without starting the whole
// framework.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override { tarvoui::setTextureIdleLimit(60); }
    // Both settings are global to tarvoui, so they are put back to keep one test from changing the
    // next.
    void TearDown() override {
        tarvoui::setTextureIdleLimit(0);
        tarvoui::setTextureExtensionScales({}, {});
    }

    recording::ScopedRenderSystem scoped;
    // A shorthand bound to the member above, which therefore has to be declared first.
    recording::RecordingRenderSystem& system = scoped.system;
};

TEST_F(TextureTest, ManagedTextureIsUnloadedAtTheUpdateThatReachesTheIdleLimit) {
    auto idle = drawtesting::makeTexture(system, 8, 8, true);
    auto drawn = drawtesting::makeTexture(system, 8, 8, true);
    auto unmanaged = drawtesting::makeTexture(system, 8, 8, false);
    // After 59 steps of one second the idle texture's clock stands at 59, one short of the limit.
    // The drawn texture's load() sets its clock back before each step, so it never gets past 1.
    for (int second = 1; second <= 59; ++second) {
        idle->update(1);
        drawn->load();
        drawn->update(1);
        unmanaged->update(1);
    }
    EXPECT_TRUE(idle->getTexture()->isLoaded());
    // The 60th second reaches the limit, and the unload happens inside this update.
    idle->update(1);
    drawn->load();
    drawn->update(1);
    unmanaged->update(1);
    EXPECT_FALSE(idle->getTexture()->isLoaded());
    // Unloading also clears the clock, so a texture loaded again starts a full new idle period.
    EXPECT_EQ(idle->getUnusedTime(), 0.0f);
    EXPECT_TRUE(drawn->getTexture()->isLoaded());
    EXPECT_TRUE(unmanaged->getTexture()->isLoaded());

    // The next draw loads it again; while unloaded the clock stands still.
    idle->update(100);
    // 100 seconds would be past the limit, but time is not counted for a texture that is out of
    // memory.
    EXPECT_EQ(idle->getUnusedTime(), 0.0f);
    idle->load();
    EXPECT_TRUE(idle->getTexture()->isLoaded());
}

TEST_F(TextureTest, ResettingTheIdleClockPostponesTheUnloadWithoutLoading) {
    TempDir dir;
    WorkingDir cwd(dir.path);
    dir.write("queued.png", texturetesting::pngRgba(4, 4));
    auto texture = drawtesting::makeTexture(system, 8, 8, true);
    // Created on demand, the picture is not read yet, which lets the test see whether a clock
    // reset would start a load.
    auto queued = system.createTexture(true, "queued.png", tarvo::Texture::OnDemand);
    ASSERT_TRUE(queued);
    Texture notLoaded("queued.png", queued, true);
    texture->update(59);
    texture->resetUnusedTime();
    EXPECT_EQ(texture->getUnusedTime(), 0.0f);
    // 59 + 59 seconds have passed in total, yet the clock reads 59 because of the reset between
    // them. The next single second unloads the texture.
    texture->update(59);
    EXPECT_TRUE(texture->getTexture()->isLoaded());
    texture->update(1);
    EXPECT_FALSE(texture->getTexture()->isLoaded());

    // A reset must neither load the picture nor queue it, or merely touching a texture would bring
    // it into memory.
    notLoaded.resetUnusedTime();
    EXPECT_FALSE(queued->isLoaded());
    EXPECT_FALSE(queued->isAsyncLoadQueued());
}

TEST_F(TextureTest, NoIdleLimitNeverUnloads) {
    tarvoui::setTextureIdleLimit(0);
    auto texture = drawtesting::makeTexture(system, 8, 8, true);
    // With a limit of 0 a million idle seconds still unload nothing, so 0 means no limit and not
    // an immediate unload.
    texture->update(1e6f);
    EXPECT_TRUE(texture->getTexture()->isLoaded());
}

TEST_F(TextureTest, LinksAreSymmetricNeverDuplicatedAndDroppedWithTheTexture) {
    auto a = drawtesting::makeTexture(system, 8, 8);
    auto b = drawtesting::makeTexture(system, 8, 8);
    // One call links both sides. The reversed call and the repeated one then find the link present
    // and add nothing.
    a->addLink(b.get());
    b->addLink(a.get());
    a->addLink(b.get());
    ASSERT_EQ(a->getLinkedTextures().size(), 1u);
    ASSERT_EQ(b->getLinkedTextures().size(), 1u);
    EXPECT_EQ(a->getLinkedTextures()[0], b.get());
    EXPECT_EQ(b->getLinkedTextures()[0], a.get());
    // The lists hold plain pointers, so a destroyed texture has to take itself out of its
    // partners' lists; otherwise b would keep a dangling pointer.
    a.reset();
    EXPECT_TRUE(b->getLinkedTextures().empty());
}

TEST_F(TextureTest, LoadingOneTextureOfAGroupQueuesTheOthersWithoutWaiting) {
    TempDir dir;
    WorkingDir cwd(dir.path);
    dir.write("a.png", texturetesting::pngRgba(4, 4));
    dir.write("b.png", texturetesting::pngRgba(4, 4));
    auto platformA = system.createTexture(true, "a.png", tarvo::Texture::OnDemand);
    auto platformB = system.createTexture(true, "b.png", tarvo::Texture::OnDemand);
    ASSERT_TRUE(platformA && platformB);
    Texture a("a.png", platformA, true);
    Texture b("b.png", platformB, true);
    auto loaded = drawtesting::makeTexture(system, 4, 4, true);
    a.addLink(&b);
    a.addLink(loaded.get());
    b.addLink(loaded.get());
    b.update(5);  // not in memory: no idle time
    EXPECT_EQ(b.getUnusedTime(), 0.0f);
    // Gives the loaded member 5 idle seconds, so that the zero checked below proves that loading a
    // restarted its clock too.
    loaded->update(5);

    a.load();
    EXPECT_TRUE(platformA->isLoaded());
    // The background load may have got to any stage by now, so queued, data ready and loaded are
    // all accepted. Requiring one of them would make the test depend on timing.
    EXPECT_TRUE(platformB->isAsyncLoadQueued() || platformB->isAsyncDataReady() || platformB->isLoaded());
    // A member already in memory needs no request.
    EXPECT_FALSE(loaded->getTexture()->isAsyncLoadQueued());
    EXPECT_EQ(loaded->getUnusedTime(), 0.0f);
    system.waitForAsyncTextures(10);
    platformB->load();
    EXPECT_EQ(platformB->getWidth(), 4);
}

TEST_F(TextureTest, SizeIsScaledByTheFileExtension) {
    TempDir dir;
    WorkingDir cwd(dir.path);
    dir.write("big.png", texturetesting::pngRgba(20, 10));
    // Scales pair with extensions by position, so .png gets 0.5 and the 20 x 10 file reports a
    // size of 10 x 5.
    tarvoui::setTextureExtensionScales({".png", ".jpg"}, {0.5f});
    // The name "big" has no extension; the scale comes from the file the platform texture was
    // created from.
    Texture texture("big", system.createTexture(true, "big.png", tarvo::Texture::Immediate), false);
    EXPECT_EQ(texture.getScaleX(), 0.5f);
    EXPECT_EQ(texture.getWidth(), 10);
    EXPECT_EQ(texture.getHeight(), 5);
}

TEST_F(TextureTest, ReloadReplacesThePlatformTextureAndKeepsItsSampling) {
    TempDir dir;
    WorkingDir cwd(dir.path);
    dir.write("pic.png", texturetesting::pngRgba(4, 4));
    dir.write("de/pic.png", texturetesting::pngRgba(8, 4));
    Texture texture("pic.png", system.createTexture(true, "pic.png", tarvo::Texture::Immediate), true);
    texture.setAddressMode(tarvo::Texture::Wrap);
    texture.setFilter(tarvo::Texture::Nearest);
    // Kept for comparing addresses only, since a reload may replace the platform texture.
    tarvo::Texture* first = texture.getTexture();

    // Reloading the file already in use is a no-op and keeps the same platform texture.
    texture.reload("pic.png");
    EXPECT_EQ(texture.getTexture(), first);

    // A different file gives a new platform texture, to which the address mode and filter set
    // above must be carried over. The requested name stays the one the texture was created with.
    texture.reload("de/pic.png");
    ASSERT_NE(texture.getTexture(), first);
    EXPECT_EQ(texture.getFilename(), "de/pic.png");
    EXPECT_EQ(texture.getRequestedFilename(), "pic.png");
    EXPECT_EQ(texture.getTexture()->getAddressMode(), tarvo::Texture::Wrap);
    EXPECT_EQ(texture.getTexture()->getFilter(), tarvo::Texture::Nearest);

    // An image of the texture now draws from the new file.
    tarvoui::Image image(&texture, "pic", vtypes::Rectangle(0, 0, 4, 4));
    // Drawing binds a texture, so the recorded binding shows which platform texture the image
    // reached through its Texture.
    image.draw(vtypes::Rectangle(0, 0, 4, 4), tarvo::Color());
    EXPECT_EQ(system.bound, texture.getTexture());
}

TEST_F(TextureTest, FailedReloadKeepsTheOldPicture) {
    TempDir dir;
    WorkingDir cwd(dir.path);
    dir.write("pic.png", texturetesting::pngRgba(4, 4));
    Texture texture("pic.png", system.createTexture(true, "pic.png", tarvo::Texture::Immediate), true);
    tarvo::Texture* old = texture.getTexture();
    // No fr/pic.png was written, so opening it fails. The exception has to leave before the
    // picture or file name is replaced, which keeps the texture drawable.
    EXPECT_THROW(texture.reload("fr/pic.png"), yktypes::_file_could_not_open);
    EXPECT_EQ(texture.getTexture(), old);
    EXPECT_EQ(texture.getFilename(), "pic.png");

    tarvoui::Image image(&texture, "pic", vtypes::Rectangle(0, 0, 4, 4));
    image.draw(vtypes::Rectangle(0, 0, 4, 4), tarvo::Color());
    EXPECT_EQ(system.texturedDraws().size(), 1u);
}

}  // namespace
