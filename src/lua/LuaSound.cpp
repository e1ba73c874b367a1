// The script namespace sound: plays and stops of the chapters' sounds, queries, volumes, suspension and
// the active scene's background sounds (LoopSound objects).

#include <qoz/audiomanager.h>
#include <qoz/qoz.h>
#include <qoz/sound.h>
#include <tarvo/valuetext.h>
#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/imagebox.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/LuaCallbackEvent.h>
#include <vorn/core/LuaHook.h>
#include <vorn/core/Scene.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/objects/LoopSound.h>
#include <vorn/objects/VornObject.h>
#include <vorn/ui/UI.h>
namespace vorn {
namespace LuaInterface {

// A name that already holds a dot counts as qualified and comes back unchanged, as does a name
// when no scene or chapter is active. With the chapter "intro" active, "rain" becomes
// "intro.rain", while "menu.rain" stays as it is.
ystr qualifySoundName(const ystr& name)
{
    if (name.find('.') != ystr::npos || !activeScene() || !activeScene()->getChapter())
        return name;
    return activeScene()->getChapter()->getName() + "." + name;
}

} // namespace LuaInterface

namespace {
namespace luasound {

using LuaInterface::qualifySoundName;

// Turns a missing manager into an exception, so callers can use the reference without a null test
// of their own.
qoz::AudioManager& audio()
{
    if (!qoz::manager)
        throw yktypes::exception("Audio Manager: not initialized", __FILE__, __LINE__);
    return *qoz::manager;
}

// A number argument: 0 when absent or not a number.
float numberArg(lua_State* L, int index)
{
    return lua_gettop(L) >= index ? float(lua_tonumber(L, index)) : 0.0f;
}

// Argument 1 in its qualified form, the form that pendingSoundPlays() holds and the manager is
// asked for, so both lookups agree on the name.
ystr nameArg(lua_State* L)
{
    return qualifySoundName(LuaInterface::toString(L, 1));
}

// sound.getDuration(name): the sound's length in seconds.
int getDuration(lua_State* L)
{
    const ystr name = qualifySoundName(LuaInterface::checkString(L, 1));
    float seconds = 0.0f;
    {
        // The lock covers the lookup and the read through the sound's buffer, and is gone again
        // before the result is pushed to Lua.
        yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
        seconds = qoz::manager->_getSound(name)->getBuffer()->getDuration();
    }
    lua_pushnumber(L, seconds);
    return 1;
}

// The statement a scheduled play runs: the name as given, as a literal that reads back as exactly its
// bytes and holds no "%" (the callback puts the object's name in for every "%s").
ystr scheduledPlay(const ystr& name, float fadeTime)
{
    // In a Lua literal \037 is the byte 37, the percent sign, so "a%s" is written as a\037s and
    // the callback finds no "%s" to fill in. All three digits are needed: "%5" becomes \0375,
    // which still reads as a percent sign and a 5. The replacement has to follow stringLiteral,
    // which could otherwise escape the backslash.
    const ystr literal = LuaInterface::stringLiteral(name).replace("%", "\\037");
    // The final true is the "now" argument: it sends the second call of play down its immediate
    // branch instead of scheduling once more.
    return "sound.play(" + literal + ", " + LuaInterface::numberLiteral(fadeTime) + ", true)";
}

// Plays on a later frame of the interface tree, never while the loading screen is up.
void schedulePlay(const ystr& name, float fadeTime)
{
    // Tested before the object is created, so there is nothing to free when this throws.
    if (!ui() || !ui()->getDataset() || !ui()->getRootObject())
        throw yktypes::exception("Unable to schedule the play of sound '" + name + "', the UI is not initialized",
                                 __FILE__, __LINE__);
    auto* call = new DelayedCall(tarvo::generateName("DelayedCall"), vtypes::Rectangle(0.0f, 0.0f, 1.0f, 1.0f));
    call->setDelay(0.0001f);
    call->registerEvent("callback", new LuaInterface::LuaCallbackEvent(scheduledPlay(name, fadeTime), nullptr));
    try {
        // Until registration succeeds the object belongs to this function, which is why a failure
        // deletes it here. It is attached to the root only after that.
        ui()->getDataset()->registerObjects(call);
    } catch (...) {
        delete call;
        throw;
    }
    ui()->getRootObject()->attachChild(call);
}

// Works in two passes. A plain call queues a DelayedCall whose script calls sound.play again with
// "now" set, and that second pass starts the sound. If the loading screen is up when it runs, it
// is scheduled again, so the sound waits until a pass finds loading over.
int play(lua_State* L)
{
    const ystr name = LuaInterface::toString(L, 1);
    const float fadeTime = numberArg(L, 2);
    const bool now = lua_gettop(L) >= 3 && lua_toboolean(L, 3);
    const ystr qualified = qualifySoundName(name);
    if (now && !(ui() && ui()->isLoading())) {
        // The same name can be queued more than once, so one entry is taken out per play: with two
        // plays of "rain" waiting, the first to start leaves the other's entry. This comes before
        // the attempt to play, so the entry goes even if that fails.
        const int pending = pendingSoundPlays().indexOf(qualified);
        if (pending >= 0)
            pendingSoundPlays().removeAt(pending);
        // The message is carried out of the handler and the warning given afterwards, so Lua is
        // not called while an exception is being handled. The script gets a warning, not an error.
        ystr failure;
        try {
            audio().play(qualified, fadeTime, 1.0f);
        } catch (const yktypes::exception& e) {
            failure = e.getMessage();
        }
        if (!failure.empty())
            LuaInterface::warning(L, failure);
        return 0;
    }
    schedulePlay(name, fadeTime);
    // Follows schedulePlay so that a throw there leaves no entry behind. With the sound system
    // disabled nothing is noted, and isPlaying does not report the sound as about to play.
    if (qoz::getSystemName() != "Disabled")
        pendingSoundPlays().push_back(qualified);
    return 0;
}

int stop(lua_State* L)
{
    const ystr name = nameArg(L);
    const float fadeTime = numberArg(L, 2);
    // Manager methods with a leading underscore are called in these functions with the manager's
    // mutex held; play, hasSound and the gain calls are made without it.
    yktypes::Mutex::ScopeLock lock(audio().getMutex());
    audio()._stop(name, fadeTime);
    return 0;
}

int isPlaying(lua_State* L)
{
    const ystr name = nameArg(L);
    // A play scheduled in this frame has not reached the manager yet, so the pending list is asked
    // first; a script that calls sound.play("rain") and then sound.isPlaying("rain") gets true.
    bool playing = pendingSoundPlays().contains(name);
    if (!playing) {
        yktypes::Mutex::ScopeLock lock(audio().getMutex());
        playing = audio()._isAnyPlaying(name);
    }
    lua_pushboolean(L, playing);
    return 1;
}

int exists(lua_State* L)
{
    const ystr name = nameArg(L);
    lua_pushboolean(L, pendingSoundPlays().contains(name) || audio().hasSound(name));
    return 1;
}

int setMasterVolume(lua_State* L)
{
    audio().setGlobalGain(numberArg(L, 1));
    return 0;
}

int getMasterVolume(lua_State* L)
{
    lua_pushnumber(L, audio().getGlobalGain());
    return 1;
}

qoz::Category* category(const ystr& name)
{
    yktypes::Mutex::ScopeLock lock(audio().getMutex());
    return audio()._getCategory(name);
}

int setCategoryVolume(lua_State* L)
{
    const ystr name = LuaInterface::toString(L, 1);
    const float volume = numberArg(L, 2);
    // "master" is no category lookup but the manager's global gain, the same value setMasterVolume
    // sets. Category names are used as given, without the chapter prefix that sound names get.
    if (name == "master")
        audio().setGlobalGain(volume);
    else
        category(name)->setGain(volume);
    return 0;
}

int getCategoryVolume(lua_State* L)
{
    const ystr name = LuaInterface::toString(L, 1);
    // Treats "master" as setCategoryVolume does, so a script reads back the gain it set under that
    // name.
    lua_pushnumber(L, name == "master" ? audio().getGlobalGain() : category(name)->getGain());
    return 1;
}

int isEnabled(lua_State* L)
{
    lua_pushboolean(L, qoz::getSystemName() != "Disabled");
    return 1;
}

// Suspension follows the window's focus: without it nothing changes.
bool windowFocused()
{
    // Having no window counts as having no focus.
    return tarvo::window && tarvo::window->isFocused();
}

// The result says whether the request was passed on, not whether sound was already suspended. The
// focus is read once, so the answer matches what was done.
int suspend(lua_State* L)
{
    const bool focused = windowFocused();
    if (focused)
        audio().suspendAudio();
    lua_pushboolean(L, focused);
    return 1;
}

// A resume without the focus is dropped and not remembered here; a script that gets false has to
// call again.
int resume(lua_State* L)
{
    const bool focused = windowFocused();
    if (focused)
        audio().resumeAudio();
    lua_pushboolean(L, focused);
    return 1;
}

int isSuspended(lua_State* L)
{
    lua_pushboolean(L, audio().isSuspended());
    return 1;
}

int addBackgroundSound(lua_State* L)
{
    const ystr name = nameArg(L);
    Chapter* chapter = activeScene() ? activeScene()->getChapter() : nullptr;
    // raiseError does not return, so chapter is not null from here on.
    if (!chapter)
        LuaInterface::raiseError(L, "Unable to add background sound, no chapter loaded!");
    auto* sound = new LoopSound(tarvo::generateName("LoopSound"), vtypes::Rectangle(0.0f, 0.0f, 0.0f, 0.0f));
    try {
        chapter->registerObjects(sound);
    } catch (...) {
        // Not registered yet, so a plain delete is enough.
        delete sound;
        throw;
    }
    try {
        sound->setProperty("sound", name);
        attachToActiveScene(sound);
    } catch (...) {
        // Once registered, the object has to leave through the chapter; a plain delete would leave
        // the chapter with a dangling entry.
        chapter->destroyObjects(sound);
        throw;
    }
    return LuaInterface::pushObject(L, sound);
}

// The LoopSound objects of the active scene's tree; none without an active scene.
yarray<LoopSound*> sceneLoopSounds()
{
    yarray<LoopSound*> sounds;
    if (activeScene())
        tarvoui::collectObjectsOfType(activeScene()->getRootObject(), sounds);
    return sounds;
}

// Both sides are compared in qualified form, so with the chapter "intro" active "rain" and
// "intro.rain" remove the same objects. The matches are gathered before the first one is
// destroyed, so the tree is not changed while it is being searched.
int removeBackgroundSound(lua_State* L)
{
    const ystr name = nameArg(L);
    yarray<LoopSound*> matching;
    for (LoopSound* sound : sceneLoopSounds())
        if (sound->getQualifiedSoundName() == name)
            matching.push_back(sound);
    // One under another goes with it.
    for (LoopSound* sound : matching) {
        bool underAnother = false;
        for (LoopSound* other : matching)
            underAnother = underAnother || (other != sound && sound->isDescendantOf(other));
        if (!underAnother)
            activeScene()->getChapter()->destroyObjects(sound);
    }
    // Counts the matching objects, including one that goes along with its parent: two nested
    // matches give 2.
    lua_pushnumber(L, int(matching.size()));
    return 1;
}

// Gives the names as the objects hold them, not the qualified form removeBackgroundSound compares.
// A sound that two objects play is listed twice.
int getBackgroundSounds(lua_State* L)
{
    yarray<ystr> names;
    for (LoopSound* sound : sceneLoopSounds())
        names.push_back(sound->getSoundName());
    return LuaInterface::pushStrings(L, names);
}

using tarvolua::anyArguments;
using tarvolua::argumentRange;
using tarvolua::arguments;
using tarvolua::noArguments;

// The namespace's script functions: name, function, the argument check run before it, what it does.
const tarvolua::Function scriptFunctions[] = {
    {"sound.getDuration", getDuration, anyArguments("sound"), "a sound's length in seconds"},
    {"sound.play", play, argumentRange(1, 3, "snb", "sound, fade-in s, now"),
     "plays a sound, from the next frame (now: at once, unless loading)"},
    {"sound.stop", stop, argumentRange(1, 2, "sn", "sound, fade-out s"), "stops a sound"},
    {"sound.isPlaying", isPlaying, arguments(1, "s", "sound"), "whether a sound plays or is about to"},
    {"sound.exists", exists, arguments(1, "s", "sound"), "whether a sound of that name exists"},
    {"sound.setMasterVolume", setMasterVolume, arguments(1, "n", "volume 0-1"), "sets the master volume"},
    {"sound.getMasterVolume", getMasterVolume, noArguments(), "the master volume, 0-1"},
    {"sound.setCategoryVolume", setCategoryVolume, arguments(2, "sn", "category, volume 0-1"),
     "sets a category's volume (\"master\": the master volume)"},
    {"sound.getCategoryVolume", getCategoryVolume, arguments(1, "s", "category"), "a category's volume, 0-1"},
    {"sound.isEnabled", isEnabled, noArguments(), "whether sound is on"},
    {"sound.suspend", suspend, noArguments(), "suspends all sound"},
    {"sound.resume", resume, noArguments(), "resumes all sound"},
    {"sound.isSuspended", isSuspended, noArguments(), "whether sound is suspended"},
    {"sound.addBackgroundSound", addBackgroundSound, arguments(1, "s", "sound"),
     "adds a looping background sound to the scene"},
    {"sound.removeBackgroundSound", removeBackgroundSound, arguments(1, "s", "sound"),
     "removes a background sound from the scene; how many went"},
    {"sound.getBackgroundSounds", getBackgroundSounds, noArguments(), "the scene's background sounds, one result each"},
};

} // namespace luasound
} // namespace

// Hands over the whole table, so a new script function needs only its entry there.
void LuaInterface::registerSoundFunctions()
{
    registerFunctions(luasound::scriptFunctions);
}

} // namespace vorn
