#pragma once
// The developer's Lua console: a panel dropping over the top half of the screen with the newest log
// lines and the results of Lua typed into its one-line input box, and a history of the commands typed,
// kept across runs in "console.txt" in the per-user data folder.
//
// The debug overlay owns the one console for the whole run: it creates it, opens and closes it (Tab; F1
// closes it before the debug panel opens), hands it the keys while it is open, browses its history with
// Up and Down and updates it every frame in debug mode. The panel's objects live in the UI chapter under
// the root "vorn_debug_console" and exist only while the console is open; the console object keeps the
// log, the history and the pending work between openings.
//
// The log reaches the console through its listener onLog, which the overlay installs with
// yktypes::Log::setCallback(&DebugUI_Console::onLog) and removes before it deletes the console. The
// listener runs on whichever thread logs, inside the log's lock: it only appends to the pending lines
// (their own lock, the newest 100 kept in a ring of reused strings). The main thread takes them in at its next update and never logs
// while it holds that lock.

#include <yktypes/containers.h>
#include <yktypes/mutex.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class EditBox;
class Label;
class Object;
struct EventInfo;
}

namespace vorn {

class DebugUI_Console {
public:
    // The most lines the log shows (and the most pending lines kept).
    static constexpr int kMaxLogLines = 100;
    // The most commands read back from "console.txt".
    static constexpr int kMaxLoadedHistory = 100;
    // Only the end of "console.txt" is read, at most this many bytes.
    static constexpr long kMaxHistoryFileBytes = 1024 * 1024;
    // The root object's name; every object of the panel is named below it.
    static const char* const kRootName;

    // Becomes the process-wide console the listener writes to.
    DebugUI_Console();
    // Leaves the panel's objects (the UI chapter's) and the listener (the overlay removes it first) alone.
    ~DebugUI_Console();
    DebugUI_Console(const DebugUI_Console&) = delete;
    DebugUI_Console& operator=(const DebugUI_Console&) = delete;

    // The process-wide console, null when none exists.
    static DebugUI_Console* getInstance();

    // The log listener: any thread, inside the log's lock. Drops warnings and debug messages outside the
    // category "scripting"; queues "[<category>] <message>" for the log.
    static void onLog(const ystr& category, const ystr& message);

    // Every frame in debug mode: takes the pending lines into the log while open, runs a submitted
    // command, keeps the log pinned to its end while the panel moves.
    void update(float dt);

    // The panel exists, from the start of its opening to the end of its closing.
    bool isConsoleOpen() const;
    // Builds the panel and lets it drop in; the first opening reads the history. Nothing while open.
    void openConsole();
    // Lets the panel fade out and destroys it; nothing while it moves or is already closing.
    void closeConsole();
    // Up (-1) and Down (+1) through the history, shown in the input box.
    void browseHistory(int direction);
    // Keys that go their normal way while the console is open: Backspace, Return, Shift, Control, End,
    // Home, Right, Delete and the two side Controls.
    static bool isPassThroughKey(int key);

    // The routing of a key after the overlay's own handling: while the console is open Left and the
    // pass-through keys give true (the key goes on its way), every other key goes to the panel's key
    // handling and gives false (used up); with the console closed the result is true.
    bool onKeyDown(int key);
    bool onKeyUp(int key);

    // The input's "SubmitEditText" and the button's "Click": queues the text as the command to run.
    void onExecute(tarvoui::EventInfo* info);
    // One line into the log (the oldest goes beyond the limit); a "[category] text" line gets its
    // category coloured.
    void addLogLine(const ystr& line);
    // Brings the log label's lines (a label each, under it) up to the log: lines that left the log go, new
    // ones are laid out, the others stay as they are (measured again only when the width changed). Sets the
    // log label's height, keeping a log that was at its end at its end.
    void rebuildLogLabel();

    // What the console holds.
    const yarray<ystr>& getLogLines() const { return logLines; }
    const yarray<ystr>& getHistory() const { return history; }
    const ystr& getPendingCommand() const { return pendingCommand; }
    bool isHistoryLoaded() const { return historyLoaded; }
    // A copy of the lines waiting for the next update.
    yarray<ystr> getPendingLines() const;

    // The colour of a "[category] ..." line's category: one of ten, from a hash of the text up to "]".
    static const char* categoryColor(const ystr& line);

private:
    // Appends to the pending lines (any thread): a whole line, or "[category] message".
    void queueLine(ystr line);
    void queueLine(const ystr& category, const ystr& message);
    // The slot of the ring the next pending line goes to, its old text still in it (the oldest line
    // gives its slot up when the ring is full). Under pendingMutex.
    ystr& nextPendingSlot();
    // Runs the pending command once and queues its results or its error.
    void executePendingCommand();
    // Reads the newest commands of "console.txt" into the history (first opening).
    void loadHistory();
    // Appends one command line to "console.txt"; a failure is logged once per run.
    void appendHistoryFile(const ystr& command);
    // The height of a log line's label: its text wrapped to its width, at least one line.
    static float measureLine(const tarvoui::Label* line);
    // Moves the log's scroll area to its end.
    void scrollToEnd();
    tarvoui::Object* findObject(const char* suffix) const;
    tarvoui::EditBox* getInput() const;

    bool historyLoaded = false;
    ystr pendingCommand;
    yarray<ystr> logLines;
    // Lines added to the log in the run: the number of the line after the newest.
    long long linesAdded = 0;
    // The width the log's line labels were measured at.
    float lineWidth = -1.0f;
    yarray<ystr> history;
    yarray<ystr> historyRing;
    // The newest lines the listener wrote on any thread, waiting for the next update: a ring whose
    // strings keep their buffers, so that a line costs the listener no allocation. Guarded by
    // pendingMutex.
    ystr pendingRing[kMaxLogLines];
    int pendingFirst = 0; // the slot of the oldest line
    int pendingCount = 0;
    mutable yktypes::Mutex pendingMutex{"console pending lines"};
    // Whether appending to "console.txt" failed (it is reported once).
    bool historyFileFailed = false;
    // While above 0 the log stays pinned to its last line.
    float scrollPinTimer = 0.0f;
    int lastBrowseDirection = 0;
};

} // namespace vorn
