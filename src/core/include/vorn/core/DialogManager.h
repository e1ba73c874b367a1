#pragma once
// The dialog manager: one conversation at a time, run from a ".dlg" script of the active chapter's
// "dialogs" folder. The script defines `main`, which offers replies, starts a sequence of timed steps
// or ends the conversation; the game's interface shows lines and replies through the UI root's dialog
// hooks and reports the player's choice back through the script namespace dialog.
//
// The conversation's script runs in the global table `_dlg` (made fresh by every start, falling back
// to the globals); `_dlg._sequence` mirrors the descriptions of the steps still waiting.

#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace vorn {

namespace DialogManager {

// One step of a sequence. The manager owns its steps; a step is taken off the list before it runs and
// deleted after it ran.
class DialogItem {
public:
    virtual ~DialogItem() = default;
    virtual void execute() = 0;
    // One text describing the step.
    virtual ystr describe() const = 0;
};

// A spoken line: shown through the UI (unless skipping), which says how long it stays.
class DialogItem_Talk : public DialogItem {
public:
    DialogItem_Talk(const ystr& speaker, const ystr& text) : speaker(speaker), text(text) {}
    void execute() override;
    ystr describe() const override;
    ystr speaker;
    ystr text;
};

// Lua text run in `_dlg`.
class DialogItem_ExecuteString : public DialogItem {
public:
    explicit DialogItem_ExecuteString(const ystr& code) : code(code) {}
    void execute() override;
    ystr describe() const override;
    ystr code;
};

// A Lua function called with stored arguments. The function and the arguments are registry
// references owned by the step and released by its destructor.
class DialogItem_Execute : public DialogItem {
public:
    DialogItem_Execute(int function, const yarray<int>& arguments) : function(function), arguments(arguments) {}
    ~DialogItem_Execute() override;
    DialogItem_Execute(const DialogItem_Execute&) = delete;
    DialogItem_Execute& operator=(const DialogItem_Execute&) = delete;
    void execute() override;
    ystr describe() const override;
    int function;
    yarray<int> arguments;
};

// The closing step every sequence gets: clears what is left and runs `main` again.
class DialogItem_EndSequence : public DialogItem {
public:
    void execute() override;
    ystr describe() const override;
};

struct Reply {
    ystr text;  // what the interface shows
    ystr code;  // Lua text run in `_dlg` when the reply is chosen
};

// What the manager keeps of the conversation.
struct State {
    // A conversation is running.
    bool active = false;
    // skipSequence is running: spoken lines are not shown.
    bool skipping = false;
    // Seconds left before the next step runs; at or below 0 it runs at the next update.
    float timer = 0.0f;
    // The replies offered, 0-based.
    yarray<Reply> replies;
    // The steps still to run (the manager's sequence list).
    yarray<DialogItem*> steps;
    // Counts the conversations started: what runs one (a step, a reply, main) goes on after game code
    // only while the same one is running.
    int conversation = 0;
    // stop is running: the conversation is ending, and a stop from game code it runs does nothing.
    bool stopping = false;
    // Counts the exports of the sequence: one interrupted by a newer one leaves the newer one's list.
    int exports = 0;
};
// The live engine's conversation.
State& state();

// Starts the conversation of data/chapters/<active chapter>/dialogs/<name>.dlg; nothing while one is
// active. Script errors go to the error screen; the exception of runMain propagates.
void start(const ystr& name);
// Ends the conversation; nothing when none is active.
void stop();
// Offers one more reply. Throws when no conversation runs or a sequence is set.
void addReply(const ystr& text, const ystr& code);
// Installs the steps (taking them over, also when it throws), appends the closing step and runs the
// first step at once. Throws when no conversation runs, a sequence runs or replies are offered.
void sequence(const yarray<DialogItem*>& items);
// Runs the chosen reply's code; when it offers nothing and the conversation goes on, main again.
// Throws for an index outside the replies.
void chooseReply(int index);
// Advances the sequence by at most one step.
void update(float dt);
// Runs steps at once without showing lines: all of them for 0, else until count - 1 lines are left.
void skipSequence(int count);
// Runs main and offers its replies; throws when main set nothing and the conversation goes on.
void runMain();
// Deletes every waiting step.
void clearSequence();
// Rewrites _dlg._sequence with the descriptions of the waiting steps.
void exportSequence();
// Removes and returns the first step; throws the container's index error when there is none.
DialogItem* popSequenceItem();
// Takes the next step off, exports the rest, runs and deletes it (timer reset to run at once).
void runNextStep();

} // namespace DialogManager

} // namespace vorn
