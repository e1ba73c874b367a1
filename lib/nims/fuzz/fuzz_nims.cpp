// Progress files and CFG texts from arbitrary bytes: parsed without crashing, and a progress file that
// parses writes back to bytes that parse to the same progress.
#include <nims/achievements.h>
#include <nims/cfg.h>

#include <yktypes/log.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        yktypes::Log::setCallback([](const ystr&, const ystr&) {});
        return true;
    }();
    (void)quiet;

    std::map<ystr, float> progress;
    if (nims::OfflineAchievementsService::parse(data, size, progress)) {
        const std::string again = nims::OfflineAchievementsService::serialize(progress);
        std::map<ystr, float> reread;
        if (!nims::OfflineAchievementsService::parse(again.data(), again.size(), reread) || reread != progress)
            std::abort();
    }
    nims::parseCfg(ystr(std::string(reinterpret_cast<const char*>(data), size)));
    return 0;
}
