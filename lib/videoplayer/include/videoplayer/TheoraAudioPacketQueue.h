#pragma once
// Decoded sound waiting to be handed to a clip's audio interface, as interleaved float packets.

class TheoraAudioInterface;

struct TheoraAudioPacket {
    float* pcm = nullptr;
    int numSamples = 0;  // floats in the packet: sample frames x channels
    TheoraAudioPacket* next = nullptr;
};

class TheoraAudioPacketQueue {
public:
    TheoraAudioPacketQueue() = default;
    ~TheoraAudioPacketQueue();
    TheoraAudioPacketQueue(const TheoraAudioPacketQueue&) = delete;
    TheoraAudioPacketQueue& operator=(const TheoraAudioPacketQueue&) = delete;

    // channelData holds one array per channel; the packet interleaves them, scaled by gain when below 1.
    void addAudioPacket(float** channelData, int sampleCount, float gain);
    // Seconds of sound queued.
    float getAudioPacketQueueLength();
    // Hands every packet, front first, to the interface and frees it.
    void flushAudioPackets(TheoraAudioInterface* audioInterface);
    void destroyAllAudioPackets();

    TheoraAudioPacket* getFirstPacket() { return theAudioPackets; }

protected:
    int audioFrequency = 0;
    int numAudioChannels = 0;
    TheoraAudioPacket* theAudioPackets = nullptr;
};
