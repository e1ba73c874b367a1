/*
 * Keeps decoded sound in a singly linked list of packets until an audio interface takes it.
 * Samples are interleaved as they enter at the tail, and flushing hands the packets over from the
 * head, so the sound keeps its order.
 */
#include "videoplayer/TheoraAudioPacketQueue.h"

#include <new>

#include "videoplayer/TheoraAudioInterface.h"

TheoraAudioPacketQueue::~TheoraAudioPacketQueue()
{
    destroyAllAudioPackets();
}

void TheoraAudioPacketQueue::addAudioPacket(float** channelData, int sampleCount, float gain)
{
    // Counts values over both dimensions: 1000 samples in 2 channels give 2000. The 64-bit product
    // cannot wrap before the limit is checked.
    long long count = (long long)(sampleCount > 0 ? sampleCount : 0) * (numAudioChannels > 0 ? numAudioChannels : 0);
    if (count >= (1LL << 30)) throw std::bad_alloc();
    float* pcm = new float[std::size_t(count)];
    float* out = pcm;
    for (int i = 0; i < sampleCount; ++i)
        for (int c = 0; c < numAudioChannels; ++c) *out++ = gain < 1.0f ? channelData[c][i] * gain : channelData[c][i];
    TheoraAudioPacket* packet = new TheoraAudioPacket;
    packet->pcm = pcm;
    packet->numSamples = int(count);
    // Walking the links rather than the packets lets an empty list take the same path.
    TheoraAudioPacket** end = &theAudioPackets;
    while (*end != nullptr) end = &(*end)->next;
    *end = packet;
}

float TheoraAudioPacketQueue::getAudioPacketQueueLength()
{
    long long samples = 0;
    for (TheoraAudioPacket* p = theAudioPackets; p != nullptr; p = p->next) samples += p->numSamples;
    // numSamples includes the channels, so the rate must too: 88200 values at 2 channels and 44100
    // Hz last 1 second.
    long long rate = (long long)numAudioChannels * audioFrequency;
    return rate > 0 ? float(double(samples) / double(rate)) : 0.0f;
}

void TheoraAudioPacketQueue::flushAudioPackets(TheoraAudioInterface* audioInterface)
{
    while (TheoraAudioPacket* packet = theAudioPackets) {
        theAudioPackets = packet->next;
        if (audioInterface != nullptr) audioInterface->insertData(packet->pcm, packet->numSamples);
        delete[] packet->pcm;
        delete packet;
    }
}

void TheoraAudioPacketQueue::destroyAllAudioPackets()
{
    flushAudioPackets(nullptr);
}
