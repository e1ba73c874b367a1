// The script classes object.VideoObject, object.Particle and object.ParticleSystem on objects of the
// test game's chapter "media": the class each function accepts, and a video without a clip.

#include <vorn/testing/luatesting.h>
#include <vorn/testing/mediatesting.h>

#include <tarvoui/imagebox.h>
#include <tarvouiparticle/particlebase.h>

using namespace vorn;

namespace {

using vorn::testing::MediaTest;
using vorn::testing::scriptOutcome;

class ScriptClassTest : public MediaTest {
protected:
    // The object as a child of the scene; its full name for the scripts.
    std::string add(tarvoui::Object* object)
    {
        scene->attachAndRegisterChild(object);
        return object->getFullName().c_str();
    }
    std::string call(const std::string& function, const std::string& name)
    {
        return scriptOutcome(function + "('" + name + "') return 'done'");
    }
};

TEST_F(ScriptClassTest, EachFunctionAcceptsItsClassAndGivesClassMismatchForAnother)
{
    const std::string video = add(new VornVideoObject("video", vtypes::Rectangle(0, 0, 10, 10)));
    const std::string box = add(new tarvoui::ImageBox("box", vtypes::Rectangle(0, 0, 10, 10)));
    const std::string particle =
        add(new tarvouiparticle::Particle("sparks", vtypes::Rectangle(0, 0, 10, 10)));
    const std::string system =
        add(new tarvouiparticle::ParticleSystem("smoke", vtypes::Rectangle(0, 0, 10, 10)));

    struct Case {
        const char* function;
        std::string object;
        const char* expected;
    };
    const Case cases[] = {
        // Without a clip, play and pause do nothing; stop is the video's own.
        {"object.VideoObject.play", video, "done"},
        {"object.VideoObject.pause", video, "done"},
        {"object.VideoObject.stop", video, "done"},
        {"object.VideoObject.play", box, "Class mismatch"},
        {"object.VideoObject.pause", particle, "Class mismatch"},
        {"object.VideoObject.stop", box, "Class mismatch"},
        {"object.Particle.reset", particle, "done"},
        {"object.Particle.reset", system, "Class mismatch"},
        {"object.Particle.reset", video, "Class mismatch"},
        // The particle-system function takes every particle object.
        {"object.ParticleSystem.reset", system, "done"},
        {"object.ParticleSystem.reset", particle, "done"},
        {"object.ParticleSystem.reset", box, "Class mismatch"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(call(row.function, row.object), row.expected) << row.function << " " << row.object;
}

TEST_F(ScriptClassTest, AnArgumentThatIsNoObjectGivesTheLookupError)
{
    const std::string lookup = scriptOutcome("object.getObject('media.nothing')");
    ASSERT_NE(lookup, "(nothing)");
    for (const char* function : {"object.VideoObject.play", "object.Particle.reset", "object.ParticleSystem.reset"})
        EXPECT_EQ(call(function, "media.nothing"), lookup) << function;
}

} // namespace
