// Loading a generated dataset of 5,000 objects (textures on first use) against a raw TinyXML parse of
// the same file with a walk that reads every attribute.

#include "tarvoui/dataset.h"
#include "tarvoui/testing/uitesting.h"
#include "texturetesting.h"
#include "yktypes/testing/silencedstdout.h"
#include "yktypes/testing/tempdir.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <string>

namespace {

// Measures how long a dataset takes to load from a generated file and sets it against TinyXML
// parsing the same text. Both benchmarks build their own Fixture, which writes the textures and
// the XML to a temporary folder. The first loads and unloads one Dataset repeatedly with only the
// loading timed; the second reads, parses and walks the document in each round.
constexpr int kObjects = 5000;

// Four textures with a few images each; groups of ten objects (image boxes and coloured quads with
// animators here and there) under one root.
std::string generateDataset() {
    std::string xml = "<Dataset>\n";
    for (int t = 0; t < 4; ++t) {
        xml += "  <Texture filename=\"tex" + std::to_string(t) + ".png\" load_mode=\"on_demand\" managed=\"1\">\n";
        // The images start at x = 0, 4, 8 and 12 and are 4 wide, which fills the 16 x 4 textures
        // the Fixture writes.
        for (int i = 0; i < 4; ++i)
            xml += "    <Image name=\"i" + std::to_string(i) + "\" x=\"" + std::to_string(i * 4) +
                   "\" y=\"0\" w=\"4\" h=\"4\"/>\n";
        xml += "  </Texture>\n";
    }
    xml += "  <Object type=\"ImageBox\" name=\"root\" rect=\"0,0,1024,768\" image=\"null\">\n";
    // Starts at 1 because the root counts as an object. After 499 full groups made is 4,991, so
    // the last group gets its quad and only eight boxes to end at exactly 5,000.
    int made = 1;
    for (int group = 0; made < kObjects; ++group) {
        xml += "    <Object type=\"ColoredQuad\" name=\"g" + std::to_string(group) +
               "\" x=\"10\" y=\"20\" w=\"100\" h=\"50\" color=\"0x336699FF\" zorder=\"" + std::to_string(group % 5) +
               "\">\n";
        ++made;
        for (int i = 0; i < 9 && made < kObjects; ++i, ++made) {
            xml += "      <Object type=\"ImageBox\" name=\"o" + std::to_string(made) + "\" position=\"" +
                   std::to_string(i * 8) + ",4\" image=\"tex" + std::to_string(i % 4) + ".png/i" +
                   std::to_string(i % 4) + "\" angle=\"" + std::to_string(i * 10) + "\" tag=\"item\"";
            // The first box of a group carries the animator, which makes 500 animators in the
            // file.
            if (i == 0)
                xml += "><Animator type=\"Rotator\" name=\"r" + std::to_string(made) +
                       "\" speed=\"0.5\" periods=\"-1\"/></Object>\n";
            else
                xml += "/>\n";
        }
        xml += "    </Object>\n";
    }
    xml += "  </Object>\n</Dataset>\n";
    return xml;
}

class Fixture {
public:
    Fixture() {
        for (int t = 0; t < 4; ++t)
            dir.write("tex" + std::to_string(t) + ".png", texturetesting::pngRgba(16, 4));
        xml = generateDataset();
        dir.write("bench.dts", xml);
    }
    yktypes::testing::TempDir dir;
    std::string xml;
};

void LoadDataset_ours(benchmark::State& state) {
    Fixture fixture;
    // Lets the dataset open bench.dts and its textures by bare name. Declared after the fixture,
    // it is destroyed first, so the working folder is restored while the temporary one still
    // exists.
    yktypes::testing::WorkingDir cwd(fixture.dir.path);
    recording::RecordingRenderSystem renderSystem;
    tarvoui::testing::HeadlessWindow window;
    // These globals point to locals of this function. They are set before init() and cleared only
    // after destroy(), so the library does not run without them.
    tarvo::renderSystem = &renderSystem;
    tarvo::window = &window;
    tarvo::textureExtensions = yarray<ystr>();
    tarvo::textureExtensions << ".png";
    {
        yktypes::testing::SilencedStdout quiet;
        tarvoui::init();
    }
    auto* dataset = new tarvoui::Dataset("bench.dts", "");
    std::size_t objects = 0;
    for (auto _ : state) {
        yktypes::testing::SilencedStdout quiet;
        dataset->load();
        // Counting and unloading stay outside the timing. The unload is needed so that the next
        // round loads again from the start.
        state.PauseTiming();
        objects = dataset->getObjects().size();
        dataset->unload();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["limit"] = 5.0;
    {
        yktypes::testing::SilencedStdout quiet;
        tarvoui::destroy();
    }
    tarvo::window = nullptr;
    tarvo::renderSystem = nullptr;
}

// Builds a string from each name and value so that both are really read. Nodes that are not
// elements, such as comments, are skipped, and nested elements are reached by recursion.
int readEveryAttribute(const TiXmlNode* node) {
    int count = 0;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        const TiXmlElement* element = child->ToElement();
        if (!element)
            continue;
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
            count += static_cast<int>(std::string(a->Name()).size() + std::string(a->Value()).size() > 0);
        count += readEveryAttribute(element);
    }
    return count;
}

void LoadDataset_ref(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        // Read from the file as the dataset does, parsed from memory.
        const std::string text = yktypes::testing::slurp(fixture.dir / "bench.dts");
        TiXmlDocument document;
        document.Parse(text.c_str());
        // Keeps the compiler from dropping the walk, whose count is not used otherwise.
        benchmark::DoNotOptimize(readEveryAttribute(&document));
    }
}

}  // namespace

// The 5000 in the names is plain text and has to be changed together with kObjects.
BENCHMARK(LoadDataset_ours)->Name("LoadDataset/5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDataset_ref)->Name("LoadDataset/5000/ref")->Unit(benchmark::kMillisecond);
