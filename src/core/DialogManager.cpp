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

// Pushes every byte of the text as a Lua string.
void pushText(lua_State* L, const ystr& text)
{
    lua_pushlstring(L, text.data(), text.size());
}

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

void DialogItem_Talk::pushDescription(lua_State* L)
{
    pushText(L, speaker + ":" + text);
}

void DialogItem_ExecuteString::execute()
{
    try {
        runInDialog(code);
    } catch (const yktypes::exception& e) {
        reportFailure(e.getMessage());
    }
}

void DialogItem_ExecuteString::pushDescription(lua_State* L)
{
    pushText(L, code);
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
    const int top = lua_gettop(L);
    const int count = int(arguments.size());
    if (!lua_checkstack(L, count + 4)) {
        if (scriptHost())
            scriptHost()->showError("DialogItem_Execute: too many arguments for the Lua stack");
        return;
    }
    const int handler = LuaInterface::pushTraceback(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, function);
    for (int reference : arguments)
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    if (LuaInterface::protectedCall(L, count, 0, handler) != 0) {
        const _LuaError error(LuaInterface::getErrorMessage(L), "DialogItem_Execute", __FILE__, gameErrorLine(109));
        lua_settop(L, top);
        // Only the error: the conversation's view stays open.
        if (scriptHost())
            scriptHost()->showError(error.getMessage());
        else
            yktypes::Log::write("scripting", "Scripting Error: " + error.getMessage(), 4);
    }
    lua_settop(L, top);
}

void DialogItem_Execute::pushDescription(lua_State* L)
{
    pushText(L, "<function_call>");
}

void DialogItem_EndSequence::execute()
{
    clearSequence();
    runMain();
}

void DialogItem_EndSequence::pushDescription(lua_State* L)
{
    pushText(L, "__END__");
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
    LuaInterface::execute(luaState(), "_dlg={_sequence={}}; setmetatable(_dlg, {__index = _G})", "", "");
    if (scriptHost())
        scriptHost()->startDialog();
    state().active = true;
    const ystr path = "data/chapters/" + getActiveChapterName() + "/dialogs/" + name + ".dlg";
    try {
        runInDialog(withoutByteOrderMark(LuaInterface::readFile(path)), path);
    } catch (const yktypes::exception& e) {
        // The conversation stays active with nothing to offer until the game stops it.
        reportFailure(e.getMessage());
        return;
    }
    runMain();
}

void runMain()
{
    state().timer = 0.0f;
    try {
        runInDialog("main()");
    } catch (const yktypes::exception& e) {
        reportFailure(e.getMessage());
    }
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
    std::unique_ptr<DialogItem> step(popSequenceItem());
    exportSequence();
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
    std::unique_ptr<DialogItem> step(popSequenceItem());
    exportSequence();
    step->execute();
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
    const ystr code = state().replies[index].code;
    state().replies.clear();
    clearSequence();
    exportSequence();
    try {
        runInDialog(code);
    } catch (const yktypes::exception& e) {
        reportFailure(e.getMessage());
    }
    if (state().active && state().replies.empty() && state().steps.empty())
        runMain();
}

void stop()
{
    if (!state().active)
        return;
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
    const int top = lua_gettop(L);
    LuaInterface::pushRawGlobal(L, kEnvironment);
    if (lua_istable(L, -1)) {
        lua_createtable(L, int(state().steps.size()), 0);
        for (int i = 0; i < int(state().steps.size()); ++i) {
            state().steps[i]->pushDescription(L);
            lua_rawseti(L, -2, i + 1);
        }
        LuaInterface::setRawField(L, -2, "_sequence");
    }
    lua_settop(L, top);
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
