// Space and emitter objects: binding by name, warnings for names that do not resolve, rebinding when
// a name changes or the system object resets, stops or goes away, and an emitter that follows its
// object's place, turn and scale.
#include <gtest/gtest.h>

#include <algorithm>

#include <tarvoparticle/emitter.h>
#include <tarvoparticle/space.h>

#include "particleuitesting.h"

using namespace tarvouiparticle;
using tarvoparticle::Emitter;
using tarvoparticle::Space;

namespace {

const char* const kScene = R"(
  <Object type="Probe" name="root" rect="0,0,800,600">
    <Object type="ParticleSystem" name="sys" rect="0,0,0,0" filename="fire.xml"/>
    <Object type="ParticleSystem" name="sys2" rect="0,0,0,0" filename="fire.xml"/>
    <Object type="ParticleSpace" name="view" rect="100,100,200,100" system_object="sys" space="back"/>
    <Object type="ParticleSpace" name="frontView" rect="0,0,100,100" system_object="scene.sys" space="front">
      <Object type="ParticleEmitter" name="twinAt" rect="0,0,0,0" space_object="frontView" emitter="twin"/>
    </Object>
    <Object type="Probe" name="arm" rect="150,120,40,40">
      <Object type="ParticleEmitter" name="at" rect="20,0,10,10" space_object="view" emitter="smoke"/>
    </Object>
    <Object type="Probe" name="label" rect="0,0,1,1"/>
  </Object>
)";

void expectBound(vtypes::Vector3 actual, vtypes::Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

void expectBound(vtypes::Vector2 actual, vtypes::Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

class Bindings : public particleuitesting::ParticleUiTest {
protected:
    void SetUp() override {
        ParticleUiTest::SetUp();
        dataset = loadDataset("scene", kScene);
        root = dataset->getRoot();
        sys = dataset->getObject<ParticleSystem>("sys");
        sys2 = dataset->getObject<ParticleSystem>("sys2");
        view = dataset->getObject<ParticleSpace>("view");
        frontView = dataset->getObject<ParticleSpace>("frontView");
        at = dataset->getObject<ParticleEmitter>("at");
        twinAt = dataset->getObject<ParticleEmitter>("twinAt");
        arm = dataset->getObject("arm");
    }

    Space* space(ParticleSystem* owner, const char* name) { return owner->getSystem()->getSpace(name); }
    Emitter* smoke(ParticleSystem* owner) { return space(owner, "back")->getEmitters()[0]; }
    static bool contains(const yarray<ParticleSpace*>& list, ParticleSpace* item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    tarvoui::Dataset* dataset = nullptr;
    tarvoui::Object* root = nullptr;
    tarvoui::Object* arm = nullptr;
    ParticleSystem* sys = nullptr;
    ParticleSystem* sys2 = nullptr;
    ParticleSpace* view = nullptr;
    ParticleSpace* frontView = nullptr;
    ParticleEmitter* at = nullptr;
    ParticleEmitter* twinAt = nullptr;
};

}  // namespace

TEST_F(Bindings, ObjectsFindTheirPartsByName) {
    // Loading ends with an update, which binds.
    EXPECT_EQ(view->getSystemObject(), sys);
    EXPECT_EQ(view->getBoundSpace(), space(sys, "back"));
    EXPECT_EQ(frontView->getSystemObject(), sys);  // a name qualified by the dataset
    EXPECT_EQ(frontView->getBoundSpace(), space(sys, "front"));
    EXPECT_EQ(sys->getSpaceObjects().size(), 2u);
    EXPECT_TRUE(sys2->getSpaceObjects().empty());
    EXPECT_EQ(at->getSpaceObject(), view);
    ASSERT_EQ(at->getBoundEmitter(), smoke(sys));
    ASSERT_EQ(view->getEmitterObjects().size(), 1u);
    // Emitters are looked up in the whole system: the twin of the earlier space.
    EXPECT_EQ(twinAt->getBoundEmitter(), space(sys, "back")->getEmitters()[1]);

    // The emitter sits where the object's centre is, relative to the centre of the space object:
    // (150 + 25, 120 + 5) is (75, 25) in the space object, (-25, -25) from its centre.
    expectBound(smoke(sys)->getPosition(), {-25, -25, 0});
    expectBound(smoke(sys)->getDimensions(), {10, 10, 1});  // the object's size
    // Updating again keeps the binding and the values.
    smoke(sys)->setDimensions(vtypes::Vector3(3, 3, 3));
    root->update(0.0f);
    EXPECT_EQ(at->getBoundEmitter(), smoke(sys));
    expectBound(smoke(sys)->getDimensions(), {3, 3, 3});

    // A space object advances and draws its space; the other spaces of the system stay still.
    root->update(1.0f);
    EXPECT_FALSE(space(sys, "back")->getParticles().empty());
    EXPECT_TRUE(space(sys2, "back")->getParticles().empty());
    renderSystem.calls.clear();
    root->draw();
    EXPECT_TRUE(std::any_of(renderSystem.calls.begin(), renderSystem.calls.end(),
                            [](const recording::Call& c) { return c.name == "renderColoredTextured"; }));
}

TEST_F(Bindings, NamesThatDoNotResolveAreReportedOnceAndCleared) {
    tarvoui::Dataset* bad = loadDataset("bad", R"(
  <Object type="Probe" name="badRoot" rect="0,0,800,600">
    <Object type="ParticleSystem" name="badSys" rect="0,0,0,0" filename="fire.xml"/>
    <Object type="ParticleSpace" name="s1" rect="0,0,10,10" system_object="label" space="back"/>
    <Object type="ParticleSpace" name="s2" rect="0,0,10,10" system_object="nothing" space="back"/>
    <Object type="ParticleSpace" name="s3" rect="0,0,10,10" system_object="badSys" space="nowhere"/>
    <Object type="ParticleSpace" name="s4" rect="0,0,10,10" system_object="badSys" space="back"/>
    <Object type="ParticleEmitter" name="e1" rect="0,0,10,10" space_object="badSys" emitter="smoke"/>
    <Object type="ParticleEmitter" name="e2" rect="0,0,10,10" space_object="s4" emitter="nothing"/>
    <Object type="Probe" name="label" rect="0,0,1,1"/>
  </Object>
)");
    bad->getRoot()->update(0.0f);
    bad->getRoot()->update(0.0f);
    const struct {
        const char* object;
        const char* line;
        const char* first;
        const char* second;
        const char* firstValue;
    } cases[] = {
        {"s1", "ParticleSpace 's1': referenced object 'label' not a subclass of ParticleSystem!", "system_object",
         "space", ""},
        {"s2", "ParticleSpace 's2': referenced object 'nothing' not a subclass of ParticleSystem!", "system_object",
         "space", ""},
        {"s3", "ParticleSpace 's3': cannot find space 'nowhere' in ParticleSystem 'badSys'!", "system_object",
         "space", "badSys"},
        {"e1", "ParticleEmitter 'e1': referenced object 'badSys' not a subclass of ParticleSpace!", "space_object",
         "emitter", ""},
        {"e2", "ParticleEmitter 'e2': cannot find emitter 'nothing' in ParticleSpace 's4'!", "space_object",
         "emitter", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logged(std::string("WARNING: ") + c.line), 1) << c.object;
        tarvoui::Object* object = bad->getObject(c.object);
        EXPECT_EQ(object->getProperty(c.first), c.firstValue) << c.object;
        EXPECT_EQ(object->getProperty(c.second), "") << c.object;
    }
    EXPECT_EQ(bad->getObject<ParticleSpace>("s3")->getBoundSpace(), nullptr);
    EXPECT_TRUE(bad->getObject<ParticleSpace>("s4")->getEmitterObjects().empty());
    EXPECT_EQ(bad->getObject<ParticleEmitter>("e2")->getSpaceObject(), nullptr);

    // Empty names and a system object without a system stay unbound without a word.
    const size_t lines = log.size();
    bad->getObject("s4")->setProperty("space", "");
    bad->getObject("badSys")->setProperty("filename", "");
    bad->getObject("s3")->setProperty("space", "back");
    bad->getRoot()->update(0.0f);
    EXPECT_EQ(log.size(), lines);
    EXPECT_EQ(bad->getObject<ParticleSpace>("s3")->getBoundSpace(), nullptr);
}

TEST_F(Bindings, NewNamesRebindOnTheNextUpdate) {
    root->update(0.0f);
    view->setProperty("space", "front");
    EXPECT_EQ(view->getBoundSpace(), space(sys, "back"));
    root->update(0.0f);
    EXPECT_EQ(view->getBoundSpace(), space(sys, "front"));
    // The old space is no longer advanced by this object.
    root->update(1.0f);
    EXPECT_TRUE(space(sys, "back")->getParticles().empty());

    // Another system object: the space object moves between the lists, its emitter objects follow.
    view->setProperty("system_object", "sys2");
    view->setProperty("space", "back");
    root->update(0.0f);
    EXPECT_FALSE(contains(sys->getSpaceObjects(), view));
    EXPECT_TRUE(contains(sys2->getSpaceObjects(), view));
    EXPECT_EQ(view->getBoundSpace(), space(sys2, "back"));
    EXPECT_EQ(at->getBoundEmitter(), smoke(sys2));

    // Another space object.
    at->setProperty("space_object", "frontView");
    root->update(0.0f);
    EXPECT_TRUE(view->getEmitterObjects().empty());
    EXPECT_EQ(at->getSpaceObject(), frontView);
    EXPECT_EQ(at->getBoundEmitter(), smoke(sys));
}

TEST_F(Bindings, EmitterFollowsARotatedAndScaledParent) {
    root->update(0.0f);
    Emitter* emitter = smoke(sys);
    arm->setAngle(90.0f);
    arm->setScale(2.0f, 2.0f);
    root->draw();
    // The centre (25, 5) of the arm is (5, -15) from its pivot, (10, -30) scaled, (-30, -10) turned: at
    // (140, 130), which is (40, 30) in the space object and (-60, -20) from its centre.
    expectBound(emitter->getPosition(), {-60, -20, 0});
    // The direction range turns the other way round, z untouched; the size range doubles.
    expectBound(emitter->getMinDirection(), {0, -1, 0});
    expectBound(emitter->getMaxDirection(), {0, -2, 5});
    expectBound(emitter->getMinSize(), {2, 4});
    expectBound(emitter->getMaxSize(), {6, 8});

    // The same scale on the space object leaves the sizes as they were.
    view->setScale(2.0f, 2.0f);
    root->draw();
    expectBound(emitter->getMinSize(), {1, 2});
    expectBound(emitter->getMaxSize(), {3, 4});

    // Hidden, the object no longer moves its emitter, which keeps emitting while enabled.
    at->setVisible(false);
    const vtypes::Vector3 kept = emitter->getPosition();
    arm->setPosition(0, 0);
    root->draw();
    expectBound(emitter->getPosition(), kept);
    root->update(1.0f);
    EXPECT_FALSE(space(sys, "back")->getParticles().empty());

    // Disabling the object disables the emitter at once.
    at->setEnabled(false);
    EXPECT_FALSE(emitter->isEnabled());
    at->setEnabled(true);
    EXPECT_TRUE(emitter->isEnabled());
    arm->setEnabled(false);
    root->update(0.0f);
    EXPECT_FALSE(emitter->isEnabled());
}

TEST_F(Bindings, ResetAndStopUnbindAndTheObjectsBindAgain) {
    root->update(1.0f);
    Emitter* emitter = smoke(sys);
    ASSERT_FALSE(space(sys, "back")->getParticles().empty());
    arm->setAngle(90.0f);
    arm->setScale(2.0f, 2.0f);
    root->draw();

    sys->resetSystem();
    EXPECT_EQ(view->getBoundSpace(), nullptr);
    EXPECT_EQ(at->getBoundEmitter(), nullptr);
    EXPECT_EQ(twinAt->getBoundEmitter(), nullptr);
    EXPECT_TRUE(space(sys, "back")->getParticles().empty());
    EXPECT_EQ(sys->getSpaceObjects().size(), 2u);
    // Rebound, the emitter's current values are the new reference: the scaled sizes are scaled again,
    // the turned directions stay as they are until the object turns further.
    root->update(0.0f);
    EXPECT_EQ(view->getBoundSpace(), space(sys, "back"));
    EXPECT_EQ(at->getBoundEmitter(), emitter);
    expectBound(emitter->getMinSize(), {4, 8});
    expectBound(emitter->getMinDirection(), {0, -1, 0});
    expectBound(emitter->getPosition(), {-60, -20, 0});

    // Stopping: everything unbound, the space objects stay with the system object; a new file binds again.
    sys->setProperty("filename", "");
    EXPECT_EQ(sys->getSystem(), nullptr);
    EXPECT_EQ(view->getBoundSpace(), nullptr);
    EXPECT_EQ(at->getBoundEmitter(), nullptr);
    root->update(0.0f);
    EXPECT_EQ(view->getBoundSpace(), nullptr);
    EXPECT_EQ(view->getSystemObject(), sys);
    sys->setProperty("filename", "fire.xml");
    root->update(0.0f);
    EXPECT_EQ(view->getBoundSpace(), space(sys, "back"));
    EXPECT_EQ(at->getBoundEmitter(), smoke(sys));

    // Objects that go away leave no references behind.
    dataset->destroyObjects(at);
    EXPECT_TRUE(view->getEmitterObjects().empty());
    dataset->destroyObjects(sys);
    EXPECT_EQ(view->getSystemObject(), nullptr);
    EXPECT_EQ(frontView->getSystemObject(), nullptr);
    EXPECT_EQ(frontView->getBoundSpace(), nullptr);
    EXPECT_EQ(twinAt->getBoundEmitter(), nullptr);
    dataset->destroyObjects(frontView);  // with twinAt
    root->update(0.0f);
    root->draw();
    EXPECT_EQ(logged("WARNING: ParticleSpace 'view': referenced object 'sys' not a subclass of ParticleSystem!"), 1);
}
