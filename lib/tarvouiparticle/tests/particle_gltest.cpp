// A running particle system drawn through OpenGL and read back.
#include <gtest/gtest.h>

#include "imagefixtures.h"
#include "tarvoparticle/tarvoparticle.h"
#include "tarvoui/tarvoui.h"
#include "gltesting.h"
#include "tarvouiparticle/particlebase.h"
#include "tarvouiparticle/tarvouiparticle.h"
#include "yktypes/random.h"
#include "yktypes/testing/tempdir.h"

namespace {

using tarvoui::testing::Rgb;

class ParticleGlTest : public tarvoui::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        tarvoui::init();
        tarvoparticle::init();
        tarvouiparticle::init();
    }
    void TearDown() override {
        // The engine's order: the particle library before the framework and the datasets it deletes.
        tarvouiparticle::destroy();
        tarvoparticle::destroy();
        tarvoui::destroy();
    }

    yktypes::testing::TempDir folder;
    yktypes::testing::WorkingDir inFolder{folder.path};
};

}  // namespace

TEST_F(ParticleGlTest, RunningSystemFillsTheObjectsRectangle) {
    // Red 4 x 4 pictures scattered over a box that takes the object's size.
    folder.write("fx/red.png", imagefixtures::encodePng8(4, 4, 4, [] {
                     imagefixtures::Bytes pixels;
                     for (int i = 0; i < 16; ++i)
                         pixels.insert(pixels.end(), {255, 0, 0, 255});
                     return pixels;
                 }()));
    folder.write("fx/box.xml", R"(<System>
  <Space name="only">
    <Emitter name="box" type="Box" emission_rate="2000" limit="400" life="100"><Texture filename="red.png"/></Emitter>
  </Space>
</System>
)");
    yktypes::seedRandom(7);
    tarvouiparticle::Particle particle("p", vtypes::Rectangle(32, 24, 64, 48));
    particle.setProperty("filepath", "fx/box.xml");
    ASSERT_NE(particle.getSystem(), nullptr);
    for (int i = 0; i < 10; ++i)
        particle.update(0.05f);
    particle.draw();
    const Shot shot = shoot();
    ASSERT_EQ(shot.width, W);

    // Every particle lies within the rectangle (widened by half a picture); most of it is covered.
    int inside = 0, covered = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const Rgb c = shot.at(x, y);
            const bool red = c[0] > 200 && c[1] < 50 && c[2] < 50;
            const bool inRect = x >= 30 && x < 98 && y >= 22 && y < 74;
            if (!inRect) {
                EXPECT_EQ(c, (Rgb{0, 0, 0})) << x << "," << y;
            }
            if (x >= 34 && x < 94 && y >= 26 && y < 70) {
                ++inside;
                covered += red;
            }
        }
    }
    EXPECT_GT(covered, inside * 3 / 4);
}
