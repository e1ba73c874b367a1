#include <vorn/core/DialogManager.h>

#include <vorn/core/Config.h>

#include <memory>

#include <lauxlib.h>

#include <vorn/core/ErrorLine.h>
#include <vorn/core/LuaError.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Profile.h>
#include <vorn/core/ScriptHost.h>
#include <vorn/core/Session.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>

namespace vorn {

namespace DialogManager {

namespace {

const char* const kEnvironment = "_dlg";
// The timer value that lets the next step run at the next update.
constexpr float kRunNow = -0.01f;
// A skip through every step ends here: a main that always starts another sequence would never let
// it end.
constexpr int kMaxSkippedSteps = 10000;

// A script failure inside the conversation: the interface closes its dialog view, then the error
// screen shows the message.
void reportFailure(const ystr& message)
{
    if (scriptHost()) {
        scriptHost()->endDialog();
        scriptHost()->showError(message);
    } else {
        yktypes::Log::write("scripting", "Scripting Error: " + message, 4);
    }
}

void runInDialog(const ystr& code, const ystr& chunkName = "")
{
    LuaInterface::execute(luaState(), code, kEnvironment, chunkName);
}

// The conversation is still the one of that number, and runs: game code (a hook, the conversation's own
// script, a finalizer at any allocation) may have stopped it or started another meanwhile, and what
// belonged to it then goes with it.
bool stillRunning(int conversation)
{
    return state().active && state().conversation == conversation;
}

// A failure of the game's code run by the manager's own Lua work (a finalizer's error): on the error
// screen, the conversation's view left as it is.
void showFailure(const _LuaError& error)
{
    if (scriptHost())
        scriptHost()->showError(error.getMessage());
    else
        yktypes::Log::write("scripting", "Scripting Error: " + error.getMessage(), 4);
}

// _dlg = a fresh table with an empty _sequence that falls back to the globals, for the conversation of
// that number. Made in C, with the global written after the last allocation: set only while no other
// start came meanwhile (game code run at an allocation), whose table stays.
void makeDialogTable(int conversation)
{
    ystr failure;
    if (!LuaInterface::runProtected(
            luaState(), 0, 0,
            [conversation](lua_State* L) {
                lua_pushstring(L, kEnvironment);
                lua_createtable(L, 0, 1);
                lua_pushliteral(L, "_sequence");
                lua_newtable(L);
                lua_rawset(L, -3);
                lua_createtable(L, 0, 1);
                lua_pushliteral(L, "__index");
                lua_pushvalue(L, LUA_GLOBALSINDEX);
                lua_rawset(L, -3);
                lua_setmetatable(L, -2);
                if (state().conversation == conversation && !state().active)
                    lua_rawset(L, LUA_GLOBALSINDEX);
                return 0;
            },
            failure))
        throw _LuaError(failure, "dialog.start", __FILE__, __LINE__);
}

int countTalkSteps()
{
    int count = 0;
    for (DialogItem* step : state().steps)
        count += dynamic_cast<DialogItem_Talk*>(step) != nullptr;
    return count;
}

} // namespace

// ---- the steps ----

void DialogItem_Talk::execute()
{
    if (state().skipping || !scriptHost())
        return;
    state().timer = scriptHost()->displayDialog(speaker, text);
    // A line without a time stays until it is skipped.
    if (state().timer <= 0.0f)
        state().timer = 1e9f;
}

ystr DialogItem_Talk::describe() const
{
    return speaker + ":" + text;
}

void DialogItem_ExecuteString::execute()
{
    try {
        runInDialog(code);
    } catch (const yktypes::exception& e) {
        reportFailure(e.getMessage());
    }
}

ystr DialogItem_ExecuteString::describe() const
{
    return code;
}

DialogItem_Execute::~DialogItem_Execute()
{
    if (!luaState())
        return;
    luaL_unref(luaState(), LUA_REGISTRYINDEX, function);
    for (int reference : arguments)
        luaL_unref(luaState(), LUA_REGISTRYINDEX, reference);
}

void DialogItem_Execute::execute()
{
    lua_State* L = luaState();
    if (!L)
        return;
    // The step is its caller's until it has run, so its references stay across the handler's push.
    ystr failure;
    // Only the error: the conversation's view stays open.
    if (!LuaInterface::callKeptFunction(L, function, arguments, failure))
        showFailure(_LuaError(failure, "DialogItem_Execute", __FILE__, gameErrorLine(109)));
}

ystr DialogItem_Execute::describe() const
{
    return "<function_call>";
}

void DialogItem_EndSequence::execute()
{
    clearSequence();
    runMain();
}

ystr DialogItem_EndSequence::describe() const
{
    return "__END__";
}

// ---- the conversation ----

void start(const ystr& name)
{
    if (state().active)
        return;
    // A save refused while the conversation runs holds the moment the statement starting it has run
    // (or, started by engine code, the moment before it: the sync is taken at once then, and the
    // game's ui.canSaveGame may have started a conversation meanwhile).
    askProfileSync(SyncPassDialog);
    if (state().active)
        return;
    // A conversation that game code started meanwhile (the view's hook, a finalizer) is the one that
    // runs: this start ends there.
    const int conversation = ++state().conversation;
    const auto overtaken = [conversation] { return state().active || state().conversation != conversation; };
    makeDialogTable(conversation);
    if (overtaken())
        return;
    if (scriptHost())
        scriptHost()->startDialog();
    if (overtaken())
        return;
    state().active = true;
    const ystr path = "data/chapters/" + getActiveChapterName() + "/dialogs/" + name + ".dlg";
    try {
        runInDialog(withoutByteOrderMark(LuaInterface::readFile(path)), path);
    } catch (const yktypes::exception& e) {
        // The conversation stays active with nothing to offer until the game stops it.
        reportFailure(e.getMessage());
        return;
    }
    if (stillRunning(conversation))
        runMain();
}

void runMain()
{
    const int conversation = state().conversation;
    state().timer = 0.0f;
    try {
        runInDialog("main()");
    } catch (const yktypes::exception& e) {
        reportFailure(e.getMessage());
    }
    // Another conversation started by main has offered what it offers.
    if (state().conversation != conversation)
        return;
    if (!state().replies.empty()) {
        yarray<ystr> texts;
        for (const Reply& reply : state().replies)
            texts.push_back(reply.text);
        if (scriptHost())
            scriptHost()->displayDialogReplies(texts);
    } else if (state().steps.empty() && state().active) {
        throw yktypes::exception(
            "DialogManager: main function should either set replies, set a sequence or end the Dialog", __FILE__,
            gameErrorLine(186));
    }
}

void addReply(const ystr& text, const ystr& code)
{
    if (!state().active)
        throw yktypes::exception("DialogManager::addReply: unable to add reply, dialog manager isn't active!",
                                 __FILE__, gameErrorLine(306));
    if (!state().steps.empty())
        throw yktypes::exception("DialogManager::addReply: can't add reply, a sequence has already been set",
                                 __FILE__, gameErrorLine(307));
    state().replies.push_back(Reply{text, code});
}

void sequence(const yarray<DialogItem*>& items)
{
    // The steps are ours from here on, also when they are refused.
    yarray<std::unique_ptr<DialogItem>> owned;
    for (DialogItem* item : items)
        owned.emplace_back(item);
    if (!state().active)
        throw yktypes::exception("DialogManager::sequence: can't execute sequence, dialog manager isn't active!",
                                 __FILE__, gameErrorLine(316));
    if (!state().steps.empty())
        throw yktypes::exception("DialogManager::sequence: can't execute sequence, another sequence is already running",
                                 __FILE__, gameErrorLine(317));
    if (!state().replies.empty())
        throw yktypes::exception("DialogManager::sequence: can't execute sequence, one or more replies already set",
                                 __FILE__, gameErrorLine(318));
    state().steps.reserve(owned.size() + 1);
    for (auto& item : owned)
        state().steps.push_back(item.release());
    state().steps.push_back(new DialogItem_EndSequence());
    exportSequence();
    state().timer = kRunNow;
    update(0.0f);
}

void runNextStep()
{
    state().timer = kRunNow;
    const int conversation = state().conversation;
    std::unique_ptr<DialogItem> step(popSequenceItem());
    exportSequence();
    if (stillRunning(conversation))
        step->execute();
}

void update(float dt)
{
    if (state().steps.empty())
        return;
    if (state().timer > 0.0f) {
        state().timer -= dt;
        return;
    }
    runNextStep();
}

void skipSequence(int count)
{
    struct Skipping {
        Skipping() { state().skipping = true; }
        ~Skipping() { state().skipping = false; }
    } scope;
    for (int skipped = 0; !state().steps.empty(); ++skipped) {
        if (skipped == kMaxSkippedSteps) {
            yktypes::Log::warn("vorn", ystr::format("DialogManager: skipped %d steps and the sequence goes on; the "
                                                    "skip ends here",
                                                    kMaxSkippedSteps));
            break;
        }
        runNextStep();
        if (count > 0 && countTalkSteps() <= count - 1)
            break;
    }
}

void chooseReply(int index)
{
    if (index < 0 || index >= int(state().replies.size()))
        throw yktypes::exception("DialogManager's reply index out of range", __FILE__, gameErrorLine(287));
    const int conversation = state().conversation;
    const ystr code = state().replies[index].code;
    state().replies.clear();
    clearSequence();
    exportSequence();
    // A conversation ended meanwhile takes its reply with it.
    if (!stillRunning(conversation))
        return;
    try {
        runInDialog(code);
    } catch (const yktypes::exception& e) {
        reportFailure(e.getMessage());
    }
    if (stillRunning(conversation) && state().replies.empty() && state().steps.empty())
        runMain();
}

void stop()
{
    if (!state().active || state().stopping)
        return;
    // Active until the end, as the view's hook has always seen it; a stop that game code run meanwhile
    // asks for is this one.
    struct Stopping {
        Stopping() { state().stopping = true; }
        ~Stopping() { state().stopping = false; }
    } stopping;
    LuaInterface::execute(luaState(), "if _dlg ~= nil then _dlg = nil end", "", "");
    state().replies.clear();
    clearSequence();
    exportSequence();
    if (scriptHost())
        scriptHost()->endDialog();
    state().active = false;
    // What the conversation did counts from the moment the statement ending it has run, also when a
    // pause or a lock follows in the next one.
    askProfileSync(SyncPassNone);
}

void exportSequence()
{
    lua_State* L = luaState();
    if (!L)
        return;
    // The texts first: writing them into Lua allocates, and game code run there (a finalizer) may change
    // the steps; it then exports them itself, and this export, overtaken, writes nothing.
    yarray<ystr> descriptions;
    for (const DialogItem* step : state().steps)
        descriptions.push_back(step->describe());
    const int number = ++state().exports;
    ystr failure;
    const bool written = LuaInterface::runProtected(
        L, 0, 0,
        [&](lua_State* L) {
            lua_pushstring(L, kEnvironment);
            lua_pushliteral(L, "_sequence");
            lua_createtable(L, int(descriptions.size()), 0);
            for (int i = 0; i < int(descriptions.size()); ++i) {
                LuaInterface::pushString(L, descriptions[i]);
                lua_rawseti(L, -2, i + 1);
            }
            if (state().exports != number)
                return 0;
            lua_pushvalue(L, 1);
            lua_rawget(L, LUA_GLOBALSINDEX);
            if (lua_istable(L, -1)) {
                lua_replace(L, 1);
                lua_rawset(L, 1);
            }
            return 0;
        },
        failure);
    if (!written)
        showFailure(_LuaError(failure, "dialog._sequence", __FILE__, __LINE__));
}

void clearSequence()
{
    // Taken off first: a step's destructor may not find itself in the list.
    yarray<DialogItem*> waiting;
    waiting.swap(state().steps);
    for (DialogItem* step : waiting)
        delete step;
}

DialogItem* popSequenceItem()
{
    return state().steps.removeFirst();
}

} // namespace DialogManager

} // namespace vorn
