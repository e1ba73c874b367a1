#pragma once
// The script namespaces' side of the Lua interpreter: creating it with every namespace, registering
// script functions and classes, checking their arguments and converting values between C++ and Lua.
// Running Lua text, the literal writer and the hook look-ups are the interpreter's own, in
// vorn/core/LuaInterpreter.h, which this includes.
//
// Lua is built as C++, so a Lua error unwinds C++ frames. No exception of ours ever leaves a function
// registered with Lua: each namespace file registers its functions from one table of
// tarvolua::Function entries, whose registrar runs the argument check and the guard (shared with the
// libraries in tarvolua/boundary.h); a single function (registerFunction, a class's constructor) is
// guarded by the registrar too.

#include <exception>
#include <utility>

#include <lauxlib.h>
#include <lua.h>

#include <tarvoui/property.h>
#include <yktypes/containers.h>
#include <yktypes/exceptions.h>
#include <yktypes/ystr.h>

#include <tarvolua/boundary.h>
#include <vorn/core/LuaInterpreter.h>

namespace tarvoui {
class Animator;
class BaseObject;
class Object;
}

namespace vorn {

class Chapter;
class Scene;
class UI;

// Creates the interpreter: standard libraries, the bootstrap namespaces, the replacement error, every
// script namespace, the configuration's "-e" text and the game's scripts under "data/lib/".
void initLua();

// The argument checks of script functions under the engine's names (tarvolua's letters and texts),
// for the checks a function makes after reading some of its arguments.
inline void luaAssertCallArgs(lua_State* L, int count, const char* functionName, const char* types)
{
    tarvolua::checkCallArgs(L, count, functionName, types);
}
inline void luaAssertCallArgsRange(lua_State* L, int min, int max, const char* functionName, const char* types)
{
    tarvolua::checkCallArgsRange(L, min, max, functionName, types);
}

namespace LuaInterface {

// ---- script-level reports ----

// A recoverable misuse: a Lua error "WARNING: <message>" in debug mode, else a log line.
void warning(lua_State* L, const ystr& message);
void logScripting(const ystr& message);
// Raises a Lua error: the calling script line's position, then `message` taken literally.
using tarvolua::raiseError;
// The registered chapter of that name for a script function; raises a Lua error for a missing dataset
// or one that is not a chapter.
Chapter* getChapter(lua_State* L, const ystr& name);
// The UI root for a script function; raises a Lua error when it does not exist yet.
UI* getUI(lua_State* L);
// ---- sounds ----

// A bare sound name belongs to the active scene's chapter ("<chapter>.<name>"); a dotted name, or any
// name while no scene is active, is used as given.
ystr qualifySoundName(const ystr& name);

// ---- script object references ----
// A reference is a table {__name = full name} with the global __object__metatable as its metatable;
// it holds no pointer: every use finds the object by its name, the way a name given as text is
// found. What a name found is remembered (on the C++ side, allocating nothing in Lua) until an object or
// dataset joins or leaves the registries, an object is deleted or another chapter becomes the active
// scene's.
// Pushes a new reference with LuaInterface::pushObject (vorn/core/LuaInterpreter.h).
// The object or animator of a full name, or of a bare name in the active scene's chapter; raises a
// Lua error when there is none.
tarvoui::BaseObject* findObject(lua_State* L, const ystr& name);
// The object named by the argument at index (a name or a reference); raises a Lua error otherwise.
// It is found after the last allocation of the look-up (reading the name): game code a finalizer runs
// there may destroy any object (vorn/core/LuaHook.h, rule 4); finding and remembering it allocate
// nothing. So a script function converts its other arguments first, looks the object up last and uses
// it before its own next allocation, or finds it again after that.
tarvoui::BaseObject* getObjectArg(lua_State* L, int index);
// The same, of one class: "Class mismatch" for an object of another.
template <class T>
T* getObjectArg(lua_State* L, int index)
{
    T* object = dynamic_cast<T*>(getObjectArg(L, index));
    if (!object)
        raiseError(L, "Class mismatch");
    return object;
}
// The objects named by two arguments, found together: both names are read before either object is
// looked up, so neither is held across the other's look-up. The errors of reading come first, then
// those of finding, each in argument order.
std::pair<tarvoui::BaseObject*, tarvoui::BaseObject*> getObjectArgs(lua_State* L, int first, int second);
// The value function of animators whose "custom_func" names a Lua function: calls that function (a
// global one for the interface chapter, else one of the active scene's table) with the animator's full
// name and the time, and returns the one number it gives. A failure goes to the error screen (the value
// is then 0), except during object.create, where it throws.
float customAnimatorFunction(tarvoui::Animator* animator, float time);

// ---- delayed calls ----

// The script call (code text or function, delay in seconds, further arguments) as a DelayedCall object
// under the active scene's root (inScene) or the interface's root, looked up once the arguments are
// read: a text runs in the active scene's environment when inScene (else globally, and always for an
// object of the "ui" dataset), a function is called with the further arguments. A bad first or second
// argument raises a Lua error, and so does a scene without a root.
int delayedCall(lua_State* L, bool inScene);

// ---- the guard ----

using tarvolua::guard;
using tarvolua::guarded;

// ---- registration ----

// Registers F as registerFunction(F, name) does, its call running F itself without reading which
// function it runs (tarvolua::pushGuarded<F>).
template <int (*F)(lua_State*)>
void registerFunction(const ystr& name)
{
    registerPushed(&tarvolua::pushGuarded<F>, name);
}

// Registers each entry under its dotted name, with its argument check and the guard.
void registerFunctions(const tarvolua::Function* entries, std::size_t count);
template <std::size_t N>
void registerFunctions(const tarvolua::Function (&entries)[N])
{
    registerFunctions(entries, N);
}
// Registers a script value class: the class table `name` with the methods, the registry metatable
// `name` with the metamethods (each entry with its argument check and the guard, as registerFunctions
// does), instances finding the methods when indexSelf, and calling the class table constructing an
// instance through callFunction (as a registered function's body, under the guard), which may be null.
void registerClass(const char* name, const tarvolua::Function* methods, std::size_t methodCount,
                   const tarvolua::Function* metamethods, std::size_t metamethodCount, bool indexSelf,
                   lua_CFunction callFunction);
template <std::size_t M, std::size_t N>
void registerClass(const char* name, const tarvolua::Function (&methods)[M], const tarvolua::Function (&metamethods)[N],
                   bool indexSelf, lua_CFunction callFunction)
{
    registerClass(name, methods, M, metamethods, N, indexSelf, callFunction);
}

// "name(item, [count])", "name(string, [number])" (see tarvolua's argument letters and names).
using tarvolua::formatCallSignature;

// ---- values ----

int pushFloat(lua_State* L, float value);
// Nil for a null pointer.
int pushCString(lua_State* L, const char* text);
// Every text in order; raises a Lua error when the stack cannot grow that far.
int pushStrings(lua_State* L, const yarray<ystr>& texts);
bool toBoolean(lua_State* L, int index);
// The string (or number, converted in place) at index, every byte; Lua's "bad argument" error for
// anything else.
ystr checkString(lua_State* L, int index);
// A string, a number (converted in place) or a boolean as text; anything else raises a Lua error.
// The text lives as long as the value stays on the stack.
const char* toString(lua_State* L, int index);
// The same text with every byte, NUL included, for values that are stored.
ystr toText(lua_State* L, int index);
// The whole text as a name or path (of a file, scene, object or table): one holding a NUL byte, which
// would name something else once cut there, raises a Lua error showing it escaped.
ystr toName(lua_State* L, int index);
// The name itself; one holding a NUL byte raises toName's Lua error.
ystr checkName(lua_State* L, const ystr& name);
// The property's text pushed as its declared type: a number, a boolean or a string.
int pushPropertyValue(lua_State* L, const ystr& value, const tarvoui::PropertyDescription& description);

// Table fields. Each pops what it pushed.
bool tryGetTableString(lua_State* L, const ystr& key, ystr& out);
ystr getTableString(lua_State* L, int index, const ystr& key);
// The same read whole as a name (toName).
ystr getTableName(lua_State* L, int index, const ystr& key);
ystr getTableStringDefault(lua_State* L, const ystr& key, const ystr& defaultValue);
float getTableFloat(lua_State* L, const ystr& key);
float getTableFloatDefault(lua_State* L, const ystr& key, float defaultValue);

// The replacement of Lua's error: raises a text made from its first argument.
int callErrorFunction(lua_State* L);

// The registrars of the script namespaces, called by initLua in this order.
void registerStringFunctions();
void registerObjectFunctions();
void registerImageFunctions();
void registerUiFunctions();
void registerSoundFunctions();
void registerSceneFunctions();
void registerInventoryFunctions();
void registerDialogFunctions();
void registerVornFunctions();
void registerSysFunctions();
void registerCfgFunctions();
void registerUtilFunctions();
void registerFontFunctions();
void registerVarsFunctions();
void registerProfileFunctions();
void registerTextFunctions();
void registerDebugFunctions();
void registerVvec2Class();
void registerVsplineClass();
void registerVideoObjectFunctions();
void registerParticleFunctions();
void registerParticleSystemFunctions();

} // namespace LuaInterface

// The qualified names of the sounds whose play a script scheduled and that have not started yet, one
// entry per scheduled play (main thread only).
yarray<ystr>& pendingSoundPlays();

} // namespace vorn
