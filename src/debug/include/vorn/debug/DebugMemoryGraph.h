#pragma once
// What the debug panel's dashboard measures and draws: the memory held by textures, sound and video
// (in megabytes), a bounded history of those figures, and the memory graph as line-list segments.

#include <tarvo/color.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace qoz {
class Player;
class Sound;
}
namespace tarvo {
class Texture;
}
namespace tarvoui {
class Object;
}

namespace vorn {

class VornVideoObject;

namespace debugmemory {

// Bytes held by each kind of resource; the lists are the caller's copies.
double textureBytes(const yarray<tarvo::Texture*>& textures);
double videoBytes(const yarray<VornVideoObject*>& videos);
// Loaded sounds' buffers with the in-memory copy of their files, plus the buffers of the players
// made outside the manager that are playing a streamed sound.
double audioBytes(const ymap<ystr, qoz::Sound*>& sounds, const yarray<qoz::Player*>& players);

struct Usage {
    float textures = 0.0f;  // MB
    float video = 0.0f;
    float audio = 0.0f;
    float total = 0.0f;
};

// One measurement: the render system's textures, the video objects under videoRoot (may be null), the
// audio manager's sounds and players (none without a manager).
Usage measure(tarvoui::Object* videoRoot);

// Four series of at most `length` samples each, oldest first.
struct History {
    // Appends one sample to every series; past historyLength the oldest of each goes.
    void add(const Usage& usage);

    int historyLength = 256;
    yarray<float> totalHistory;
    yarray<float> textureHistory;
    yarray<float> videoHistory;
    yarray<float> audioHistory;
};

// One end of a line-list segment, in the graph object's space (origin at its centre), with its colour.
struct Vertex {
    float x;
    float y;
    tarvo::Color color;
};

// The graph of a w x h area: the grey 50 MB grid lines, the grey vertical grid that moves one step per
// sample (sampleCount samples taken so far), the texture, video, audio and total series (each from two
// samples on) and a white frame.
yarray<Vertex> graph(float w, float h, int sampleCount, const History& history);

// The figures of the newest sample; the blanks inside each group are no-break spaces, so the label wraps
// only between groups.
ystr label(const History& history);

}  // namespace debugmemory

} // namespace vorn
