// Parsing a dataset-sized XML file through ykxml against raw TinyXML on the same text.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include "ykxml/ykxml.h"
#include "yktypes/testing/tempdir.h"

namespace {

// Times ykxml and plain TinyXML on the same generated file of about 5 MB. The first benchmark to
// call fixture() writes the file into a temporary folder and makes that the working directory, so
// both can open it by its bare name. Each iteration reads and parses the file from the start, and
// the byte count turns the times into throughput.
const char* const FILE_NAME = "bench_dataset.xml";

// About 5 MB of objects with images, properties and comments, like a large dataset file.
std::string makeDataset() {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dataset name=\"bench\" version=\"3\">\n";
    int i = 0;
    // The size is tested before an object is added, so the text ends slightly above 5 MiB.
    while (text.size() < 5 * 1024 * 1024) {
        // Must hold one complete object: snprintf would cut a longer one and leave malformed XML.
        char buf[640];
        std::snprintf(buf, sizeof buf,
                      "  <!-- object %d -->\n"
                      "  <object type=\"ImageBox\" name=\"object_%d\" x=\"%d\" y=\"%d\" w=\"128.5\" h=\"64\" "
                      "visible=\"1\" enabled=\"true\" alpha=\"255\" z=\"%d\">\n"
                      "    <image name=\"img_%d\" texture=\"data/chapters/ch1/textures/t%d.png\" "
                      "rect=\"0,0,128,64\" blend=\"alpha\"/>\n"
                      "    <animator type=\"Fader\" function=\"Sine\" speed=\"0.5\" periods=\"-1\" amplitude=\"1\"/>\n"
                      "    <label text=\"caption &amp; more text for %d\" font=\"main\" align=\"center\"/>\n"
                      "  </object>\n",
                      i, i, i % 1024, i % 768, i % 50, i, i % 200, i);
        text += buf;
        ++i;
    }
    text += "</dataset>\n";
    return text;
}

struct Fixture {
    yktypes::testing::TempDir folder;
    // Declared after folder because it uses folder.path; it is also destroyed before folder.
    yktypes::testing::WorkingDir inside{folder.path};
    size_t bytes = 0;

    Fixture() {
        const std::string text = makeDataset();
        folder.write(FILE_NAME, text);
        bytes = text.size();
    }
};

Fixture& fixture() {
    // Built on the first call and kept until the program exits, so the file is generated once.
    static Fixture f;
    return f;
}

std::string readFile(const char* name) {
    std::string text;
    FILE* f = std::fopen(name, "rb");
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
    }
    std::fclose(f);
    return text;
}

void ParseDataset_ours(benchmark::State& state) {
    // Called ahead of the loop so that generating the file is not timed.
    const size_t bytes = fixture().bytes;
    for (auto _ : state) {
        ykxml::Document doc(FILE_NAME);
        benchmark::DoNotOptimize(doc.root("dataset"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["limit"] = 1.2;
}

void ParseDataset_ref(benchmark::State& state) {
    const size_t bytes = fixture().bytes;
    for (auto _ : state) {
        // Read inside the loop because the ykxml side also loads the file in each iteration.
        const std::string text = readFile(FILE_NAME);
        TiXmlDocument doc;
        doc.Parse(text.c_str());
        benchmark::DoNotOptimize(doc.FirstChildElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(ParseDataset_ours)->Name("ykxml/ParseDataset5MB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ParseDataset_ref)->Name("ykxml/ParseDataset5MB/ref")->Unit(benchmark::kMillisecond);
