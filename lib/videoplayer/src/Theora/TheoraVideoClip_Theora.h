#pragma once
// The Theora clip: Ogg demultiplexing (libogg), Theora pictures (libtheora) and, for an audio interface,
// Vorbis sound (libvorbis).

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include "videoplayer/TheoraAudioPacketQueue.h"
#include "videoplayer/TheoraVideoClip.h"

class TheoraVideoClip_Theora : public TheoraVideoClip, public TheoraAudioPacketQueue {
public:
    TheoraVideoClip_Theora(TheoraDataSource* dataSource, TheoraOutputMode outputMode, int numPrecachedFrames,
                           bool usePower2Stride);
    ~TheoraVideoClip_Theora() override;

    void executeSeek() override;
    bool readData() override;
    float decodeAudio() override;
    void load(TheoraDataSource* source) override;
    void restart() override;
    std::string getDecoderName() override { return "Theora"; }
    bool decodeNextFrame() override;
    void checkDecodedAudio() override;

    // The frame number of the last picture decoded (also during a seek's forward decoding).
    long getLastDecodedFrameNumber() const { return lastDecodedFrameNumber; }

private:
    void parseHeaders();
    void countFrames();
    // Reads one 4096-byte block into the sync layer; the bytes read.
    int readBlock(int size = 4096);
    // Bisection over byte positions for the page of a frame.
    long seekPage(long targetFrame, bool returnKeyFrame);
    void recreateDecoder();
    // The granule position that makes the decoder number the next frame `frame`.
    ogg_int64_t granuleOfFrame(long frame);
    bool isTheoraPage(ogg_page* page);
    // The next whole page of the sync layer into `page`; false when it needs more data.
    bool nextPage();
    void seekAudio(float seekTime);

    ogg_sync_state syncState;
    ogg_page page;
    ogg_stream_state vorbisStream;
    ogg_stream_state theoraStream;
    th_info theoraInfo;
    th_comment theoraComment;
    th_setup_info* theoraSetup = nullptr;
    th_dec_ctx* decoder = nullptr;
    vorbis_info vorbisInfo;
    vorbis_dsp_state vorbisDsp;
    vorbis_block vorbisBlock;
    vorbis_comment vorbisComment;
    int theoraHeaders = 0;
    int vorbisHeaders = 0;
    long long readAudioSamples = 0;
    long lastDecodedFrameNumber = 0;
    bool initialised = false;
    bool vorbisSynthesis = false;
    float lastAudioPageTime = -1.0f;
    // Seconds of sound queued when the last time stamp that decodeAudio returned was reached.
    float queuedAtTimeStamp = 0.0f;
    bool audioStreamEnded = false;
};
