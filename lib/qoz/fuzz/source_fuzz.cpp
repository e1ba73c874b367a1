// The WAV and Ogg Vorbis sources over arbitrary files: the first byte picks the decoder, the rest is the
// file. Whole decodes and chunked reads must stay inside what they report.

#include "qoz/qoz.h"
#include "qoz/source.h"

#include "yktypes/memorystream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

std::string scratchFolder()
{
    char pattern[] = "/tmp/qoz-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made || chdir(made) != 0)
        abort();
    return made;
}

void exercise(qoz::Source& source)
{
    if (!source.open())
        return;
    if (source.getSize() < 0 || source.getChannels() < 1 || source.getChannels() > 2)
        abort();
    {
        // A header may claim far more than the file holds: a whole decode stays with the real data.
        yktypes::Stream whole;
        source.load(whole);
        if (whole.getSize() > source.getSize())
            abort();
    }
    source.rewind();
    yktypes::Stream chunks;
    for (int i = 0; i < 64; ++i) {
        const int n = source.loadChunk(chunks, 4096);
        if (n < 0 || n > 4096)
            abort();
        if (n == 0)
            break;
    }
    source.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = scratchFolder();
    if (size < 1)
        return 0;
    const bool ogg = data[0] & 1;
    const char* name = ogg ? "input.ogg" : "input.wav";
    FILE* file = fopen(name, "wb");
    if (!file)
        return 0;
    fwrite(data + 1, 1, size - 1, file);
    fclose(file);
    const qoz::SourceMode mode = (data[0] & 2) ? qoz::Ram : qoz::Disk;
    if (ogg) {
        qoz::OGG_Source source(name, mode, qoz::LoadNow);
        exercise(source);
    } else {
        qoz::WAV_Source source(name, mode, qoz::LoadNow);
        exercise(source);
    }
    return 0;
}
