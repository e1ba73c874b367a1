#pragma once
// "VideoObject": an image box that shows a Theora clip. Its image is a region of one of two textures
// that receive the due frames in turn: each frame goes into the one not shown, which is shown next, so
// that no upload waits for the drawing of the frame before. The clip's data source and queue size
// follow the machine's memory, its sound plays as a sound of the audio library, and a timer that
// follows that sound paces it.
//
// Main thread only, except the list of live objects (tarvovideo::getVideoObjects).

#include <tarvo/image.h>
#include <tarvoui/imagebox.h>
#include <videoplayer/TheoraPixelTransform.h>

class TheoraVideoClip;

namespace qoz {
class Player;
class Sound;
}  // namespace qoz

namespace tarvoui {
class Texture;
}

namespace tarvovideo {

class VideoTimer;

class VideoObject : public tarvoui::ImageBox {
public:
    // Creates the video manager when there is none yet (a playback library error is rethrown as
    // yktypes::exception) and joins the list of live objects.
    VideoObject(const ystr& name, vtypes::Rectangle rect);
    ~VideoObject() override;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect) { return new VideoObject(name, rect); }

    void notifyEvent(const ystr& type, tarvoui::EventInfo* args) override;
    ystr getClassName() const override;
    tarvoui::PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;
    void drawContent() override;

    // The image box's list followed by the video's thirteen properties.
    static const tarvoui::PropertyDescriptions& propertyDescriptions();

    // No clip: true. With "alpha_pause_treshold" below 0: false; above 0: the derived alpha (0 while the
    // object itself is hidden) is below it; at 0: the object is hidden, transparent or under a hidden parent.
    virtual bool isPaused();

    // Makes the clip of the "video" property (replacing any clip), its texture, image, sound and timer.
    // With waitForCache it waits up to half a second until a quarter of the frame queue is decoded.
    void createClip(bool waitForCache = false);
    void destroyClip();
    // Uploads the due frame into the texture not shown and shows it (making the clip first when there
    // is none).
    void updateFrame();
    // The dataset's folder, "/video/" and the name, with the extension resolved.
    ystr getFullPath() const;
    // Pauses the clip's timer, drops the queued frames and seeks to the start.
    void stop();

    bool isPlaying();
    bool isClipDone();

    TheoraVideoClip* getClip() const { return clip; }
    VideoTimer* getTimer() const { return timer; }
    bool isVideoAlpha() const { return videoAlpha; }
    // The image and texture of the frame shown.
    tarvoui::Image* getVideoImage() const { return videoImage; }
    tarvoui::Texture* getVideoTexture() const { return texture; }
    // The texture the next frame is written into.
    tarvoui::Texture* getNextVideoTexture() const { return nextTexture; }
    qoz::Player* getPlayer() const { return player; }
    qoz::Sound* getSound() const { return sound; }
    float getSpeed() const { return speed; }
    // The object's speed, and the clip timer's when there is a clip.
    void setSpeed(float value);

    // The output mode frames are decoded in for a native texture format; TH_UNDEFINED for formats
    // without one.
    static TheoraOutputMode outputModeFor(tarvo::Image::Format nativeFormat);
    // Frames decoded ahead for the installed memory in MB and the video's path.
    static int queueSizeFor(int memoryMb, const ystr& path);

protected:
    bool playbackDone = false;
    bool videoAlpha = false;
    bool loop = true;
    ystr videoName;
    TheoraVideoClip* clip = nullptr;
    VideoTimer* timer = nullptr;
    int blendMode = 0;
    tarvoui::Texture* texture = nullptr;
    tarvoui::Image* videoImage = nullptr;
    tarvoui::Texture* nextTexture = nullptr;
    tarvoui::Image* nextImage = nullptr;
    float speed = 1.0f;
    unsigned int prevFrameNumber = 0;
    bool seeked = false;
    int alphaPauseThreshold = 0;
    ystr audioName;
    float syncOffset = 0.0f;
    qoz::Player* player = nullptr;
    qoz::Sound* sound = nullptr;

private:
    // The clip over the memory-selected data source; the library's errors as yktypes::exception.
    TheoraVideoClip* openClip(const ystr& path, TheoraOutputMode mode, int queueSize);
    // The sound, its player and the timer that follows it; false (nothing made) when there is no sound.
    bool createSoundTimer();
    // The image goes; the shown image becomes the dataset's "null" unless the object is going too.
    void releaseClip(bool showNull);
    // Visible with some alpha, under a parent that is visible with all its ancestors.
    bool isShown() const;
    // Tells the timer whether the object counts as paused, for the decoding threads.
    void publishPause();
};

}  // namespace tarvovideo
