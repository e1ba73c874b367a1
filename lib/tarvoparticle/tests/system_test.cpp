// Particle files: elements, references, timed affectors, errors, and copies of a loaded system.
#include <gtest/gtest.h>

#include <memory>

#include "particlefiles.h"
#include "yktypes/testing/boundedcall.h"
#include "tarvoparticle/emitter.h"
#include "tarvoparticle/space.h"
#include "tarvoparticle/timedaffectors.h"

using namespace tarvoparticle;
using particletesting::LogCapture;
using particletesting::thrownText;

namespace {

// Writes small XML particle files and textures, loads them through System and checks the objects,
// log lines and error texts that come out. The constructor only takes the path and load() reads
// the file, so a test may write the file at any point before that call. A loaded system then
// serves as a prototype: its copies get affectors, spaces and emitters of their own but point to
// the same textures. The last test sets bounds for files that ask for far more particles than a
// system may hold.
class SystemFile : public particletesting::ParticleFileTest {
protected:
    // The caller owns the system. If load() throws, the unique_ptr frees it on the way out, so
    // tests that expect an exception need no cleanup.
    std::unique_ptr<System> load(const std::string& file) {
        auto system = std::make_unique<System>(file, "given");
        system->load();
        return system;
    }
};

// The checks depend on the order of these elements: two scalers are both named fade, one at the
// root and one inside jet, and two emitters are both named spray. Moving or renaming them changes
// the indices and the first-match lookups.
const char* const kFountain = R"(<fountain name="fountain" enabled="1">
  <Texture filename="spark.png"/>
  <Affector type="Scaler" name="fade" timings="0:1 1:0"/>
  <Affector type="LinearForce" direction="0,-10,0"/>
  <Comment><Space name="hidden"/></Comment>
  <Space name="jet" position="5,6,7" fixed_time_step="0.05" pre_update="0.5" up="0,0,1" colour="red">
    <Affector reference="fade"/>
    <Affector type="Scaler" name="fade" start_scale="9"/>
    <Emitter name="spray" type="Box" emission_rate="40" limit="30" life="1;2">
      <Texture reference="spark.png"/>
    </Emitter>
  </Space>
  <Space name="rain">
    <Emitter name="drops"><Texture reference="spark.png"/></Emitter>
    <Emitter name="spray"><Texture reference="spark.png"/></Emitter>
  </Space>
</fountain>)";

}  // namespace

TEST_F(SystemFile, ReadsElementsInOrder) {
    // Has to exist before load(), since it collects lines only while its callback is installed.
    LogCapture log;
    writeTexture("fx/spark.png");
    write("fx/fountain.xml", kFountain);
    auto system = load("fx/fountain.xml");
    EXPECT_TRUE(log.has("Loading system: fx/fountain.xml"));
    EXPECT_TRUE(log.has("WARNING: Property 'colour' does not exist in 'jet'!"));
    EXPECT_EQ(system->getName(), "fountain");
    ASSERT_EQ(system->getSpaces().size(), 2u);  // the Space inside Comment is ignored
    Space* jet = system->getSpace("jet");
    EXPECT_EQ(jet->getPosition().z, 7.0f);
    EXPECT_EQ(jet->getFixedTimeStep(), 0.05f);
    EXPECT_EQ(jet->getUp().z, 1.0f);
    EXPECT_EQ(jet->getSystem(), system.get());

    // Creation order: root fade (timed), the unnamed force, then the space's own fade.
    const yarray<Affector*>& affectors = system->getAffectors();
    ASSERT_EQ(affectors.size(), 3u);
    // The timings attribute turns the type Scaler into the class ScalerTimed.
    EXPECT_NE(dynamic_cast<Affectors::ScalerTimed*>(affectors[0]), nullptr);
    EXPECT_TRUE(affectors[1]->getName().startsWith("Affector"));
    EXPECT_EQ(affectors[2]->getProperty("start_scale"), "9.000000");
    // Jet holds two Affector elements but lists one affector: the reference is attached, while its
    // own fade appears only in the system's list.
    ASSERT_EQ(jet->getAffectors().size(), 1u);
    EXPECT_EQ(jet->getAffectors()[0], affectors[0]);  // the reference finds the first of that name

    EXPECT_EQ(system->getEmitters().size(), 3u);
    EXPECT_EQ(system->getEmitter("spray"), jet->getEmitters()[0]);  // the first in space order
    EXPECT_EQ(system->getEmitter("spray")->getLimit(), 30);
    ASSERT_EQ(system->getTextures().count("spark.png"), 1u);
    TextureWrapper* spark = system->getTextures()["spark.png"];
    // The map key is the name as written in the XML, while filename has the folder of the XML file
    // in front: spark.png next to fx/fountain.xml becomes fx/spark.png.
    EXPECT_EQ(spark->filename, "fx/spark.png");
    EXPECT_EQ(system->getEmitter("drops")->getTexture(), spark->texture);

    system->load();
    EXPECT_TRUE(log.has("Already loaded: fx/fountain.xml"));
}

TEST_F(SystemFile, NameComesFromThePathWhenTheRootHasNone) {
    write("data/particles/fire.xml", "<fire visible='0'/>");
    auto system = load("data/particles/fire.xml");
    // The path loses its extension but keeps its folders, and it wins over the name handed to the
    // constructor.
    EXPECT_EQ(system->getName(), "data/particles/fire");
    EXPECT_FALSE(system->isVisible());
}

TEST_F(SystemFile, ErrorsNameWhatIsWrong) {
    struct Case {
        const char* file;
        const char* message;
    };
    // Messages are compared whole. A timings attribute makes the lookup use the type name with
    // Timed appended, which is why Rotator is reported as RotatorTimed. A Texture element whose
    // file is missing does not raise the error itself; it surfaces when an emitter refers to that
    // texture.
    const Case cases[] = {
        {"<p><Affector type='Spark'/></p>", "Affector type 'Spark does not exist!"},
        {"<p><Affector type='Rotator' timings='0:1 1:2'/></p>", "Affector type 'RotatorTimed does not exist!"},
        {"<p><Space><Affector reference='ghost'/></Space><Space name='later'/></p>",
         "Affector reference 'ghost' does not exist!"},
        {"<p><Space><Emitter><Texture reference='nothing'/></Emitter></Space></p>",
         "Texture reference 'nothing' does not exist!"},
        {"<p><Texture filename='missing.png'/><Space><Emitter><Texture reference='missing.png'/></Emitter></Space></p>",
         "Texture reference 'missing.png' does not exist!"},
        {"<p><Space><Emitter direction='1,2'/></Space></p>", "Cannot convert string '1,2' to vtypes::Vector3."},
        {"<p><Affector type='ColorChanger' start_color='0xZZ'/></p>",
         "Color format must be either 0xRRGGBBAA or 0xRRGGBB (with or without 0x prefix)"},
    };
    for (const Case& c : cases) {
        write("bad.xml", c.file);
        auto system = std::make_unique<System>("bad.xml", "");
        EXPECT_EQ(thrownText([&] { system->load(); }), c.message) << c.file;
        // A failed load still leaves the system marked as loaded, so each case starts from a fresh
        // System.
        EXPECT_TRUE(system->isLoaded());
    }
    auto dangling = std::make_unique<System>("bad.xml", "");
    // Written after the constructor ran, yet the system sees this text, because the file is opened
    // only in load().
    write("bad.xml", "<p><Space><Affector reference='ghost'/></Space><Space name='later'/></p>");
    EXPECT_ANY_THROW(dangling->load());
    EXPECT_NE(dangling->getSpace("later"), nullptr);  // the whole file was read first

    EXPECT_THROW(load("absent.xml"), yktypes::exception);
    write("broken.xml", "<p><Space>");
    EXPECT_THROW(load("broken.xml"), yktypes::exception);
    write("empty.xml", "");
    EXPECT_THROW(load("empty.xml"), yktypes::exception);
}

TEST_F(SystemFile, TexturesRegisterOnceUnderOneName) {
    writeTexture("spark.png");
    write("two.xml", R"(<p>
      <Texture filename="spark.png" name="a" cached="1"/>
      <Texture filename="spark.png" name="b" cached="1"/>
      <Space><Emitter><Texture reference="b"/></Emitter></Space></p>)");
    auto system = std::make_unique<System>("two.xml", "");
    // The second element for the same file adds no entry and no second name, so looking up b fails
    // although the texture itself is there.
    EXPECT_EQ(thrownText([&] { system->load(); }), "Texture reference 'b' does not exist!");
    EXPECT_EQ(system->getTextures().size(), 1u);
}

TEST_F(SystemFile, CopiesShareCachedTexturesAndNothingElse) {
    writeTexture("fx/spark.png");
    write("fx/fountain.xml", kFountain);
    auto prototype = load("fx/fountain.xml");
    System first(*prototype);
    System second(*prototype);
    EXPECT_EQ(first.getName(), "fountain");
    // These are pointer comparisons: equal pointers mean a shared object, different ones a copy.
    EXPECT_EQ(first.getTextures()["spark.png"], prototype->getTextures()["spark.png"]);
    EXPECT_EQ(first.getEmitter("drops")->getTexture(), second.getEmitter("drops")->getTexture());
    EXPECT_NE(first.getAffectors()[0], prototype->getAffectors()[0]);
    EXPECT_EQ(first.getAffectors()[0]->getName(), "fade");
    EXPECT_NE(dynamic_cast<Affectors::ScalerTimed*>(first.getAffectors()[0]), nullptr);
    // The copied space must refer to the affector inside its own system. A pointer left aimed at
    // the prototype would dangle once the prototype is gone.
    EXPECT_EQ(first.getSpace("jet")->getAffectors()[0], first.getAffectors()[0]);
    EXPECT_EQ(first.getAffectors()[1]->getName(), prototype->getAffectors()[1]->getName());
    EXPECT_EQ(first.getEmitter("spray")->getSpace(), first.getSpace("jet"));

    // Only the updated copy gains particles. The other two stay empty despite jet's pre_update of
    // 0.5, so neither loading nor copying leaves particles in the space.
    first.update(0.5f);
    EXPECT_FALSE(first.getSpace("jet")->getParticles().empty());
    EXPECT_TRUE(second.getSpace("jet")->getParticles().empty());
    EXPECT_TRUE(prototype->getSpace("jet")->getParticles().empty());

    first.setProperty("enabled", "0");
    // Taken after disabling, so an update that still emitted or removed particles would show as a
    // changed count.
    const size_t count = first.getSpace("jet")->getParticles().size();
    first.update(0.5f);
    EXPECT_EQ(first.getSpace("jet")->getParticles().size(), count);
}

TEST_F(SystemFile, CopyOfAnEmitterWithoutTextureFails) {
    write("bare.xml", "<p enabled='false'><Space><Emitter name='e'/></Space></p>");
    auto prototype = load("bare.xml");
    EXPECT_EQ(prototype->getEmitters().size(), 1u);
    // Loading accepts an emitter that has no Texture element, but copying looks its texture up
    // again by name and throws when there is none.
    EXPECT_EQ(thrownText([&] { System copy(*prototype); }), "Texture reference '' does not exist!");

    write("plain.xml", "<p enabled='false'/>");
    // The prototype is a temporary that dies at the end of this statement, so the check below
    // reads a copy that has to stand on its own.
    System copy(*load("plain.xml"));
    EXPECT_FALSE(copy.isEnabled());
}

TEST_F(SystemFile, CrowdedFilesRunAndDrawQuicklyInLittleMemory) {
    writeTexture("spark.png");
    // The huge rate fills an emitter up to its limit at once, and the huge life keeps its
    // particles from expiring, so the load stays at its highest in the frames that follow.
    const std::string emitter =
        "<Emitter limit='65535' emission_rate='1e9' life='1e9' type='Box'><Texture reference='spark.png'/></Emitter>";
    // A long pre-update in tiny fixed steps over three emitters at the highest limit.
    std::string busy = "<p><Texture filename='spark.png'/><Space pre_update='10' fixed_time_step='0.0001'>";
    // Ten units of pre-update in steps of 0.0001 come to 100,000 steps, so work done per step for
    // all particles would show up here.
    for (int i = 0; i < 3; ++i)
        busy += emitter;
    write("busy.xml", busy + "</Space></p>");
    // Four hundred emitters at the highest limit.
    std::string crowded = "<p><Texture filename='spark.png'/><Space>";
    for (int i = 0; i < 400; ++i)
        crowded += emitter;
    write("crowded.xml", crowded + "</Space></p>");

    // Loading, two frames and a draw take about half a second of processor time under AddressSanitizer.
    for (const char* file : {"busy.xml", "crowded.xml"}) {
        // The memory bound is 100 << 20 = 104,857,600 bytes, or 100 MiB.
        const auto result = yktypes::testing::runBounded(
            [&] {
                std::unique_ptr<System> system(loadSystem(file, ""));
                for (int frame = 0; frame < 2; ++frame) {
                    system->update(0.016f);
                    system->getSpaces().front()->draw(tarvo::Color(), vtypes::Vector2());
                    // Drops the recorded draw calls so that they do not pile up from frame to
                    // frame and count against the memory bound.
                    render.system.calls.clear();
                }
                // Reports whether particles exist, so a run that emitted nothing is not mistaken
                // for a fast one.
                return !system->getSpaces().front()->getParticles().empty();
            },
            2, 100 << 20);
        EXPECT_EQ(result, yktypes::testing::BoundedCall::Succeeded) << file << ": " << toString(result);
    }

    LogCapture log;
    std::unique_ptr<System> system(loadSystem("crowded.xml", ""));
    int limits = 0;
    for (const Emitter* e : system->getEmitters())
        limits += e->getLimit();
    // The limits of all emitters together are cut to the system's maximum. The first emitter keeps
    // its full 65,535 and the second is already down to 0.
    EXPECT_EQ(limits, System::kMaxParticles);
    EXPECT_EQ(system->getEmitters()[0]->getLimit(), 65535);
    EXPECT_EQ(system->getEmitters()[1]->getLimit(), 0);
    int warnings = 0;
    for (const ystr& line : log.lines)
        warnings += line.startsWith("WARNING: System 'crowded': its emitters ask for 26214000 live particles");
    EXPECT_EQ(warnings, 1);
}
