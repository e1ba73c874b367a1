/*
 * Plays a video clip as the picture of a UI object. The clip is made on demand, at the latest by
 * the first draw, together with two textures, an image over each and the timer that paces it. Each
 * update publishes the pause state to the timer, matches the sound's pitch to the speed and
 * advances the clip; each draw takes the due frame, writes it into the hidden texture and swaps
 * the pair. Teardown keeps a fixed order: images before their textures, and the clip before the
 * timer that its workers read.
 */
#include "tarvovideo/videoobject.h"

#include "tarvovideo/resourcedatasource.h"
#include "tarvovideo/tarvovideo.h"
#include "tarvovideo/videotimer.h"

#include <qoz/audiomanager.h>
#include <qoz/player.h>
#include <qoz/qoz.h>
#include <qoz/sound.h>
#include <tarvo/rendersystem.h>
#include <tarvo/systeminfo.h>
#include <tarvo/texture.h>
#include <tarvo/timer.h>
#include <tarvo/window.h>
#include <tarvoui/dataset.h>
#include <tarvoui/event.h>
#include <tarvoui/image.h>
#include <tarvoui/texture.h>
#include <videoplayer/TheoraDataSource.h>
#include <videoplayer/TheoraException.h>
#include <videoplayer/TheoraFrameQueue.h>
#include <videoplayer/TheoraVideoClip.h>
#include <videoplayer/TheoraVideoFrame.h>
#include <videoplayer/TheoraVideoManager.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>

#include <algorithm>
#include <memory>
#include <utility>

using tarvoui::PropertyDescription;
using yktypes::Log;
namespace text = tarvoui::propertytext;

namespace tarvovideo {

namespace {

// Errors of the object carry its class name as their source.
const char* const kSource = "VideoObject";
// Files below this size are read into memory once; larger ones stream from the resource.
constexpr int kPreloadLimit = 64 * 1024 * 1024;
// On a fixed clock a frame waits for the pictures due at the clip's time; this only bounds a decoder
// that never delivers.
constexpr float kDueFrameWait = 10.0f;

// The position of a name is the value kept in blendMode and cast to tarvo::BlendMode, so the order
// must follow that enum. The upper bound of 4 in getProperty goes with these five entries.
const char* const blendModeNames[] = {"default", "alpha", "add", "subtract", "overwrite"};

// Doubles from 1 until the value is reached: 640 gives 1024, 512 stays 512, and 0 or less gives 1.
// The second condition stops at 2 to the power of 30, as one more doubling would overflow an int.
int nextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

}  // namespace

VideoObject::VideoObject(const ystr& name, vtypes::Rectangle rect) : ImageBox(name, rect)
{
    // The first object makes the manager that later ones share. This comes before joining the
    // list, so that a throw here leaves no pointer to an unfinished object in videoObjects.
    if (!videoManager) {
        try {
            videoManager = new TheoraVideoManager(workerThreadCount);
        } catch (const _TheoraGenericException& e) {
            throw yktypes::exception(e.getErrorText(), kSource, 71);
        }
        // Where the library can decode through AVFoundation, names without an extension are tried
        // as .mp4 first; getFullPath falls back to .ogv when there is no such file.
        for (const std::string& decoder : videoManager->getSupportedDecoders())
            if (decoder == "AVFoundation")
                defaultExtension = ".mp4";
    }
    yktypes::Mutex::ScopeLock lock(videoObjectsMutex);
    videoObjects.push_back(this);
}

VideoObject::~VideoObject()
{
    {
        // The object leaves the list first, and the lock is given up again before the clip is
        // taken down.
        yktypes::Mutex::ScopeLock lock(videoObjectsMutex);
        videoObjects.removeAll(this);
    }
    releaseClip(false);
}

ystr VideoObject::getClassName() const
{
    return "VideoObject";
}

// ---- properties ----

const tarvoui::PropertyDescriptions& VideoObject::propertyDescriptions()
{
    // The names must match the strings compared in getProperty and setProperty. The duration and
    // the two sizes are answered only by getProperty; setProperty passes them on to the image box.
    static const tarvoui::PropertyDescriptions list = tarvoui::chainPropertyDescriptions(
        ImageBox::propertyDescriptions(), {{"video", PropertyDescription::String},
                                           {"video_alpha", PropertyDescription::Bool},
                                           {"alpha_pause_treshold", PropertyDescription::Int},
                                           {"loop", PropertyDescription::Bool},
                                           {"speed", PropertyDescription::Float},
                                           {"time", PropertyDescription::Float},
                                           {"duration", PropertyDescription::Float},
                                           {"videoWidth", PropertyDescription::Int},
                                           {"videoHeight", PropertyDescription::Int},
                                           {"audio", PropertyDescription::String},
                                           {"sync_offset", PropertyDescription::Float},
                                           {"blend_mode", PropertyDescription::String},
                                           {"state", PropertyDescription::String}});
    return list;
}

tarvoui::PropertyDescriptions VideoObject::getPropertyDescriptions() const
{
    return propertyDescriptions();
}

ystr VideoObject::getProperty(const ystr& name) const
{
    if (name == "video")
        return videoName;
    if (name == "video_alpha")
        return text::fromBool(videoAlpha);
    if (name == "alpha_pause_treshold")
        return ystr(alphaPauseThreshold);
    if (name == "loop")
        return text::fromBool(loop);
    if (name == "speed")
        return ystr(speed);
    // Unlike the length and the sizes below, asking for the time does not load the clip: without
    // one it reads 0.
    if (name == "time")
        return ystr(clip ? clip->getTimer()->getTime() : 0.0f);
    if (name == "duration" || name == "videoWidth" || name == "videoHeight") {
        // Asking for the size or length of a video not shown yet loads it.
        if (!clip && !videoName.empty())
            const_cast<VideoObject*>(this)->createClip(true);
        // A failed load throws out of createClip, so a missing clip here means that no video name
        // is set.
        if (!clip)
            return "0";
        if (name == "duration")
            return ystr(clip->getDuration());
        return ystr(name == "videoWidth" ? clip->getWidth() : clip->getHeight());
    }
    if (name == "audio")
        return audioName;
    if (name == "sync_offset")
        return ystr(syncOffset);
    if (name == "blend_mode") {
        if (!videoImage) {
            Log::error(logTag, "Unable to get blend_mode to VideoObject, image is NULL");
            return "";
        }
        return blendMode >= 0 && blendMode <= 4 ? ystr(blendModeNames[blendMode]) : ystr("unknown");
    }
    if (name == "state") {
        if (!clip)
            return "unknown";
        // Tested before the pause, so a finished clip reads as stopped even while its timer is
        // paused.
        if (clip->isDone())
            return "stopped";
        return clip->getTimer()->isPaused() ? "paused" : "playing";
    }
    return ImageBox::getProperty(name);
}

bool VideoObject::setProperty(const ystr& name, const ystr& value)
{
    if (name == "video") {
        const ystr previous = videoName;
        // The name is set before the check because getFullPath builds the path from videoName;
        // when the file is missing the old name is put back before the throw. A clip already open
        // keeps running, and the new name counts from the next createClip.
        videoName = value;
        const ystr path = getFullPath();
        if (!yktypes::Resource::exists(path)) {
            videoName = previous;
            throw yktypes::exception("Unable to find video file: " + path, kSource, 528);
        }
        return true;
    }
    if (name == "video_alpha") {
        videoAlpha = text::toBool(value);
        return true;
    }
    if (name == "alpha_pause_treshold") {
        // The range is that of an alpha value, plus -1 for a video that never pauses by
        // visibility: -5 becomes -1 and 300 becomes 255.
        alphaPauseThreshold = std::clamp(text::toInt(value), -1, 255);
        return true;
    }
    if (name == "loop") {
        loop = text::toBool(value);
        if (clip) {
            clip->setAutoRestart(loop);
            if (loop)
                clip->endOfFile = false;
        }
        return true;
    }
    if (name == "speed") {
        setSpeed(text::toFloat(value));
        return true;
    }
    if (name == "time") {
        if (!clip && !videoName.empty())
            update(0.0f);
        if (!clip) {
            Log::warn(logTag, "VideoObject ignoring 'time' param, mClip is NULL");
            return true;
        }
        // Marks the jump as deliberate. After a seek backwards updateFrame sees a smaller frame
        // number, which it would otherwise take for the wrap of a looping clip and answer with
        // PlaybackDone.
        seeked = true;
        clip->seek(text::toFloat(value));
        return true;
    }
    if (name == "audio") {
        audioName = value;
        return true;
    }
    if (name == "sync_offset") {
        syncOffset = text::toFloat(value);
        return true;
    }
    if (name == "blend_mode") {
        const auto* found = std::find_if(std::begin(blendModeNames), std::end(blendModeNames),
                                         [&value](const char* mode) { return value == mode; });
        // An unknown mode is logged and the old one kept; the property still counts as handled.
        if (found == std::end(blendModeNames)) {
            Log::errorf(logTag, "Unknown VideoObject blend mode: %s", value.c_str());
            return true;
        }
        blendMode = int(found - std::begin(blendModeNames));
        // Both images get the mode because they take turns on screen: set on the shown one alone,
        // it would come and go with every other frame.
        for (tarvoui::Image* each : {videoImage, nextImage})
            if (each)
                each->setBlendMode(tarvo::BlendMode(blendMode));
        return true;
    }
    if (name == "state") {
        // Without a clip there is no timer, and both values are accepted without effect. The
        // answers "stopped" and "unknown" of getProperty cannot be set and end in the exception.
        if (value == "playing") {
            if (timer)
                timer->play();
        } else if (value == "paused") {
            if (timer)
                timer->pause();
        } else {
            throw yktypes::exception("VideoObject: unable to set state property to '" + value + "'.", kSource, 601);
        }
        return true;
    }
    return ImageBox::setProperty(name, value);
}

// ---- state ----

void VideoObject::setSpeed(float value)
{
    // Kept in the object as well, because createClip passes it to each new timer and update
    // matches the sound's pitch to it.
    speed = value;
    if (clip)
        clip->getTimer()->setSpeed(speed);
}

bool VideoObject::isPaused()
{
    if (!clip)
        return true;
    if (alphaPauseThreshold < 0)
        return false;
    if (alphaPauseThreshold > 0) {
        // The object's own visibility; a hidden parent shows in the derived alpha only as far as the
        // framework folds it in.
        const int alpha = visible ? int(getDerivedAlpha(nullptr)) : 0;
        // With a threshold of 50 an alpha of 49 pauses and 50 plays. A hidden object counts as 0,
        // which is below any threshold that gets here.
        return alpha < alphaPauseThreshold;
    }
    return !isShown();
}

bool VideoObject::isShown() const
{
    return visible && color.a > 0 && (!parent || parent->isDerivedVisible());
}

bool VideoObject::isPlaying()
{
    return clip && !isPaused() && !clip->isDone();
}

bool VideoObject::isClipDone()
{
    return !clip || clip->isDone();
}

void VideoObject::publishPause()
{
    if (timer)
        timer->setObjectPaused(isPaused());
}

void VideoObject::notifyEvent(const ystr& type, tarvoui::EventInfo* args)
{
    ImageBox::notifyEvent(type, args);
    // The dataset's placeholder is looked up on attaching, but not while the video's own image is
    // showing, which it would replace.
    if (type == tarvoui::Event::AttachedToObject && image != videoImage)
        setImage(dataset ? dataset->getImage("null") : nullptr);
}

// ---- the clip ----

ystr VideoObject::getFullPath() const
{
    const ystr folder = dataset ? dataset->getFolder() : ystr(".");
    const ystr path = folder + "/video/" + videoName;
    // A name with a known extension is used as it stands. Otherwise "intro" becomes "intro.mp4" if
    // that is the default extension and the file exists, else "intro.ogv". That last path is not
    // checked here; setting the "video" property does so.
    if (path.endsWith(".ogg") || path.endsWith(".ogv") || path.endsWith(".mp4"))
        return path;
    if (yktypes::Resource::exists(path + defaultExtension))
        return path + defaultExtension;
    return path + ".ogv";
}

TheoraOutputMode VideoObject::outputModeFor(tarvo::Image::Format nativeFormat)
{
    switch (nativeFormat) {
    case tarvo::Image::RGBA: return TheoraOutputMode::Rgba;
    case tarvo::Image::ARGB: return TheoraOutputMode::Argb;
    case tarvo::Image::BGRA: return TheoraOutputMode::Bgra;
    case tarvo::Image::ABGR: return TheoraOutputMode::Abgr;
    case tarvo::Image::RGBX: return TheoraOutputMode::Rgbx;
    case tarvo::Image::XRGB: return TheoraOutputMode::Xrgb;
    case tarvo::Image::BGRX: return TheoraOutputMode::Bgrx;
    case tarvo::Image::XBGR: return TheoraOutputMode::Xbgr;
    case tarvo::Image::RGB: return TheoraOutputMode::Rgb;
    case tarvo::Image::BGR: return TheoraOutputMode::Bgr;
    case tarvo::Image::Greyscale: return TheoraOutputMode::Grey;
    default: return TheoraOutputMode::TH_UNDEFINED;
    }
}

int VideoObject::queueSizeFor(int memoryMb, const ystr& path)
{
    if (memoryMb < 384)
        return 4;
    if (memoryMb < 512)
        return 6;
    // With 768 MB the queue holds 8 frames, or 16 when "lowres" appears anywhere in the path,
    // folders included. In the other memory ranges the path makes no difference.
    if (memoryMb < 1024)
        return path.find("lowres") != ystr::npos ? 16 : 8;
    return 16;
}

TheoraVideoClip* VideoObject::openClip(const ystr& path, TheoraOutputMode mode, int queueSize)
{
    // The library opens an mp4 itself by its path, so the choice between preloading and streaming
    // below does not apply to it.
    if (path.endsWith("mp4")) {
        const bool openKode = tarvo::window && tarvo::window->getName() == "OpenKODE";
        try {
            return videoManager->createVideoClip(openKode ? "res/" + path : path, mode, queueSize, false);
        } catch (const _TheoraGenericException& e) {
            throw yktypes::exception(e.getErrorText(), kSource, 305);
        }
    }
    TheoraDataSource* source = nullptr;
    // Up to 256 MB of memory the file streams whatever its size. Above that the size decides: a
    // file of 40 MB is preloaded, one of exactly 64 MB still streams.
    if (tarvo::getSystemInfo().ram <= 256) {
        source = new TarvoVideoDataSource(path);
    } else {
        yktypes::Resource file(path);
        const int size = file.getDataSize();
        if (size < kPreloadLimit) {
            Log::write(logTag, "Preloading video file to memory: " + path, Log::INFO);
            // At least one byte is allocated, so that an empty file has a buffer too. The source
            // is given the number of bytes read rather than the size asked for, which keeps the
            // unfilled rest out of use after a short read. With release the unique_ptr gives up
            // the buffer to the source.
            std::unique_ptr<unsigned char[]> data(new unsigned char[size_t(std::max(size, 1))]);
            const int read = size > 0 ? file.readData(data.get(), 1, size) : 0;
            source = new TheoraMemoryFileDataSource(data.release(), read, path);
        } else {
            source = new TarvoVideoDataSource(path);
        }
    }
    TheoraVideoClip* made = nullptr;
    try {
        made = videoManager->createVideoClip(source, mode, queueSize, false);
    } catch (const _TheoraGenericException& e) {
        throw yktypes::exception(e.getErrorText(), kSource, 342);
    }
    Log::write(logTag, "Created video clip.", Log::INFO);
    return made;
}

void VideoObject::createClip(bool waitForCache)
{
    ystr path = getFullPath();
    // The native format fixes both the textures and, through outputModeFor, the decoding mode, so
    // that updateFrame can hand over a frame's buffer in the texture's own format.
    const tarvo::Image::Format format =
        tarvo::renderSystem->getNativeTextureFormat(videoAlpha ? tarvo::Image::RGBA : tarvo::Image::RGB);
    // The old clip and all that belongs to it go before the new one is opened. The members start
    // out null, so each failure below can call destroyClip whatever has been made by then.
    destroyClip();
    // An mp4 is opened by the library and not through yktypes::Resource, so the resource base path
    // has to be put in front here.
    if (path.endsWith(".mp4") && !yktypes::Resource::getBasePath().empty())
        path = yktypes::Dir::joinPath(yktypes::Resource::getBasePath(), path);
    const TheoraOutputMode mode = outputModeFor(format);
    const int queueSize = queueSizeFor(tarvo::getSystemInfo().ram, path);

    // A picture larger than the render system's largest texture cannot be shown: the clip refuses it.
    const tarvo::RenderSystem::Caps caps = tarvo::renderSystem->getCaps();
    videoManager->setFrameSideLimit(std::max(caps.maxTextureSize, 0));
    clip = openClip(path, mode, queueSize);
    // A width of 0 counts as a failed load too. The clip is destroyed before the throw, so the
    // object is left without one and a later draw tries again.
    if (!clip || clip->getWidth() == 0) {
        destroyClip();
        throw yktypes::exception("Failed to load video file: " + path, kSource, 344);
    }
    clip->setAutoRestart(loop);
    if (loop)
        clip->endOfFile = false;

    const int width = clip->getWidth();
    const int height = clip->getHeight();
    int textureWidth = width;
    int textureHeight = height;
    // Only for a render system without even limited support for other sizes: a video of 640 by 360
    // then gets textures of 1024 by 512, with the frames written from the corner at 0, 0.
    if (!caps.npot && !caps.npotLimited) {
        textureWidth = nextPowerOfTwo(textureWidth);
        textureHeight = nextPowerOfTwo(textureHeight);
    }
    // The region is in the clip's pixels, so the unused margin of an enlarged texture stays out of
    // sight. Without alpha it is narrowed further to the clip's sub-frame.
    const vtypes::Rectangle source =
        clip->usesAlpha() ? vtypes::Rectangle(0, 0, float(width), float(height))
                          : vtypes::Rectangle(float(clip->getSubFrameOffsetX()), float(clip->getSubFrameOffsetY()),
                                              float(clip->getSubFrameWidth()), float(clip->getSubFrameHeight()));
    // Two textures in turn: a frame is written into the one not shown, so that the upload never waits
    // for the drawing of the frame before it.
    for (tarvoui::Texture** made : {&texture, &nextTexture}) {
        tarvo::Texture* renderTexture = tarvo::renderSystem->newTexture(false);
        if (!renderTexture->createFilled(textureWidth, textureHeight, tarvo::Color(0, 0, 0, 0), format,
                                         tarvo::Texture::Volatile)) {
            // This texture has no owner yet, so it is deleted here. When it is the second of the
            // two, destroyClip takes care of the first, which its member already holds.
            delete renderTexture;
            destroyClip();
            throw yktypes::exception("Failed to create the video texture for: " + path, kSource, __LINE__);
        }
        renderTexture->setAddressMode(tarvo::Texture::Clamp);
        *made = new tarvoui::Texture(renderTexture->getFilename(), renderTexture, false);
    }
    // Each image is tied to its own texture, and both show the same region. updateFrame swaps
    // textures and images together, so the pairs must stay matched.
    videoImage = new tarvoui::Image(texture, "video_img", source);
    videoImage->setBlendMode(tarvo::BlendMode(blendMode));
    nextImage = new tarvoui::Image(nextTexture, "video_img", source);
    nextImage->setBlendMode(tarvo::BlendMode(blendMode));

    if (waitForCache)
        clip->waitForCache(0.25f, 0.5f);

    // On true the function has set the timer itself. Either way the timer belongs to this object
    // and is deleted in releaseClip.
    if (!createSoundTimer())
        timer = new VideoTimer(this);
    clip->setTimer(timer);
    timer->setSpeed(speed);
    // An update without a time step publishes the pause state and sets the sound's pitch at once.
    // The clip is set by now, so if this leads to updateFrame no second clip is made.
    update(0.0f);
}

bool VideoObject::createSoundTimer()
{
    if (audioName.empty() || !qoz::manager)
        return false;
    qoz::AudioManager* audio = qoz::manager;
    ystr category = "video";
    // The folder right before the file name picks the category if the audio manager knows it:
    // "music/theme.ogg" plays in "music" when that exists, otherwise in "video".
    if (audioName.find('/') != ystr::npos) {
        const yarray<ystr> parts = yktypes::Dir::splitPath(audioName);
        if (parts.size() >= 2 && audio->hasCategory(parts[parts.size() - 2]))
            category = parts[parts.size() - 2];
    }
    if (category == "video" && !audio->hasCategory(category))
        audio->createCategory(category, qoz::Streamed, tarvo::getSystemInfo().ram >= 512 ? qoz::Ram : qoz::Disk);
    const ystr file = (dataset ? dataset->getFolder() : ystr(".")) + "/video/" + audioName;
    // Another video may play the same file (a scene switch preloads a clip the old scene still shows):
    // each registers its own sound, under a free name.
    const ystr base = yktypes::FileBase::withoutExtension(yktypes::Dir::baseName(file));
    ystr prefix;
    // The plain name is tried first; if "intro" is taken, "video1.intro" and "video2.intro"
    // follow. The bound on copy ends the search in any case.
    for (int copy = 1; audio->hasSound(prefix + base) && copy < 1000; ++copy)
        prefix = "video" + ystr(copy) + ".";
    try {
        sound = audio->createSound(file, category, prefix);
    } catch (const yktypes::exception& e) {
        // A sound that cannot be made does not fail the video: the exception ends here, and the
        // null sound makes createClip fall back to a plain VideoTimer.
        Log::warn(logTag, e.getMessage());
        sound = nullptr;
    }
    if (!sound) {
        Log::warn(logTag, "Unable to create the video's sound " + file + ", the video runs on its own clock");
        return false;
    }
    player = audio->createPlayer(sound->getName());
    timer = new AudioVideoTimer(this, player, syncOffset);
    return true;
}

void VideoObject::destroyClip()
{
    releaseClip(true);
}

void VideoObject::releaseClip(bool showNull)
{
    // The images go before the textures they refer to.
    delete nextImage;
    nextImage = nullptr;
    if (videoImage) {
        delete videoImage;
        videoImage = nullptr;
        // The image box may still point to the image just deleted, so its pointer is replaced in
        // both cases. When there was no video image, the current image is left alone.
        if (showNull)
            setImage(dataset ? dataset->getImage("null") : nullptr);
        else
            image = nullptr;
    }
    delete texture;
    texture = nullptr;
    delete nextTexture;
    nextTexture = nullptr;
    // The workers read the clip's timer: the clip goes first.
    if (clip && videoManager)
        videoManager->destroyVideoClip(clip);
    clip = nullptr;
    // The player goes before the sound it plays, and the sound is destroyed under the manager's
    // lock. If the audio manager is already gone, the two pointers are merely dropped.
    if (qoz::manager) {
        if (player)
            qoz::manager->destroyPlayer(player);
        if (sound) {
            yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
            qoz::manager->_destroySound(sound);
        }
    }
    player = nullptr;
    sound = nullptr;
    delete timer;
    timer = nullptr;
}

// ---- per frame ----

void VideoObject::update(float timeDelta)
{
    ImageBox::update(timeDelta);
    if (!clip)
        return;
    // Comes before the clip is advanced below, so that its step already goes by the object's
    // present visibility.
    publishPause();
    // Keeps the sound in step with the picture: at speed 2 the pitch is 2 as well. It is set only
    // when it differs from the speed.
    if (player && qoz::manager) {
        float pitch = 1.0f;
        {
            yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
            pitch = player->getPitch();
        }
        if (pitch != speed)
            player->setPitch(speed);
    }
    if (!loop) {
        // A clip that does not loop reports its end here, once, when done turns from false to
        // true; playbackDone keeps the last answer, so a replay can report again. While the sound
        // still plays the end is held back. Looping clips report each pass in updateFrame.
        bool done = clip->isDone();
        if (done && player && qoz::manager && player->isPlaying())
            done = false;
        if (done && !playbackDone)
            triggerEvent("PlaybackDone", static_cast<void*>(nullptr));
        playbackDone = done;
    }
    clip->update(timeDelta);
    // Nothing draws a hidden object: a video that never pauses takes its frames here.
    if (alphaPauseThreshold < 0 && !isShown() && !isPaused())
        updateFrame();
}

void VideoObject::drawContent()
{
    updateFrame();
    ImageBox::drawContent();
}

void VideoObject::updateFrame()
{
    // Setting the "video" property only stores the name, so the first draw usually makes the clip.
    // It waits briefly for decoded frames, to have a picture to show right away.
    if (!clip && !videoName.empty())
        createClip(true);
    if (!clip)
        return;
    // On a fixed clock the clip shows what its time asks for, however far the decoding workers got:
    // a run that counts its frames sees the same pictures on a fast machine and a busy one.
    if (tarvo::hasFixedClock())
        clip->waitForDueFrames(kDueFrameWait);
    TheoraVideoFrame* frame = clip->getNextFrame();
    // Turns false when the frame below is taken before it is due: it then stays in the queue and
    // is shown again at its own time.
    bool pop = true;
    tarvo::Texture* shownTexture = texture ? texture->getTexture() : nullptr;
    tarvo::Texture* renderTexture = nextTexture ? nextTexture->getTexture() : nullptr;
    if (!shownTexture || !shownTexture->isLoaded()) {
        if (!frame) {
            // A texture that lost its pixels shows the front frame again, even before it is due.
            if (clip->seekFrame != -1 || clip->getReadyFrameCount() == 0)
                clip->waitForCache(0.5f, 1.0f);
            frame = clip->getFrameQueue() ? clip->getFrameQueue()->getFirstAvailableFrame() : nullptr;
            pop = false;
        }
    }
    // With no frame due the picture on screen simply stays, and nothing is taken from the queue.
    if (!frame || !renderTexture || !frame->getBuffer())
        return;
    // The frame goes into the texture not shown, which then takes the shown one's place: the one
    // shown until now may still be read by the drawing of the last frame.
    if (!renderTexture->isLoaded())
        nextTexture->load();
    const int width = clip->getWidth();
    const int height = clip->getHeight();
    const tarvo::Image::Format format = renderTexture->getFormat();
    // Texture and image change places together, and only after a successful write. If the write
    // fails the old picture stays, while a due frame is still popped below.
    if (renderTexture->write(0, 0, width, height, 0, 0, frame->getBuffer(), width, height, format)) {
        std::swap(texture, nextTexture);
        std::swap(videoImage, nextImage);
    }
    // True after each swap, since videoImage is then the other image, and for the first frame,
    // when the placeholder is still set.
    if (image != videoImage)
        setImage(videoImage);
    // The frame goes back to the workers once popped: its number is read before.
    const unsigned int frameNumber = frame->frameNumber;
    if (pop)
        clip->popFrame();
    // A frame number below the last one means that the clip has wrapped: frame 0 after frame 299
    // fires PlaybackDone. The first frame after a seek through the "time" property only clears the
    // flag, whichever way the seek went.
    if (loop) {
        if (seeked)
            seeked = false;
        else if (frameNumber < prevFrameNumber)
            triggerEvent("PlaybackDone", static_cast<void*>(nullptr));
    }
    prevFrameNumber = frameNumber;
}

void VideoObject::stop()
{
    if (!clip)
        return;
    // This is the timer's own pause, not the one derived from visibility, so the clip stays at the
    // start until its timer is told to play again, for example by setting "state" to "playing".
    clip->getTimer()->pause();
    clip->resetFrameQueue();
    clip->seek(0.0f);
}

}  // namespace tarvovideo
