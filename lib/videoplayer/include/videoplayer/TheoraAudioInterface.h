#pragma once
// Hooks through which an application can receive a clip's decoded sound.

class TheoraVideoClip;

class TheoraAudioInterface {
public:
    virtual ~TheoraAudioInterface() = default;
    // Interleaved float samples; count is the number of floats.
    virtual void insertData(float* samples, int count) = 0;
};

class TheoraAudioInterfaceFactory {
public:
    virtual ~TheoraAudioInterfaceFactory() = default;
    virtual TheoraAudioInterface* createInstance(TheoraVideoClip* owner, int numChannels, int frequency) = 0;
};
