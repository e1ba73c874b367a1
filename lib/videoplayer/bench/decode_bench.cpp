// Decoding and converting 300 frames of a noisy 720p clip through a clip and one worker, against libtheora's
// own decode calls and libyuv's conversion on the same file. Both time the frames after the first: setting up
// (headers, the decoder, output memory; for the clip also its frame count) is measured on its own.

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "videoplayer/TheoraFrameQueue.h"
#include "videoplayer/TheoraLog.h"
#include "videoplayer/TheoraTimer.h"
#include "videoplayer/TheoraVideoClip.h"
#include "videoplayer/TheoraVideoFrame.h"
#include "videoplayer/TheoraVideoManager.h"

namespace {
namespace decodebench {

const char* const clipFile = VIDEOPLAYER_BENCH_CLIP;
constexpr int frameCount = 300;

void quiet(const std::string&) {}

void ours(benchmark::State& state)
{
    theoraLogFunction = quiet;
    TheoraVideoManager manager(1);
    for (auto _ : state) {
        state.PauseTiming();
        TheoraVideoClip* clip = manager.createVideoClip(clipFile, TheoraOutputMode::Bgrx, 8);
        // A paused timer keeps every frame on time, so none is skipped.
        clip->getTimer()->pause();
        TheoraFrameQueue* queue = clip->getFrameQueue();
        queue->popLocked();  // the first frame, decoded by the load
        int taken = 1;
        state.ResumeTiming();
        // Like a player's main loop: take what is ready, then let the worker run.
        while (taken < frameCount) {
            while (TheoraVideoFrame* frame = queue->getFirstAvailableFrame()) {
                benchmark::DoNotOptimize(frame->getBuffer()[0]);
                queue->popLocked();
                if (++taken == frameCount) break;
            }
            if (taken == frameCount) break;
            if (clip->isDone()) {
                state.SkipWithError("the clip ended early");
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        state.PauseTiming();
        manager.destroyVideoClip(clip);
        state.ResumeTiming();
    }
    state.counters["limit"] = 1.15;
}

// Making a clip: headers, frame count, eight 720p frames and the first picture.
void load(benchmark::State& state)
{
    theoraLogFunction = quiet;
    TheoraVideoManager manager(1);
    for (auto _ : state) {
        TheoraVideoClip* clip = manager.createVideoClip(clipFile, TheoraOutputMode::Bgrx, 8);
        clip->getTimer()->pause();
        state.PauseTiming();
        manager.destroyVideoClip(clip);
        state.ResumeTiming();
    }
}

void ref(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        bool timing = false;
        std::FILE* file = std::fopen(clipFile, "rb");
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        ogg_stream_state stream;
        bool haveStream = false;
        th_info info;
        th_comment comment;
        th_setup_info* setup = nullptr;
        th_info_init(&info);
        th_comment_init(&comment);
        th_dec_ctx* decoder = nullptr;
        std::vector<uint8_t> out;
        int headers = 0, decoded = 0;
        ogg_page page;
        ogg_packet packet;
        while (decoded < frameCount) {
            if (haveStream && ogg_stream_packetout(&stream, &packet) > 0) {
                if (headers < 3) {
                    if (th_decode_headerin(&info, &comment, &setup, &packet) > 0) ++headers;
                    if (headers == 3) {
                        decoder = th_decode_alloc(&info, setup);
                        out.resize(std::size_t(info.frame_width) * info.frame_height * 4);
                    }
                    continue;
                }
                ogg_int64_t granule;
                if (th_decode_packetin(decoder, &packet, &granule) != 0) continue;
                th_ycbcr_buffer planes;
                th_decode_ycbcr_out(decoder, planes);
                libyuv::I420ToARGB(planes[0].data, planes[0].stride, planes[1].data, planes[1].stride, planes[2].data,
                                   planes[2].stride, out.data(), int(info.frame_width) * 4, int(info.frame_width),
                                   int(info.frame_height));
                benchmark::DoNotOptimize(out[0]);
                if (++decoded == 1) {
                    state.ResumeTiming();
                    timing = true;
                }
                continue;
            }
            if (ogg_sync_pageout(&sync, &page) > 0) {
                if (!haveStream) {
                    ogg_stream_init(&stream, ogg_page_serialno(&page));
                    haveStream = true;
                }
                ogg_stream_pagein(&stream, &page);
                continue;
            }
            char* buffer = ogg_sync_buffer(&sync, 4096);
            std::size_t n = std::fread(buffer, 1, 4096, file);
            if (n == 0) break;
            ogg_sync_wrote(&sync, long(n));
        }
        if (decoded < frameCount) state.SkipWithError("the clip ended early");
        if (timing) state.PauseTiming();
        if (decoder) th_decode_free(decoder);
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (haveStream) ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
        std::fclose(file);
        state.ResumeTiming();
    }
}

BENCHMARK(load)->Name("LoadClip720p")->Unit(benchmark::kMillisecond);
BENCHMARK(ours)->Name("Decode300Frames720p/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ref)->Name("Decode300Frames720p/ref")->Unit(benchmark::kMillisecond);

}  // namespace decodebench
}  // namespace
