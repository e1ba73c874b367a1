// The library's start and end, and the objects that own a system: loading by file name or path,
// resizing the emitters, running and drawing.
#include <gtest/gtest.h>

#include <tarvoparticle/emitter.h>
#include <tarvoparticle/space.h>
#include <tarvoui/exceptions.h>
#include <tarvoui/tarvoui.h>
#include <yktypes/exceptions.h>

#include "particleuitesting.h"

using namespace tarvouiparticle;
using particleuitesting::ParticleUiTest;
using tarvoparticle::Emitter;

namespace {

vtypes::Vector3 dims(Emitter* emitter) { return emitter->getDimensions(); }

void expectVector(vtypes::Vector3 actual, vtypes::Vector3 expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

}  // namespace

TEST_F(ParticleUiTest, InitRegistersTheTypesAndTheEndIsLoggedOnce) {
    EXPECT_EQ(logged("Initializing TarvoUIParticle."), 1);
    for (const char* type : {"Particle", "ParticleEmitter", "ParticleSpace", "ParticleSystem"})
        EXPECT_TRUE(tarvoui::hasObjectFactory(type)) << type;
    EXPECT_THROW(init(), tarvoui::_ObjectFactoryExistsException);
    destroy();
    destroy();
    EXPECT_EQ(logged("destroying TarvoUIParticle."), 1);
    EXPECT_TRUE(tarvoui::hasObjectFactory("Particle"));
    EXPECT_EQ(getDefaultPath(), "particles");
}

TEST_F(ParticleUiTest, DatasetFileLoadsEveryTypeAndTheirSystems) {
    tarvoui::Dataset* dataset = loadDataset("scene", R"(
  <Object type="Probe" name="root" rect="0,0,800,600">
    <Object type="Particle" name="torch" rect="10,10,40,20" filename="fire.xml" always_enabled="true"/>
    <Object type="Particle" name="byPath" rect="0,0,0,0" filepath="particles/dot.xml"/>
    <Object type="ParticleSystem" name="sys" rect="0,0,0,0" filename="fire.xml"/>
    <Object type="ParticleSpace" name="view" rect="100,100,200,100" system_object="sys" space="back">
      <Object type="ParticleEmitter" name="at" rect="20,30,10,10" space_object="view" emitter="smoke"/>
    </Object>
  </Object>
)");
    auto* torch = dataset->getObject<Particle>("torch");
    auto* byPath = dataset->getObject<Particle>("byPath");
    auto* sys = dataset->getObject<ParticleSystem>("sys");
    auto* view = dataset->getObject<ParticleSpace>("view");
    auto* at = dataset->getObject<ParticleEmitter>("at");
    EXPECT_EQ(torch->getClassName(), "Particle");
    EXPECT_EQ(sys->getClassName(), "ParticleSystem");
    EXPECT_EQ(view->getClassName(), "ParticleSpace");
    EXPECT_EQ(at->getClassName(), "ParticleEmitter");

    // "filename" is below the dataset's particle folder, "filepath" below the dataset's folder.
    ASSERT_NE(torch->getSystem(), nullptr);
    EXPECT_EQ(torch->getSystem()->getFilename(), "fx/particles/fire.xml");
    ASSERT_NE(byPath->getSystem(), nullptr);
    EXPECT_EQ(byPath->getSystem()->getFilename(), "fx/particles/dot.xml");
    EXPECT_EQ(byPath->getProperty("filename"), "");
    EXPECT_EQ(torch->getProperty("always_enabled"), "1");
    EXPECT_EQ(sys->getProperty("always_enabled"), "0");
    // Each object has its own copy.
    ASSERT_NE(sys->getSystem(), nullptr);
    EXPECT_NE(sys->getSystem(), torch->getSystem());

    // The first emitter's area takes the object's size, the others keep their proportion; a size of 0
    // leaves the emitters alone.
    yarray<Emitter*> torchEmitters = torch->getSystem()->getEmitters();
    expectVector(dims(torchEmitters[0]), {40, 20, 1});
    expectVector(dims(torchEmitters[1]), {20, 0, 3});
    expectVector(dims(sys->getSystem()->getEmitters()[1]), {5, 0, 3});
    // The load ended with an update: the emitter object bound its emitter and gave it its size.
    EXPECT_EQ(at->getBoundEmitter(), sys->getSystem()->getEmitters()[0]);
    expectVector(dims(at->getBoundEmitter()), {10, 10, 1});
    torch->setProperty("size", "80,10");
    expectVector(dims(torchEmitters[0]), {80, 10, 1});
    expectVector(dims(torchEmitters[1]), {40, 0, 3});

    const ystr names[] = {"filename", "filepath", "always_enabled", "system_object", "space", "space_object", "emitter"};
    const auto hasProperty = [](const tarvoui::Object* object, const ystr& name) {
        for (const tarvoui::PropertyDescription& d : object->getPropertyDescriptions())
            if (d.name == name)
                return true;
        return false;
    };
    EXPECT_TRUE(hasProperty(torch, names[0]) && hasProperty(sys, names[1]) && hasProperty(sys, names[2]));
    EXPECT_TRUE(hasProperty(view, names[3]) && hasProperty(view, names[4]));
    EXPECT_TRUE(hasProperty(at, names[5]) && hasProperty(at, names[6]));
    EXPECT_FALSE(hasProperty(view, names[0]));
    EXPECT_TRUE(hasProperty(at, "rect"));
}

TEST(ResizeEmitters, FollowsTheFirstEmitter) {
    struct Case {
        vtypes::Vector3 first, second;
        float w, h;
        vtypes::Vector3 firstAfter, secondAfter;
    } cases[] = {
        {{10, 20, 1}, {5, 10, 2}, 20, 10, {20, 10, 1}, {10, 5, 2}},
        {{10, 20, 1}, {5, 10, 2}, 0, 40, {10, 40, 1}, {5, 20, 2}},       // a width of 0 keeps x
        {{0, 20, 1}, {5, 10, 2}, 30, -1, {30, 20, 1}, {30, 10, 2}},      // a first x of 0: every x takes the width
        {{10, 0, 1}, {5, 10, 2}, 20, 8, {20, 8, 1}, {10, 8, 2}},
    };
    for (const Case& c : cases) {
        Emitter first("a"), second("b");
        first.setDimensions(c.first);
        second.setDimensions(c.second);
        resizeEmitters({&first, &second}, c.w, c.h);
        expectVector(first.getDimensions(), c.firstAfter);
        expectVector(second.getDimensions(), c.secondAfter);
    }
    resizeEmitters({}, 10, 10);  // nothing to size
}

TEST_F(ParticleUiTest, FileNameChangesNeedAnEmptyWriteBetween) {
    tarvoui::Dataset* dataset = loadDataset("names", R"(<Object type="Particle" name="p" rect="0,0,0,0" filename="fire.xml"/>)");
    auto* p = dataset->getObject<Particle>("p");
    tarvoparticle::System* first = p->getSystem();
    ASSERT_NE(first, nullptr);

    p->setProperty("filename", "dot.xml");
    EXPECT_EQ(p->getSystem(), first);  // still the first file
    EXPECT_EQ(p->getProperty("filename"), "dot.xml");

    p->setProperty("filepath", "");
    EXPECT_EQ(p->getSystem(), nullptr);
    EXPECT_EQ(p->getProperty("filename"), "");
    p->setProperty("filepath", "particles/dot.xml");
    ASSERT_NE(p->getSystem(), nullptr);
    EXPECT_EQ(p->getSystem()->getFilename(), "fx/particles/dot.xml");

    // A file that cannot be read fails the write and leaves no system.
    p->setProperty("filename", "");
    EXPECT_THROW(p->setProperty("filename", "missing.xml"), yktypes::exception);
    EXPECT_EQ(p->getSystem(), nullptr);
    EXPECT_EQ(p->getProperty("filename"), "missing.xml");
    EXPECT_EQ(p->getProperty("filepath"), "");

    // Outside a dataset the path is taken as it is.
    Particle loose("loose", vtypes::Rectangle(0, 0, 0, 0));
    loose.setProperty("filepath", "fx/particles/dot.xml");
    ASSERT_NE(loose.getSystem(), nullptr);
    EXPECT_EQ(loose.getSystem()->getFilename(), "fx/particles/dot.xml");
    loose.setProperty("always_enabled", "1");
    EXPECT_EQ(loose.getProperty("always_enabled"), "1");
    loose.setProperty("always_enabled", "false");
    EXPECT_EQ(loose.getProperty("always_enabled"), "0");
}

TEST_F(ParticleUiTest, ParticleRunsAndDrawsItsSystemAtItsCentre) {
    tarvoui::Dataset* dataset = loadDataset("run", R"(
  <Object type="Probe" name="root" rect="0,0,800,600">
    <Object type="Particle" name="p" rect="10,10,40,20" center="0,0" filename="dot.xml"/>
    <Object type="ParticleSystem" name="owner" rect="0,0,0,0" filename="dot.xml"/>
  </Object>
)");
    tarvoui::Object* root = dataset->getRoot();
    auto* p = dataset->getObject<Particle>("p");
    auto* owner = dataset->getObject<ParticleSystem>("owner");
    tarvoparticle::Space* space = p->getSystem()->getSpaces()[0];
    root->update(0.05f);
    const size_t afterOne = space->getParticles().size();
    EXPECT_GT(afterOne, 0u);
    // A system object neither runs its system nor draws it.
    EXPECT_TRUE(owner->getSystem()->getSpaces()[0]->getParticles().empty());

    renderSystem.calls.clear();
    root->draw();
    const recording::Call* quads = nullptr;
    for (const recording::Call& call : renderSystem.calls)
        if (call.name == "renderColoredTextured")
            quads = &call;
    ASSERT_NE(quads, nullptr);
    ASSERT_FALSE(quads->coloredTextured.empty());
    // The particles sit at the emitter, (0, 0), drawn about the centre of the rectangle: the pivot is
    // the top-left corner, so that is (20, 10) in draw space.
    float sx = 0, sy = 0;
    for (int i = 0; i < 6; ++i)
        sx += quads->coloredTextured[i].x, sy += quads->coloredTextured[i].y;
    EXPECT_NEAR(sx / 6, 20.0f, 1e-4f);
    EXPECT_NEAR(sy / 6, 10.0f, 1e-4f);
    EXPECT_EQ(renderSystem.calls.back().name, "setTextureBlendMode");
    EXPECT_EQ(renderSystem.calls.back().op, 0);

    // The parent's alpha tints the particles while the object inherits it.
    const auto drawnAlpha = [&]() -> int {
        renderSystem.calls.clear();
        root->draw();
        for (const recording::Call& call : renderSystem.calls)
            if (call.name == "renderColoredTextured" && !call.coloredTextured.empty())
                return int(call.coloredTextured[0].color >> 24);
        return -1;
    };
    EXPECT_EQ(drawnAlpha(), 255);
    root->setAlpha(128);
    EXPECT_EQ(drawnAlpha(), 128);
    p->setProperty("inherit_alpha", "0");
    EXPECT_EQ(drawnAlpha(), 255);
    root->setAlpha(255);

    // Transparent: still running, nothing drawn.
    p->setAlpha(0);
    root->update(0.05f);
    EXPECT_GT(space->getParticles().size(), afterOne);
    renderSystem.calls.clear();
    root->draw();
    for (const recording::Call& call : renderSystem.calls)
        EXPECT_NE(call.name, "renderColoredTextured");

    // A disabled parent stops the system.
    p->setAlpha(255);
    root->setEnabled(false);
    const size_t before = space->getParticles().size();
    root->update(0.5f);
    EXPECT_EQ(space->getParticles().size(), before);
    EXPECT_FALSE(p->getSystem()->isEnabled());
    root->setEnabled(true);
    root->update(0.05f);
    EXPECT_TRUE(p->getSystem()->isEnabled());

    // Reset starts the spaces again.
    p->resetSystem();
    EXPECT_TRUE(space->getParticles().empty());
    p->stopSystem();
    EXPECT_EQ(p->getSystem(), nullptr);
    p->resetSystem();  // nothing to reset
}
