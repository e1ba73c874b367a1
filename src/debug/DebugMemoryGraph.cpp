/*
 * Measures how many megabytes textures, video frames and audio hold, keeps the recent samples, and
 * turns them into line vertices and a caption. measure() adds up the three byte counters into a
 * Usage, History::add() appends it to four parallel arrays, and graph() and label() read those
 * arrays without changing them. The caller also passes a running sample count, which lets the
 * vertical grid lines travel left in step with the curves.
 */
#include <vorn/debug/DebugMemoryGraph.h>

#include <algorithm>
#include <cmath>

#include <qoz/audiomanager.h>
#include <qoz/player.h>
#include <qoz/qoz.h>
#include <qoz/sound.h>
#include <qoz/source.h>
#include <tarvo/color.h>
#include <tarvo/rendersystem.h>
#include <tarvo/texture.h>
#include <videoplayer/TheoraFrameQueue.h>
#include <videoplayer/TheoraVideoClip.h>
#include <vorn/core/Engine.h>
#include <vorn/objects/EngineObjects.h>

namespace vorn {

namespace debugmemory {

namespace {

constexpr double bytesPerMb = 1048576.0;
// The grid's spacing: horizontal lines every 50 MB, vertical lines every 50 units.
constexpr float gridMb = 50.0f;
constexpr float gridUnits = 50.0f;

// The file a source keeps in memory (source mode Ram); 0 for sources that read from disk.
double sourceCopyBytes(const qoz::Source* source)
{
    if (!source || source->getSourceMode() != qoz::Ram || !source->getStream())
        return 0.0;
    return source->getStream()->getDataSize();
}

}  // namespace

double textureBytes(const yarray<tarvo::Texture*>& textures)
{
    double bytes = 0.0;
    for (const tarvo::Texture* texture : textures) {
        if (!texture)
            continue;
        const int loaded = texture->getLoadedByteSize();
        // A texture with nothing loaded yet counts by its waiting asynchronous data, so that
        // memory is not shown as zero.
        bytes += loaded == 0 && texture->isAsyncDataReady() ? texture->getAsyncByteSize() : loaded;
    }
    return bytes;
}

double videoBytes(const yarray<VornVideoObject*>& videos)
{
    double bytes = 0.0;
    for (VornVideoObject* video : videos) {
        TheoraVideoClip* clip = video ? video->getClip() : nullptr;
        if (!clip)
            continue;
        // A clip whose header failed to load has no queue: no frames, no bytes.
        TheoraFrameQueue* queue = clip->getFrameQueue();
        const uint32_t frames = queue ? uint32_t(queue->getSize()) : 0u;
        // A queue of 16 frames of 1024 x 768 with alpha gives 50331648 bytes, or 48 MB; without
        // alpha it is 36 MB.
        bytes += uint32_t(clip->getWidth()) * uint32_t(clip->getHeight()) * frames * (video->isVideoAlpha() ? 4u : 3u);
    }
    return bytes;
}

double audioBytes(const ymap<ystr, qoz::Sound*>& sounds, const yarray<qoz::Player*>& players)
{
    double bytes = 0.0;
    for (const auto& item : sounds) {
        qoz::Buffer* buffer = item.second ? item.second->getBuffer() : nullptr;
        if (!buffer || !buffer->isLoaded())
            continue;
        bytes += buffer->getSize() + sourceCopyBytes(buffer->getSource());
    }
    for (qoz::Player* player : players) {
        qoz::Sound* sound = player ? player->getSound() : nullptr;
        // Loaded sounds were counted in the loop above. What a streamed sound needs for playback
        // is measured through the player's buffer, and only while that player is playing.
        if (!sound || !sound->getBuffer() || sound->getBuffer()->getMode() != qoz::Streamed || !player->isPlaying())
            continue;
        qoz::Buffer* buffer = player->getBuffer();
        if (!buffer)
            continue;
        const double own = buffer->getMode() == qoz::Streamed ? buffer->getStream().getDataSize() : buffer->getSize();
        bytes += own + sourceCopyBytes(buffer->getSource());
    }
    return bytes;
}

Usage measure(tarvoui::Object* videoRoot)
{
    Usage usage;
    if (tarvo::renderSystem)
        usage.textures = float(textureBytes(tarvo::renderSystem->getTextures()) / bytesPerMb);
    yarray<VornVideoObject*> videos;
    collectVideoObjects(videoRoot, videos);
    usage.video = float(videoBytes(videos) / bytesPerMb);
    if (qoz::manager)
        usage.audio = float(audioBytes(qoz::manager->getSounds(), qoz::manager->getPlayers()) / bytesPerMb);
    usage.total = usage.textures + usage.video + usage.audio;
    return usage;
}

void History::add(const Usage& usage)
{
    totalHistory.push_back(usage.total);
    textureHistory.push_back(usage.textures);
    videoHistory.push_back(usage.video);
    audioHistory.push_back(usage.audio);
    // One sample comes in per call, so dropping one is enough to hold the limit. Only totalHistory
    // is checked; the other arrays must have the same length.
    if (int(totalHistory.size()) > historyLength) {
        totalHistory.erase(totalHistory.begin());
        textureHistory.erase(textureHistory.begin());
        videoHistory.erase(videoHistory.begin());
        audioHistory.erase(audioHistory.begin());
    }
}

yarray<Vertex> graph(float w, float h, int sampleCount, const History& history)
{
    yarray<Vertex> points;
    const float dx = -w / 2.0f;
    const float dy = -h / 2.0f;
    auto segment = [&](float x1, float y1, float x2, float y2, const tarvo::Color& color) {
        points.push_back(Vertex{x1 + dx, y1 + dy, color});
        points.push_back(Vertex{x2 + dx, y2 + dy, color});
    };
    const tarvo::Color& grey = tarvo::Color::grey;
    const tarvo::Color& white = tarvo::Color::white;

    const float step = history.historyLength > 1 ? w / float(history.historyLength - 1) : w;
    float top = 0.0f;
    float sum = 0.0f;
    for (float value : history.totalHistory) {
        top = std::max(top, value);
        sum += value;
    }
    // Samples of a steady 80 MB give 1.25 x 80 = 100, so the curve stays below the upper edge; for
    // 10, 10 and 100 the peak of 100 beats 1.25 x 40 = 50.
    if (!history.totalHistory.empty())
        top = std::max(top, 1.25f * sum / float(history.totalHistory.size()));
    // Nothing held yet (or nothing measured): the scale of one megabyte keeps every line on the graph.
    if (!(top > 0.0f))
        top = 1.0f;

    // With h = 100 and top = 200 the lines are 25 apart, starting at y = h, which stands for 0 MB.
    // A top of zero would divide by zero here.
    const float gridStep = h * gridMb / top;
    for (float y = h; y >= 0.0f; y -= gridStep)
        segment(0.0f, y, w, y, grey);
    // With a step of 2, sample 30 gives 1.2 cells, phase 10 and a first line at x = 40; sample 31
    // gives phase 12 and x = 38, the same 2 units that the curves move.
    const float cells = float(sampleCount) * step / gridUnits;
    const float phase = (cells - std::floor(cells)) * gridUnits;
    for (float x = gridUnits - phase; x < w; x += gridUnits)
        segment(x, 0.0f, x, h, grey);

    auto series = [&](const yarray<float>& samples, const tarvo::Color& color) {
        const int n = int(samples.size());
        if (n < 2)
            return;
        auto at = [&](int i, float& x, float& y) {
            // The newest sample lies on the right edge and a short history grows from there: with
            // w = 200 and step 2, three samples lie at 196, 198 and 200.
            x = w - float(n - 1 - i) * step;
            y = h - h * samples[i] / top;
        };
        for (int i = n - 1; i > 0; --i) {
            float x1, y1, x2, y2;
            at(i, x1, y1);
            at(i - 1, x2, y2);
            segment(x1, y1, x2, y2, color);
        }
    };
    // These three colours match the tags in label(), so a change here needs one there.
    series(history.textureHistory, tarvo::Color::green);
    series(history.videoHistory, tarvo::Color::cyan);
    series(history.audioHistory, tarvo::Color::yellow);
    series(history.totalHistory, tarvo::Color::white);

    segment(0.0f, 0.0f, w, 0.0f, white);
    segment(w, 0.0f, w, h, white);
    segment(w, h, 0.0f, h, white);
    segment(0.0f, h, 0.0f, 0.0f, white);
    return points;
}

ystr label(const History& history)
{
    auto newest = [](const yarray<float>& samples) { return samples.empty() ? 0.0 : double(samples.back()); };
    // "\xC2\xA0" is U+00A0, the no-break space.
    return ystr::format("[c:00FF00]Textures:\xC2\xA0%.1f\xC2\xA0MB[/c] [c:FFFF00]Audio:\xC2\xA0%.1f\xC2\xA0MB[/c] "
                        "[c:00FFFF]Video:\xC2\xA0%.1f\xC2\xA0MB[/c] TOTAL:\xC2\xA0%.1f\xC2\xA0MB",
                        newest(history.textureHistory), newest(history.audioHistory), newest(history.videoHistory),
                        newest(history.totalHistory));
}

}  // namespace debugmemory

} // namespace vorn
