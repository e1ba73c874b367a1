// The module: factories, the prototype cache, the texture cache and their lifetimes.
#include <gtest/gtest.h>

#include <memory>

#include "particlefiles.h"
#include "tarvoparticle/emitter.h"
#include "tarvoparticle/space.h"

using namespace tarvoparticle;
using particletesting::LogCapture;
using particletesting::thrownText;

namespace {

// Tests how systems and textures are loaded, shared and dropped. The loading tests write small
// files into a temporary folder, load them through the fixture, and read the outcome from the
// objects or the captured log. Calls to clearCache, destroy and init between loads show what
// survives each of them.
class Module : public particletesting::ParticleFileTest {
protected:
    // The caller owns the returned copy, so it is wrapped at once; the prototype behind it stays
    // with the cache.
    std::unique_ptr<System> loadCopy(const ystr& file, const ystr& name = "") {
        return std::unique_ptr<System>(loadSystem(file, name));
    }
    // Counts whole lines, so an "Already loaded" line for the same file does not count as a parse.
    // The log must be capturing before the first load.
    int parses(const LogCapture& log, const ystr& file) const {
        int n = 0;
        for (const ystr& line : log.lines)
            n += line == "Loading system: " + file;
        return n;
    }
};

// The texture has no name attribute and is referenced by its file name. The emission rate of 100
// means that an update of 0.1 s leaves particles to look at.
const char* const kSparks = R"(<sparks>
  <Texture filename="spark.png"/>
  <Affector type="Scaler" name="shrink"/>
  <Space name="s"><Affector reference="shrink"/>
    <Emitter name="e" emission_rate="100"><Texture reference="spark.png"/></Emitter>
  </Space></sparks>)";

}  // namespace

TEST_F(Module, FactoriesRegisterOnce) {
    EXPECT_EQ(thrownText([] { registerAffectorFactory("Scaler", nullptr); }),
              "Affector Factory 'Scaler' already exists!");
    // The refused call passed a null factory; finding one still here shows that the old entry was
    // not overwritten.
    EXPECT_NE(findAffectorFactory("Scaler"), nullptr);
    const char* kinds[] = {"Attractor", "CallbackAffector", "ColorChanger", "ColorChangerTimed", "ForceField",
                           "LinearForce", "Resizer", "ResizerTimed", "Revolutor", "Rotator", "Scaler", "ScalerTimed"};
    for (const char* kind : kinds) {
        std::unique_ptr<Affector> affector(findAffectorFactory(kind)("x"));
        EXPECT_EQ(affector->getName(), "x") << kind;
    }
}

TEST_F(Module, PrototypesAreParsedOnceAndCopied) {
    LogCapture log;
    writeTexture("fx/spark.png");
    write("fx/sparks.xml", kSparks);
    auto first = loadCopy("fx/sparks.xml");
    auto second = loadCopy("fx/sparks.xml");
    EXPECT_EQ(parses(log, "fx/sparks.xml"), 1);
    EXPECT_TRUE(log.has("Already loaded: fx/sparks.xml"));
    EXPECT_NE(first->getSpace("s"), second->getSpace("s"));
    EXPECT_EQ(first->getEmitter("e")->getTexture(), second->getEmitter("e")->getTexture());
    // Only the first copy is stepped. The second must stay empty, which shows that copies share
    // the texture but not their particles.
    first->update(0.1f);
    EXPECT_TRUE(second->getSpace("s")->getParticles().empty());

    write("fx/other.xml", "<other/>");
    auto named = loadCopy("fx/other.xml", "shared");
    auto sameName = loadCopy("fx/sparks.xml", "shared");
    // The system is named after its file path without the extension, not after the key "shared",
    // so the name reveals which file was read.
    EXPECT_EQ(sameName->getName(), "fx/other");  // the name is the key: the first file answers

    clearCache();
    EXPECT_TRUE(log.has("clearing cache"));
    auto third = loadCopy("fx/sparks.xml");
    // The log still holds the parse from before clearCache, so a total of 2 means one new parse.
    EXPECT_EQ(parses(log, "fx/sparks.xml"), 2);
}

TEST_F(Module, TexturesAreSharedByPathAndReloadAfterClearing) {
    writeTexture("fx/spark.png");
    write("fx/a.xml", kSparks);
    write("fx/b.xml", kSparks);
    // The path leaves fx and comes back to the same file. The name attribute keeps the map key
    // "spark.png", so the lookup below works for this system too.
    write("fx/c.xml", R"(<c><Texture filename="../fx/spark.png" name="spark.png"/></c>)");
    auto a = loadCopy("fx/a.xml");
    auto b = loadCopy("fx/b.xml");
    auto c = loadCopy("fx/c.xml");
    TextureWrapper* wrapper = a->getTextures()["spark.png"];
    EXPECT_TRUE(wrapper->cached);
    EXPECT_EQ(b->getTextures()["spark.png"], wrapper);
    EXPECT_NE(c->getTextures()["spark.png"], wrapper);  // another spelling of the path
    EXPECT_EQ(loadTexture("fx/spark.png", false), wrapper);

    a->update(0.1f);
    a->getSpace("s")->draw(tarvo::Color(), vtypes::Vector2());
    EXPECT_TRUE(wrapper->texture->isLoaded());
    // The test image is 8 by 4 pixels, so the first two corners of the quad lie 8 apart in x.
    EXPECT_EQ(render.system.calls.back().coloredTextured[1].x - render.system.calls.back().coloredTextured[0].x, 8.0f);

    clearCache();
    // Clearing unloads the image but keeps the wrapper, since live systems still point to it. The
    // next draw loads the image again.
    EXPECT_FALSE(wrapper->texture->isLoaded());
    EXPECT_EQ(a->getTextures()["spark.png"], wrapper);
    a->getSpace("s")->draw(tarvo::Color(), vtypes::Vector2());
    EXPECT_TRUE(wrapper->texture->isLoaded());
    EXPECT_EQ(loadTexture("fx/none.png", true), nullptr);
}

TEST_F(Module, FailedLoadsLeaveTheCache) {
    LogCapture log;
    // The space comes before the unknown affector type, so the system is already partly built when
    // the load throws.
    write("fx/bad.xml", "<p><Space name='s'/><Affector type='Spark'/></p>");
    EXPECT_EQ(thrownText([this] { loadCopy("fx/bad.xml"); }), "Affector type 'Spark does not exist!");
    EXPECT_EQ(thrownText([this] { loadCopy("fx/bad.xml"); }), "Affector type 'Spark does not exist!");
    EXPECT_EQ(parses(log, "fx/bad.xml"), 2);  // read again, not a copy of the half-read system

    write("fx/bad.xml", "<p><Space name='s'/></p>");
    auto fixed = loadCopy("fx/bad.xml");
    EXPECT_NE(fixed->getSpace("s"), nullptr);

    write("fx/bare.xml", "<p><Space><Emitter/></Space></p>");  // loads, but every copy fails
    EXPECT_ANY_THROW(loadCopy("fx/bare.xml"));
    EXPECT_ANY_THROW(loadCopy("fx/bare.xml"));
    // Here the parse succeeds and the prototype stays cached; it is the copying that throws, so
    // two failed loads still mean one parse.
    EXPECT_EQ(parses(log, "fx/bare.xml"), 1);
}

TEST_F(Module, DestroyForgetsFactories) {
    write("fx/sparks.xml", "<p><Affector type='Scaler'/></p>");
    destroy();
    EXPECT_EQ(findAffectorFactory("Scaler"), nullptr);
    EXPECT_EQ(thrownText([this] { loadCopy("fx/sparks.xml"); }), "Affector type 'Scaler does not exist!");
    // Registers the factories again, so the file that just failed now loads.
    init();
    EXPECT_NO_THROW(loadCopy("fx/sparks.xml"));
}

TEST_F(Module, SystemsThatOutliveTheModuleAreDeletedCleanly) {
    // The engine destroys the particle library before the framework deletes the objects that still
    // hold systems: their teardown must not look at the cached wrappers destroy deleted.
    writeTexture("fx/spark.png");
    write("fx/sparks.xml", kSparks);
    auto survivor = loadCopy("fx/sparks.xml");
    // Gives the system live particles and a used texture, so that its teardown has something to
    // release.
    survivor->update(0.1f);
    survivor->getSpace("s")->draw(tarvo::Color(), vtypes::Vector2());
    ASSERT_FALSE(survivor->getSpace("s")->getParticles().empty());
    destroy();
    // The order matters: the system must go after destroy. There is nothing to compare here; a bad
    // access would show as a crash or a sanitizer report.
    survivor.reset();
}

TEST_F(Module, ATextureThatCannotBeCreatedLeavesNoEntry) {
    // One entry is keyed by its name and one by its file name, so both ways of adding a texture
    // are tried. The load itself must not throw.
    write("fx/gone.xml", R"(<p><Texture filename="missing.png" name="m"/><Texture filename="missing.png"/></p>)");
    auto system = loadCopy("fx/gone.xml");
    EXPECT_TRUE(system->getTextures().empty()) << "no null wrapper stands for the missing file";
}
