#pragma once
// The surroundings of the particle object tests: the UI framework and both particle libraries started,
// a temporary folder to work in with a dataset file and its particle files, and the library's log.

#include <string>
#include <vector>

#include "imagefixtures.h"
#include "tarvoparticle/tarvoparticle.h"
#include "tarvoui/dataset.h"
#include "tarvoui/testing/datasettesting.h"
#include "tarvoui/testing/uitesting.h"
#include "tarvouiparticle/particlebase.h"
#include "tarvouiparticle/particlespace.h"
#include "tarvouiparticle/tarvouiparticle.h"
#include "yktypes/log.h"
#include "yktypes/testing/tempdir.h"

namespace particleuitesting {

// A white, opaque RGBA picture as PNG bytes.
inline imagefixtures::Bytes whitePng(int width, int height) {
    return imagefixtures::encodePng8(width, height, 4, imagefixtures::Bytes(size_t(width) * height * 4, 255));
}

// A system of two spaces. "twin" is the name of an emitter in each; "smoke" moves and grows.
inline const char* const kFireFile = R"(<System name="fire">
  <Texture filename="spark.png"/>
  <Space name="back">
    <Emitter name="smoke" dimensions="10,20,1" direction="1,0,0;2,0,5" size="1,2;3,4" emission_rate="10"
             limit="50" life="100"><Texture reference="spark.png"/></Emitter>
    <Emitter name="twin" dimensions="5,0,3"><Texture reference="spark.png"/></Emitter>
  </Space>
  <Space name="front">
    <Emitter name="twin" dimensions="7,7,7"><Texture reference="spark.png"/></Emitter>
    <Emitter name="flame"><Texture reference="spark.png"/></Emitter>
  </Space>
</System>
)";

// One space, one emitter: particles that stay where they start.
inline const char* const kDotFile = R"(<System>
  <Space name="only">
    <Emitter name="dot" emission_rate="100" limit="20" life="100" dimensions="1,1,1">
      <Texture filename="spark.png"/>
    </Emitter>
  </Space>
</System>
)";

class ParticleUiTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        yktypes::Log::setCallback([this](const ystr& tag, const ystr& message) {
            if (tag == tarvouiparticle::logTag)
                log.push_back(message);
        });
        tarvoui::testing::registerProbeTypes();
        tarvoparticle::init();
        tarvouiparticle::init();
        folder.write("fx/particles/fire.xml", kFireFile);
        folder.write("fx/particles/dot.xml", kDotFile);
        folder.write("fx/particles/spark.png", whitePng(8, 4));
    }
    void TearDown() override {
        // The engine's order: the particle library goes before the framework, whose destroy deletes the
        // datasets still loaded with their objects and the systems those hold.
        tarvouiparticle::destroy();
        tarvoparticle::destroy();
        UiTest::TearDown();
        yktypes::Log::setCallback(nullptr);
    }

    // Writes the dataset file fx/<name>.dts and loads it.
    tarvoui::Dataset* loadDataset(const std::string& name, const std::string& objects) {
        const std::string path = "fx/" + name + ".dts";
        folder.write(path, "<Dataset>\n" + objects + "</Dataset>\n");
        tarvoui::Dataset* dataset = new tarvoui::Dataset(path, "");
        dataset->load();
        return dataset;
    }

    int logged(const std::string& line) const {
        int n = 0;
        for (const std::string& l : log)
            n += l == line;
        return n;
    }

    std::vector<std::string> log;
    yktypes::testing::TempDir folder;
    yktypes::testing::WorkingDir inFolder{folder.path};
};

}  // namespace particleuitesting
