/*
 * Applies engine-wide settings and supplies small start-up helpers. Values go from cfgMap() or a
 * caller's text into the texture, audio and localization libraries, so the map must be filled
 * before volumes or window size are read. The formatting and memory-limit helpers depend on their
 * argument alone.
 */
#include <vorn/core/Engine.h>

#include <cmath>

#include <merok/renderer.h>
#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <tarvoparticle/tarvoparticle.h>
#include <tarvoui/dataset.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Config.h>
#include <vorn/core/LuaHook.h>
#include <vorn/core/LuaInterpreter.h>
#include <yktypes/log.h>
#include <yktypes/mutex.h>

namespace vorn {

namespace {

const char* const kLogTag = "vorn";

} // namespace

ystr getEngineVersion()
{
    return "3.5.0";
}

// ---- settings ----

void setTextureExtensions(const ystr& text)
{
    // Each comma-separated part is an extension with an optional scale: "png:2,jpg" gives png a
    // scale of 2 and jpg 1. Both arrays grow together, so an index pairs them.
    yarray<ystr> extensions;
    yarray<float> scales;
    for (const ystr& part : text.split(",")) {
        ystr extension;
        ystr scale;
        if (part.split(":", extension, scale)) {
            extensions.push_back(extension);
            scales.push_back(scale.toFloat());
        } else {
            extensions.push_back(part);
            scales.push_back(1.0f);
        }
    }
    tarvoui::setTextureExtensionScales(extensions, scales);
    for (const auto& [name, dataset] : tarvoui::getDatasets())
        if (dataset->isLoaded())
            dataset->reloadTextures();
}

void setLocalization(const ystr& code)
{
    // Read before the switch, since the hook receives the old code while the new one is already
    // set.
    const ystr previous = tarvoui::getLocalization();
    tarvoui::setLocalization(code);
    LuaInterface::callHook("ui.OnLocalizationChanged", previous);
}

void cleanMemory()
{
    yktypes::Log::write(kLogTag, "cleanMemory() called, destroying unused resources...", 4);
    tarvoui::unloadUnusedResources();
    if (merok::renderer)
        merok::renderer->clearCache();
    if (qoz::manager)
        qoz::manager->clearMemory();
    tarvoparticle::clearCache();
    // Chapters release their own unused resources once they exist.
}

// Needs qoz::manager to exist: it is used without the null test cleanMemory() makes. Volumes are
// percentages, so "80" becomes a gain of 0.8.
void applyCfgVolumes()
{
    const auto percent = [](const char* key) { return cfgMap()[key].toFloat() / 100.0f; };
    qoz::manager->setGlobalGain(percent("master_volume"));
    const std::pair<const char*, const char*> categories[] = {
        {"fx_volume", "fx"},           {"fx_volume", "fx_streamed"}, {"music_volume", "music"},
        {"ambient_volume", "ambient"}, {"voice_volume", "voice"},
    };
    for (const auto& [key, name] : categories) {
        qoz::Category* category = nullptr;
        {
            yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
            category = qoz::manager->_getCategory(name);
        }
        category->setGain(percent(key));
    }
}

// ---- pieces of start-up ----

vtypes::Vector2 getCfgWindowSize(const vtypes::Vector2& display)
{
    // Only the exact text "0" for width asks for a derived size: a 1920x1080 display gives about
    // 1280x720 when fullscreen is "0", and its full size otherwise.
    if (cfgMap()["width"] != "0")
        return vtypes::Vector2(cfgMap()["width"].toFloat(), cfgMap()["height"].toFloat());
    return cfgMap()["fullscreen"] == "0" ? display * 0.6666667f : display;
}

ystr formatOsVersion(float version)
{
    const ystr oneDecimal = ystr::format("%.1f", version);
    // The tolerance absorbs float rounding, so 4.2 stays "4.2". 4.23 is 0.03 away from "4.2", so
    // its last digit is split off and it becomes "4.2.3".
    if (std::fabs(oneDecimal.toFloat() - version) < 0.009f)
        return oneDecimal;
    const ystr twoDecimals = ystr::format("%.2f", version);
    return ystr(twoDecimals.substr(0, twoDecimals.size() - 1)) + "." + ystr(twoDecimals.substr(twoDecimals.size() - 1));
}

int getTextCacheCapacity(int ramMb)
{
    return ramMb < 512 ? 100 : ramMb < 1024 ? 200 : 1000;
}

float getTextureIdleTime(int ramMb)
{
    return ramMb < 512 ? 10.0f : 60.0f;
}

ystr formatTimeAgo(float seconds)
{
    // Units are truncated, not rounded: 119 seconds is still "a minute ago", 299 gives "a few
    // minutes ago" and 300 "5 minutes ago".
    if (seconds < 60)
        return "Just now";
    if (seconds < 3600) {
        const int minutes = int(seconds / 60);
        if (minutes == 1)
            return "a minute ago";
        if (minutes < 5)
            return "a few minutes ago";
        return ystr(minutes) + " minutes ago";
    }
    if (seconds < 86400) {
        const int hours = int(seconds / 3600);
        return hours == 1 ? ystr("an hour ago") : ystr(hours) + " hours ago";
    }
    const int days = int(seconds / 86400);
    return days == 1 ? ystr("a day ago") : ystr(days) + " days ago";
}

} // namespace vorn
