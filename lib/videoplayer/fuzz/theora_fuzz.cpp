// Feeds arbitrary bytes to the Theora clip as an in-memory video: load, decode, loop and seek must fail
// cleanly or play, never crash or hang.

#include <cstdint>
#include <cstring>

#include "videoplayer/TheoraDataSource.h"
#include "videoplayer/TheoraException.h"
#include "videoplayer/TheoraLog.h"
#include "videoplayer/TheoraVideoClip.h"
#include "videoplayer/TheoraVideoManager.h"

namespace {

class Manager : public TheoraVideoManager {
public:
    Manager() : TheoraVideoManager(1, false) {}
};

void quiet(const std::string&) {}

// libtheora itself allocates several full pictures per decoder; pictures beyond about a million pixels
// would only measure the fuzzer's memory limit.
bool declaresHugePicture(const uint8_t* data, size_t size)
{
    static const uint8_t magic[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    for (size_t i = 0; i + 14 <= size; ++i) {
        if (std::memcmp(data + i, magic, sizeof(magic)) != 0) continue;
        unsigned blocksWide = unsigned(data[i + 10]) << 8 | data[i + 11];
        unsigned blocksHigh = unsigned(data[i + 12]) << 8 | data[i + 13];
        if (blocksWide * blocksHigh > 4096) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20) || declaresHugePicture(data, size)) return 0;
    theoraLogFunction = quiet;
    static Manager* manager = new Manager;
    unsigned char* copy = new unsigned char[size + 1];
    std::memcpy(copy, data, size);
    TheoraOutputMode mode = size > 0 && (data[size - 1] & 1) ? TheoraOutputMode::Bgra : TheoraOutputMode::Yuv;
    TheoraVideoClip* clip = nullptr;
    try {
        clip = manager->createVideoClip(new TheoraMemoryFileDataSource(copy, int(size), "fuzz"), mode, 3);
    } catch (const _TheoraGenericException&) {
        return 0;
    }
    clip->setAutoRestart(size % 3 == 0);
    for (int step = 0; step < 40; ++step) {
        if (step == 20) clip->seek(float(size % 7) * 0.3f);
        if (clip->seekFrame >= 0) clip->executeSeek();
        clip->decodeNextFrame();
        clip->update(0.1f);
        if (clip->getNextFrame() != nullptr) clip->popFrame();
    }
    manager->destroyVideoClip(clip);
    return 0;
}
