/*
 * Plays an Ogg file by pulling blocks from a data source through libogg and giving the Theora
 * packets to libtheora and the Vorbis packets to libvorbis. Loading parses the headers, sizes the
 * frame queue, makes the decoder, finds the duration from the last pages, then rewinds so that
 * decoding starts at the top. Each decoding step fills at most one frame of the queue and then
 * tops up the sound; both sides draw on the same sync state and fetch more data through the same
 * reader, so pages of either stream may arrive while the other is being served. Seeking and
 * restarting throw away the stream and decoder state and reposition the source, and flags such as
 * restarted and endOfFile change what later steps do. Work on the sound queue and the Vorbis state
 * after loading is done with audioMutex held.
 */
#include "Theora/TheoraVideoClip_Theora.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "videoplayer/TheoraAudioInterface.h"
#include "videoplayer/TheoraDataSource.h"
#include "videoplayer/TheoraException.h"
#include "videoplayer/TheoraFrameQueue.h"
#include "videoplayer/TheoraTimer.h"
#include "videoplayer/TheoraVideoFrame.h"
#include "videoplayer/TheoraVideoManager.h"

namespace {

const char* const sourceFile = "src/Theora/TheoraVideoClip_Theora.cpp";
constexpr int blockSize = 4096;
// Upper bound of the tail that countFrames scans: 50 x 4096 = 204800 bytes.
constexpr std::uint64_t frameCountWindowLimit = 50 * blockSize;
constexpr int maxSeekProbes = 100;
constexpr int maxHoleRetries = 100;
// Largest possible Ogg page: a 27 byte header, 255 lacing values and 255 x 255 bytes of body, 27 +
// 255 + 65025 = 65307.
constexpr std::uint64_t maxPageBytes = 65307;

// The line argument is a fixed number picked at each call, not the position in the source; several
// different errors share 400, so the text is what tells them apart.
[[noreturn]] void fail(const std::string& text, int line)
{
    throw _TheoraGenericException(text, line, sourceFile);
}

// Asked while the headers are parsed: without a factory at that moment the Vorbis stream is never
// picked up, so a factory set later gives this clip no sound.
bool wantsSound()
{
    TheoraVideoManager* manager = TheoraVideoManager::getSingletonPtr();
    return manager != nullptr && manager->getAudioInterfaceFactory() != nullptr;
}

}  // namespace

TheoraVideoClip_Theora::TheoraVideoClip_Theora(TheoraDataSource* dataSource, TheoraOutputMode outputMode,
                                               int numPrecachedFrames, bool usePower2Stride)
    : TheoraVideoClip(dataSource, outputMode, numPrecachedFrames, usePower2Stride)
{
}

TheoraVideoClip_Theora::~TheoraVideoClip_Theora()
{
    if (decoder != nullptr) th_decode_free(decoder);
    if (theoraSetup != nullptr) th_setup_free(theoraSetup);
    // A clip whose load never reached parseHeaders has no library structures to clear. After a
    // load that failed halfway, the header counts and vorbisSynthesis tell which of the others
    // were set up.
    if (initialised) {
        // Block and DSP state go before vorbisInfo, because the DSP state refers to it.
        if (vorbisSynthesis) {
            vorbis_block_clear(&vorbisBlock);
            vorbis_dsp_clear(&vorbisDsp);
        }
        // The stream state exists only once a first header was accepted, as it is taken over from
        // the trial stream in parseHeaders.
        if (theoraHeaders > 0) ogg_stream_clear(&theoraStream);
        th_comment_clear(&theoraComment);
        th_info_clear(&theoraInfo);
        if (vorbisHeaders > 0) ogg_stream_clear(&vorbisStream);
        vorbis_comment_clear(&vorbisComment);
        vorbis_info_clear(&vorbisInfo);
        ogg_sync_clear(&syncState);
    }
    destroyAllAudioPackets();
}

// Appends up to size bytes to the sync buffer and returns how many arrived. A failed buffer
// request, a read error and the end of the data all give 0, so callers treat each of them as the
// end of the file.
int TheoraVideoClip_Theora::readBlock(int size)
{
    char* buffer = ogg_sync_buffer(&syncState, size);
    if (buffer == nullptr) return 0;
    int n = dataSource->read(buffer, size);
    if (n < 0) n = 0;
    ogg_sync_wrote(&syncState, n);
    return n;
}

// Puts the next complete page into the page member. Its data points into the sync buffer, so it
// has to be used before more data is read or the sync state is reset.
bool TheoraVideoClip_Theora::nextPage()
{
    // -1 means bytes were skipped to regain sync; the next call goes on from there.
    int result;
    while ((result = ogg_sync_pageout(&syncState, &page)) < 0) {
    }
    return result > 0;
}

bool TheoraVideoClip_Theora::isTheoraPage(ogg_page* p)
{
    // The count is tested first because theoraStream holds no serial number until a Theora header
    // was accepted.
    return theoraHeaders > 0 && ogg_page_serialno(p) == theoraStream.serialno;
}

// Works in two passes: the opening pages choose at most one Theora and one Vorbis stream, then
// packets are drawn until each chosen stream has its three headers. A file without a Theora stream
// passes with theoraHeaders at 0, and load has to cope with that.
void TheoraVideoClip_Theora::parseHeaders()
{
    ogg_sync_init(&syncState);
    th_info_init(&theoraInfo);
    th_comment_init(&theoraComment);
    vorbis_info_init(&vorbisInfo);
    vorbis_comment_init(&vorbisComment);
    initialised = true;
    theoraHeaders = vorbisHeaders = 0;
    bool sound = wantsSound();

    // Beginning-of-stream pages: find the Theora stream and, when sound is wanted, the Vorbis stream.
    bool bosDone = false;
    while (!bosDone) {
        if (readBlock() == 0) break;
        while (nextPage()) {
            if (!ogg_page_bos(&page)) {
                // The first page that does not begin a stream ends the search, but it already
                // carries data, so it must not be lost. It is offered to both streams; libogg
                // refuses a page whose serial number is not the stream's own.
                if (theoraHeaders > 0) ogg_stream_pagein(&theoraStream, &page);
                if (vorbisHeaders > 0) ogg_stream_pagein(&vorbisStream, &page);
                bosDone = true;
                break;
            }
            // The codec is unknown until the first packet has been tried, so each starting page
            // gets a stream state of its own, which is either adopted or cleared.
            ogg_stream_state trial;
            ogg_stream_init(&trial, ogg_page_serialno(&page));
            ogg_stream_pagein(&trial, &page);
            ogg_packet packet;
            bool gotPacket = ogg_stream_packetout(&trial, &packet) == 1;
            int theoraResult = gotPacket && theoraHeaders == 0
                                   ? th_decode_headerin(&theoraInfo, &theoraComment, &theoraSetup, &packet)
                                   : TH_ENOTFORMAT;
            if (theoraResult >= 1) {
                // The plain copy moves the heap buffers of trial into the member, which owns them
                // from here on; clearing trial as well would free them twice.
                std::memcpy(&theoraStream, &trial, sizeof(trial));
                theoraHeaders = 1;
            } else if (theoraResult == TH_EBADHEADER) {
                // A Theora stream whose first header is broken (a frame rate of 0, for one) is a broken
                // video, not a file without one.
                ogg_stream_clear(&trial);
                fail("Error parsing Theora stream headers.", 400);
            } else if (gotPacket && sound && vorbisHeaders == 0 &&
                       vorbis_synthesis_headerin(&vorbisInfo, &vorbisComment, &packet) >= 0) {
                std::memcpy(&vorbisStream, &trial, sizeof(trial));
                vorbisHeaders = 1;
            } else {
                // Streams of other codecs, further Theora or Vorbis streams and unwanted sound end
                // here.
                ogg_stream_clear(&trial);
            }
        }
    }

    // The other two header packets of each stream.
    auto pending = [](int headers) { return headers > 0 && headers < 3; };
    // Packets already buffered are used up before another page is taken, and a new block is read
    // only when no whole page is left. Running out of data with a header still due is an error.
    while (pending(theoraHeaders) || pending(vorbisHeaders)) {
        ogg_packet packet;
        while (pending(theoraHeaders)) {
            int got = ogg_stream_packetout(&theoraStream, &packet);
            if (got == 0) break;
            if (got < 0) fail("Error parsing Theora stream headers.", 400);
            int result = th_decode_headerin(&theoraInfo, &theoraComment, &theoraSetup, &packet);
            // 0 is libtheora's sign for a picture packet, which here means that pictures began
            // before all three headers were seen.
            if (result == 0) fail("invalid theora stream", 402);
            // A header the library rejects is a broken stream, not a parsed header.
            if (result < 0) fail("Error parsing Theora stream headers.", 400);
            ++theoraHeaders;
        }
        while (pending(vorbisHeaders)) {
            int got = ogg_stream_packetout(&vorbisStream, &packet);
            if (got == 0) break;
            if (got < 0) fail("Error parsing vorbis stream headers", 411);
            if (vorbis_synthesis_headerin(&vorbisInfo, &vorbisComment, &packet) != 0) fail("invalid stream", 414);
            ++vorbisHeaders;
        }
        if (!pending(theoraHeaders) && !pending(vorbisHeaders)) break;
        if (nextPage()) {
            if (theoraHeaders > 0) ogg_stream_pagein(&theoraStream, &page);
            if (vorbisHeaders > 0) ogg_stream_pagein(&vorbisStream, &page);
        } else if (readBlock() == 0) {
            fail("End of file found prematurely", 432);
        }
    }
}

// Reads the last granule position near the end of the file instead of walking through it. The tail
// starts at 4096 bytes and grows by 4096 until a page gives a count above 0, the whole file was
// covered or the limit is passed. Needs the decoder, which turns granule positions into frames;
// numFrames keeps its old value when nothing usable turns up.
void TheoraVideoClip_Theora::countFrames()
{
    std::uint64_t size = dataSource->size();
    std::uint64_t window = blockSize;
    for (;;) {
        ogg_sync_reset(&syncState);
        dataSource->seek(size > window ? size - window : 0);
        // A source may return fewer bytes than asked for, so reading goes on until the window is
        // full or the data ends.
        for (std::uint64_t got = 0; got < window;) {
            int n = readBlock(int(std::min<std::uint64_t>(blockSize, window - got)));
            if (n == 0) break;
            got += std::uint64_t(n);
        }
        for (;;) {
            // The window usually begins in the middle of a page: a negative result means bytes
            // were skipped to find the next one, 0 that the window is used up.
            long result = ogg_sync_pageseek(&syncState, &page);
            if (result == 0) break;
            if (result < 0 || !isTheoraPage(&page)) continue;
            ogg_int64_t granule = ogg_page_granulepos(&page);
            if (granule >= 0) {
                // A header page (granule 0) counts 0 frames: a file without pictures is 0 long, not unknown.
                ogg_int64_t frame = th_granule_frame(decoder, granule) + 1;
                // Frame indices start at 0, hence the added 1: a last page at frame 249 gives 250
                // frames, 10 seconds at 25 frames per second. A later page replaces the count of
                // an earlier one, and a value that does not fit an int is ignored.
                numFrames = frame >= 0 && frame < 0x7FFFFFFF ? int(frame) : numFrames;
            } else if (numFrames > 0) {
                ++numFrames;
            }
        }
        if (numFrames > 0 || size <= window) break;
        window += blockSize;
        if (window > frameCountWindowLimit) break;
    }
}

// Takes ownership of source, deleting a different one held before. Any failure raises; whatever
// was set up by then is left to the destructor.
void TheoraVideoClip_Theora::load(TheoraDataSource* source)
{
    if (source != dataSource) {
        delete dataSource;
        dataSource = source;
    }
    parseHeaders();

    if (theoraHeaders > 0) {
        if (theoraInfo.frame_width > unsigned(maxFrameSide) || theoraInfo.frame_height > unsigned(maxFrameSide))
            fail("Unsupported video size " + std::to_string(theoraInfo.frame_width) + "x" +
                     std::to_string(theoraInfo.frame_height) + ": " + name,
                 400);
        // A picture its owner cannot show is refused before its frames take their memory.
        const unsigned shownWidth = useAlpha ? theoraInfo.frame_width / 2 : theoraInfo.frame_width;
        // With alpha only half the coded width is shown: at a limit of 1024 a 2048 wide clip
        // passes with alpha and is refused without. A limit of 0 or less turns the check off.
        if (frameSideLimit > 0 &&
            (shownWidth > unsigned(frameSideLimit) || theoraInfo.frame_height > unsigned(frameSideLimit)))
            fail("Video size " + std::to_string(shownWidth) + "x" + std::to_string(theoraInfo.frame_height) +
                     " is larger than the largest frame that can be shown, " + std::to_string(frameSideLimit) + "x" +
                     std::to_string(frameSideLimit) + ": " + name,
                 400);
        float rate = float(theoraInfo.fps_numerator) / float(theoraInfo.fps_denominator);
        // The negated comparison also catches 0/0, which is not a number and fails every
        // comparison, while the second test catches a zero denominator. fps is a divisor further
        // on, so neither may get through.
        if (!(rate > 0.0f) || !std::isfinite(rate))
            fail("Invalid frame rate " + std::to_string(theoraInfo.fps_numerator) + "/" +
                     std::to_string(theoraInfo.fps_denominator) + " in video: " + name,
                 400);
        fps = rate;
        width = int(theoraInfo.frame_width);
        height = int(theoraInfo.frame_height);
        subFrameWidth = int(theoraInfo.pic_width);
        subFrameHeight = int(theoraInfo.pic_height);
        subFrameOffsetX = int(theoraInfo.pic_x);
        subFrameOffsetY = int(theoraInfo.pic_y);
    }
    int w = useAlpha ? width / 2 : width;
    // A stride of 1 asks for the next power of two, so a width of 640 gives 1024 and 512 stays
    // 512. Otherwise rows are packed to the shown width.
    if (stride == 1) {
        int power = 1;
        while (power < w) power *= 2;
        stride = power;
    } else {
        stride = w;
    }
    // The frames first: a picture too big for the memory budget is refused before the decoder, whose
    // own buffers grow with the picture too, is made.
    createFrameQueue();
    if (numPrecachedFrames > 0 && frameQueue->getSize() == 0)
        fail("Unable to allocate frames for video: " + name, 400);
    if (theoraHeaders > 0) {
        decoder = th_decode_alloc(&theoraInfo, theoraSetup);
        if (decoder == nullptr) fail("Error parsing Theora stream headers.", 400);
    }

    // Moves the read position and resets the sync state, so it has to come before the rewind
    // below.
    if (theoraHeaders > 0) countFrames();
    if (numFrames < 0) {
        TheoraVideoManager::logMessage("unable to determine file duration!");
    } else {
        duration = float(numFrames) / fps;
    }
    // Decoding starts again from the top of the file with empty streams.
    ogg_sync_reset(&syncState);
    // The header packets are met again on this pass; the decoders reject them with an error and
    // the decoding loops step over them.
    dataSource->seek(0);
    if (theoraHeaders > 0) ogg_stream_reset(&theoraStream);

    if (vorbisHeaders > 0) {
        ogg_stream_reset(&vorbisStream);
        // The block is built on the DSP state, so the order is fixed; the flag is set after both
        // so that decodeAudio and the destructor touch them only once they exist.
        vorbis_synthesis_init(&vorbisDsp, &vorbisInfo);
        vorbis_block_init(&vorbisDsp, &vorbisBlock);
        vorbisSynthesis = true;
        numAudioChannels = vorbisInfo.channels;
        audioFrequency = int(vorbisInfo.rate);
        TheoraVideoManager* manager = TheoraVideoManager::getSingletonPtr();
        if (manager != nullptr && manager->getAudioInterfaceFactory() != nullptr)
            setAudioInterface(
                manager->getAudioInterfaceFactory()->createInstance(this, numAudioChannels, audioFrequency));
    }
    frameDuration = 1.0f / fps;
}

// Feeds at least one block into the streams and, with sound, keeps reading until a sound page ends
// a second or more past the timer, or the sound stream is over. At 12.0 s on the timer it reads on
// until a page reaches 13.0 s. True does not promise a complete picture packet, so callers ask the
// stream again and come back if needed.
bool TheoraVideoClip_Theora::readData()
{
    float referenceTime = restarted ? 0.0f : getTimer()->getTime();
    for (;;) {
        if (readBlock() == 0) {
            // With autoRestart the end is only reported by the return value, and decodeNextFrame
            // turns it into a new pass.
            if (!autoRestart) endOfFile = true;
            return false;
        }
        while (nextPage()) {
            if (isTheoraPage(&page)) {
                ogg_stream_pagein(&theoraStream, &page);
            } else if (audioInterface != nullptr && vorbisHeaders > 0 &&
                       ogg_page_serialno(&page) == vorbisStream.serialno) {
                ogg_stream_pagein(&vorbisStream, &page);
                ogg_int64_t granule = ogg_page_granulepos(&page);
                // A granule position of -1 marks a page on which no packet ends; it has no time,
                // and -1 keeps the loop reading.
                lastAudioPageTime = granule >= 0 ? float(vorbis_granule_time(&vorbisDsp, granule)) : -1.0f;
                audioStreamEnded = ogg_page_eos(&page) != 0;
            }
        }
        if (audioInterface == nullptr || audioStreamEnded || lastAudioPageTime >= referenceTime + 1.0f)
            return true;
    }
}

void TheoraVideoClip_Theora::recreateDecoder()
{
    // theoraSetup is kept for the clip's whole life so that a decoder can be made anew without
    // parsing the headers. The result can be null, which decodeNextFrame answers by ending the
    // file.
    if (decoder != nullptr) th_decode_free(decoder);
    decoder = th_decode_alloc(&theoraInfo, theoraSetup);
}

// Granule position of the given frame taken as a key frame, with the low bits, which count the
// frames since the key frame, at 0. With a shift of 6, frame 0 gives 64 in newer streams and 0 in
// older ones.
ogg_int64_t TheoraVideoClip_Theora::granuleOfFrame(long frame)
{
    // Streams from version 3.2.1 on count key frames from 1 in their granule positions.
    bool countsFromOne = theoraInfo.version_major > 3 ||
                         (theoraInfo.version_major == 3 &&
                          (theoraInfo.version_minor > 2 ||
                           (theoraInfo.version_minor == 2 && theoraInfo.version_subminor >= 1)));
    return ogg_int64_t(frame + (countsFromOne ? 1 : 0)) << theoraInfo.keyframe_granule_shift;
}

// One decoding step. False means nothing could be done: the file is over, there is no decoder, or
// no frame is free. True does not mean that a frame was filled, since the step may have met the
// end of the data instead.
bool TheoraVideoClip_Theora::decodeNextFrame()
{
    if (endOfFile) return false;
    if (decoder == nullptr || frameQueue == nullptr) {
        endOfFile = true;
        return false;
    }
    TheoraVideoFrame* frame = frameQueue->requestEmptyFrame();
    if (frame == nullptr) return false;
    bool shouldRestart = false;
    for (;;) {
        ogg_packet packet;
        int got = -1;
        // A negative result reports a gap in the packets, and the packet after it is usually
        // available on the next try. The cap keeps a badly damaged stream from holding the worker
        // here.
        for (int attempt = 0; attempt < maxHoleRetries && got < 0; ++attempt)
            got = ogg_stream_packetout(&theoraStream, &packet);
        if (got > 0) {
            ogg_int64_t granule = -1;
            int result = th_decode_packetin(decoder, &packet, &granule);
            // Rejected packets, among them the headers read again after a rewind, are passed over.
            // TH_DUPFRAME is no error: the previous picture is shown once more and gets a frame of
            // its own.
            if (result != 0 && result != TH_DUPFRAME) continue;
            float time = granule >= 0 ? float(th_granule_time(decoder, granule)) : -1.0f;
            long number = long(th_granule_frame(decoder, granule));
            float now = getTimer()->getTime();
            // A late frame is skipped before its conversion; every 16th is kept so the picture moves on.
            if (!(now <= time) && !restarted && number % 16 != 0) {
                ++numDroppedFrames;
                continue;
            }
            // The granule time is the end of the picture, so its start lies one frame earlier:
            // frame 10 at 25 frames per second ends at 0.44 s and is due at 0.40 s. The lateness
            // test above compares with the end.
            frame->timeToDisplay = time - frameDuration;
            frame->iteration = iteration;
            frame->frameNumber = (unsigned int)number;
            lastDecodedFrameNumber = number;
            th_ycbcr_buffer planes;
            // The planes belong to the decoder and hold only until its next packet, so the
            // conversion has to happen before the loop goes on.
            th_decode_ycbcr_out(decoder, planes);
            TheoraPixelTransform transform;
            transform.y = planes[0].data;
            transform.u = planes[1].data;
            transform.v = planes[2].data;
            transform.yStride = planes[0].stride;
            transform.uStride = planes[1].stride;
            transform.vStride = planes[2].stride;
            transform.chroma = theoraInfo.pixel_fmt == TH_PF_444   ? TheoraChromaLayout::Yuv444
                               : theoraInfo.pixel_fmt == TH_PF_422 ? TheoraChromaLayout::Yuv422
                                                                   : TheoraChromaLayout::Yuv420;
            frame->decode(&transform);
            break;
        }
        if (!readData()) {
            // No picture came, so the reserved frame goes back to the queue.
            frame->inUse = false;
            shouldRestart = autoRestart;
            break;
        }
    }
    if (audioInterface != nullptr) {
        TheoraMutex::ScopeLock lock(audioMutex);
        decodeAudio();
    }
    if (shouldRestart) {
        // Raised before the new pass, so that its frames get later absolute display times than
        // those still queued from the old one. The restart comes after the sound block because it
        // takes audioMutex itself.
        ++iteration;
        restart();
    }
    return true;
}

// Begins a new pass from the top of the file without touching the frame queue, so pictures already
// decoded are still shown.
void TheoraVideoClip_Theora::restart()
{
    TimeHold hold(*this);
    recreateDecoder();
    ogg_stream_reset(&theoraStream);
    if (audioInterface != nullptr) {
        TheoraMutex::ScopeLock lock(audioMutex);
        readAudioSamples = 0;
        ogg_packet packet;
        while (ogg_stream_packetout(&vorbisStream, &packet) > 0)
            if (vorbis_synthesis(&vorbisBlock, &packet) == 0) vorbis_synthesis_blockin(&vorbisDsp, &vorbisBlock);
        ogg_stream_reset(&vorbisStream);
    }
    ogg_sync_reset(&syncState);
    dataSource->seek(0);
    // Number the frames of the new pass from 0, like the first pass (a granule position of 0 would make a
    // stream of version 3.2.1 or later count them from -1).
    ogg_int64_t granule = granuleOfFrame(0);
    if (decoder != nullptr) th_decode_ctl(decoder, TH_DECCTL_SET_GRANPOS, &granule, sizeof(granule));
    endOfFile = false;
    // While this is set, late frames are not dropped, decodeAudio does nothing and readData
    // measures its sound lead from 0 instead of from the timer; executeSeek clears it.
    restarted = true;
}

// Bisects the file by byte position, judging each probe by the first Theora page with a granule
// position after it. With returnKeyFrame it returns the key frame number of the last such page and
// leaves the source at an arbitrary place; otherwise it places the source before the target and
// returns -1.
long TheoraVideoClip_Theora::seekPage(long targetFrame, bool returnKeyFrame)
{
    std::uint64_t low = 0, high = dataSource->size();
    // The last probe whose next picture page comes before the target: decoding from there meets the key
    // frame, which decoding from the middle of the last interval can miss.
    std::uint64_t before = 0;
    ogg_int64_t granule = 0;
    if (targetFrame == 0) {
        dataSource->seek(0);
    } else {
        // Example: in a file of 1000000 bytes with target 500, a probe at 500000 that meets frame
        // 300 moves low there; the next at 750000 that meets frame 620 moves high there; then
        // 625000 is tried. The cap ends the search if the interval stops shrinking.
        for (int probe = 0; probe < maxSeekProbes; ++probe) {
            ogg_sync_reset(&syncState);
            // Halving before adding keeps the sum from overflowing.
            std::uint64_t mid = high / 2 + low / 2;
            dataSource->seek(mid);
            bool found = false;
            for (;;) {
                long result = ogg_sync_pageseek(&syncState, &page);
                if (result == 0) {
                    // Beyond the upper bound (and a whole page past it) nothing new can turn up.
                    if (dataSource->tell() > high + maxPageBytes || readBlock() == 0) break;
                    continue;
                }
                if (result > 0 && isTheoraPage(&page) && ogg_page_granulepos(&page) >= 0) {
                    granule = ogg_page_granulepos(&page);
                    found = true;
                    break;
                }
            }
            // No picture page after the probe: the target lies before it.
            long frame = found ? long(th_granule_frame(decoder, granule)) : targetFrame;
            if (frame < targetFrame) before = mid;
            // Fewer than 10 frames short of the target is close enough, as the caller decodes
            // forward from there.
            if (frame < targetFrame && targetFrame - frame < 10) break;
            if (frame < targetFrame - 1) {
                low = mid;
            } else {
                high = mid;
            }
            if (high - low <= 1) break;
        }
    }
    // The high bits hold the key frame and the low bits the distance from it: with a shift of 6,
    // granule position 1285 is 20 x 64 + 5, so the key frame number is 20.
    if (returnKeyFrame) return long(granule >> theoraInfo.keyframe_granule_shift);
    ogg_sync_reset(&syncState);
    if (targetFrame != 0) dataSource->seek(before);
    return -1;
}

// Carries out a pending seek in two stages: find the key frame the target depends on, then decode
// from there and discard pictures up to the one before the target. The next decoding step then
// delivers the target itself.
void TheoraVideoClip_Theora::executeSeek()
{
    // Copied once, since seekFrame can be changed by another thread while this seek runs.
    int target = seekFrame;
    if (target < 0) return;
    // Held first: an update of the owner cannot then write over the timer's seek.
    TimeHold hold(*this);
    getTimer()->seek(float(target) / fps);
    endOfFile = false;
    restarted = false;
    resetFrameQueue();
    if (theoraHeaders > 0) ogg_stream_reset(&theoraStream);
    recreateDecoder();
    if (audioInterface != nullptr) {
        TheoraMutex::ScopeLock lock(audioMutex);
        ogg_stream_reset(&vorbisStream);
        vorbis_synthesis_restart(&vorbisDsp);
        destroyAllAudioPackets();
    }
    bool ok = decoder != nullptr;
    if (ok) {
        long key = seekPage(target, true);
        // Key frames count from 1 in newer streams, so one less is the index from 0; in older
        // streams it merely starts one frame early.
        seekPage(std::max(key - 1, 0L), false);
        bool granuleSet = false;
        if (key <= 1) {
            ogg_int64_t granule = granuleOfFrame(0) > 0 ? 1 : 0;
            th_decode_ctl(decoder, TH_DECCTL_SET_GRANPOS, &granule, sizeof(granule));
            granuleSet = true;
        }
        // Frame 0 needs no forward decoding, because the source already stands at the top of the
        // file.
        while (target != 0) {
            ogg_packet packet;
            int got = ogg_stream_packetout(&theoraStream, &packet);
            if (got < 0) continue;
            if (got == 0) {
                if (!readData()) {
                    TheoraVideoManager::logMessage(name + " [seek]: fineseeking failed, _readData failed!");
                    ok = false;
                    break;
                }
                continue;
            }
            if (!granuleSet) {
                // Only the last packet to end on a page carries a granule position. Until one
                // turns up the decoder cannot number its frames, so earlier packets are dropped.
                if (packet.granulepos < 0) continue;
                th_decode_ctl(decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
                granuleSet = true;
            }
            ogg_int64_t granule = -1;
            th_decode_packetin(decoder, &packet, &granule);
            lastDecodedFrameNumber = long(th_granule_frame(decoder, granule)); 
            // Stops one frame short: for target 100 the loop ends once frame 99 is decoded.
            if (granule >= 0 && lastDecodedFrameNumber >= target - 1) break;
        }
    }
    if (ok && audioInterface != nullptr) {
        TheoraMutex::ScopeLock lock(audioMutex);
        seekAudio(float(target) / fps);
    }
    // A seek that ran out of data gives up rather than being tried again on every step.
    int expected = target;
    // Clears the request only if it is still the one served here. A newer target set meanwhile
    // stays and is handled by a later step.
    seekFrame.compare_exchange_strong(expected, -1);
}

// Lines the sound queue up with the seek time, using the first time stamp met and the amount of
// sound queued up to it. Without a time stamp before the data ends, the queue stays as it is.
// Needs audioMutex held and an emptied queue.
void TheoraVideoClip_Theora::seekAudio(float seekTime)
{
    readAudioSamples = (long long)(float(audioFrequency) * seekTime);
    float time = -1.0f;
    while (time < 0) {
        time = decodeAudio();
        if (time < 0 && !readData()) break;
    }
    // Packet lengths count single values over all channels, so the rate does too: 44100 Hz in
    // stereo is 88200 values a second.
    float rate = float(audioFrequency * numAudioChannels);
    if (time >= 0 && rate > 0) {
        // The first time stamp ends the sound queued up to it: the queue starts that much earlier.
        float start = time - queuedAtTimeStamp;
        if (start >= seekTime) {
            // The sound starts after the seek time: silence in front of it.
            int silence = int((start - seekTime) * rate);
            // Rounded down to whole sample groups; an odd count in stereo would swap left and
            // right.
            silence -= silence % std::max(numAudioChannels, 1);
            if (silence > 0 && theAudioPackets != nullptr) {
                TheoraAudioPacket* first = theAudioPackets;
                float* pcm = new float[std::size_t(silence) + std::size_t(first->numSamples)];
                std::fill(pcm, pcm + silence, 0.0f);
                std::copy(first->pcm, first->pcm + first->numSamples, pcm + silence);
                delete[] first->pcm;
                first->pcm = pcm;
                first->numSamples += silence;
            }
        } else {
            // Drop sound from the front until the queue starts at the seek time.
            int excess = int((seekTime - start) * rate);
            excess -= excess % std::max(numAudioChannels, 1);
            while (excess > 0 && theAudioPackets != nullptr) {
                TheoraAudioPacket* first = theAudioPackets;
                // Packets wholly before the seek time are unlinked and freed; the one that
                // straddles it is shifted down in place and ends the loop.
                if (first->numSamples <= excess) {
                    excess -= first->numSamples;
                    theAudioPackets = first->next;
                    delete[] first->pcm;
                    delete first;
                } else {
                    std::memmove(first->pcm, first->pcm + excess,
                                 sizeof(float) * std::size_t(first->numSamples - excess));
                    first->numSamples -= excess;
                    excess = 0;
                }
            }
        }
    }
    // Still the target here, because executeSeek clears seekFrame only after this call.
    lastDecodedFrameNumber = seekFrame;
    readAudioSamples = (long long)(float(audioFrequency) * seekTime);
}

// Queues decoded sound until it leads the last decoded picture by the precached frames plus one
// second, or the data ends. Returns the first time stamp met on the way in seconds, or -1 if there
// was none. Callers hold audioMutex.
float TheoraVideoClip_Theora::decodeAudio()
{
    if (restarted || !vorbisSynthesis) return -1.0f;
    float timeStamp = -1.0f;
    bool stampPending = false;
    float videoTime = fps > 0 ? float(lastDecodedFrameNumber) / fps : 0.0f;
    // With 8 precached frames at 25 frames per second the lead is 0.32 + 1 = 1.32 s.
    float ahead = (fps > 0 ? float(getNumPrecachedFrames()) / fps : 0.0f) + 1.0f;
    for (;;) {
        float** pcm = nullptr;
        int samples = vorbis_synthesis_pcmout(&vorbisDsp, &pcm);
        // Finished samples are drained before the next packet goes in, and vorbis_synthesis_read
        // must confirm them or the same ones would be returned again.
        if (samples > 0) {
            addAudioPacket(pcm, samples, audioGain);
            readAudioSamples += samples;
            vorbis_synthesis_read(&vorbisDsp, samples);
            continue;
        }
        // Reached only when no samples are left, thus after the stamped packet's own sound was
        // queued. Measuring earlier would leave that sound out and shift the start seekAudio works
        // out.
        if (stampPending) {
            // Every sample up to the time stamp is queued now.
            queuedAtTimeStamp = getAudioPacketQueueLength();
            stampPending = false;
        }
        ogg_packet packet;
        if (ogg_stream_packetout(&vorbisStream, &packet) > 0) {
            if (vorbis_synthesis(&vorbisBlock, &packet) == 0) {
                if (timeStamp < 0 && packet.granulepos >= 0) {
                    timeStamp = float(vorbis_granule_time(&vorbisDsp, packet.granulepos));
                    stampPending = true;
                }
                vorbis_synthesis_blockin(&vorbisDsp, &vorbisBlock);
            }
            continue;
        }
        float audioTime = audioFrequency > 0 ? float(readAudioSamples) / float(audioFrequency) : 0.0f;
        if (audioTime - videoTime >= ahead) break;
        if (!readData()) break;
    }
    return timeStamp;
}

// Hands queued sound to the audio interface; while the timer is paused the packets stay queued.
void TheoraVideoClip_Theora::checkDecodedAudio()
{
    if (audioInterface == nullptr || getTimer()->isPaused()) return;
    TheoraMutex::ScopeLock lock(audioMutex);
    flushAudioPackets(audioInterface);
}
