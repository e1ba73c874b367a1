#pragma once
// A platform texture of the recording render system put into the state a test needs (uploaded,
// decoded and waiting for its upload, or queued for the background loader) without a file or a loader.

#include <cstdint>
#include <cstdlib>

#include <recordingrendersystem.h>
#include <tarvo/rendersystem.h>

namespace vorn::testing {

class StagedTexture : public recording::RecordingTexture {
public:
    explicit StagedTexture(const ystr& file)
        : RecordingTexture(false, *static_cast<recording::RecordingRenderSystem*>(tarvo::renderSystem))
    {
        filename = file;
    }
    ~StagedTexture() override { asyncQueued = false; }

    // Uploaded w x h RGBA pixels.
    StagedTexture* uploaded(int w, int h)
    {
        const ystr file = filename;
        createFilled(w, h, tarvo::Color(0, 0, 0, 255), tarvo::Image::RGBA, tarvo::Texture::Managed);
        filename = file;
        return this;
    }
    // w x h RGBA pixels decoded in the background and waiting for their upload.
    StagedTexture* waiting(int w, int h)
    {
        width = w;
        height = h;
        format = tarvo::Image::RGBA;
        asyncData = static_cast<std::uint8_t*>(std::calloc(std::size_t(w) * h * 4 + 1, 1));
        return this;
    }
    // Waiting in the loader's queue.
    StagedTexture* queued()
    {
        asyncQueued = true;
        return this;
    }
};

} // namespace vorn::testing
