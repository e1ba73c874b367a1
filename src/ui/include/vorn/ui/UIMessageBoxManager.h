#pragma once
// The queue of the game's message boxes, the first base of the UI root. Scripts queue boxes with
// ui.messageBox; the queue shows one at a time, highest priority first, on top of the interface,
// pauses the session while a run of boxes is on screen, lets the game build a box through the hook
// ui.createMessageBox (or builds a plain one), makes every clickable part close the box, and fades
// boxes in and out. A box's root lies on the UI root in the boxes' band (kMessageBoxBand, vorn/ui/UI.h):
// above every child of the game's whatever its z-order, under the error screen, the developer overlay
// and the cursor, and above the boxes shown before it.

#include <lua.h>

#include <tarvoui/watch.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoui {
class Object;
}

namespace vorn {

// One value of a box's parameters: text, or a script value (function, table, boolean, reference)
// held by its Lua registry reference.
struct MessageBoxParam {
    ystr text;
    // A registry reference owned by the request, or LUA_NOREF for a text value.
    int ref = -2;

    bool isLuaValue() const { return ref != -2; }
};

// One queued or showing box. It owns the registry references of its parameters.
struct MessageBoxRequest {
    MessageBoxRequest() = default;
    MessageBoxRequest(const MessageBoxRequest&) = delete;
    MessageBoxRequest& operator=(const MessageBoxRequest&) = delete;
    // Destroys the root (when the request still has one) and releases the references.
    ~MessageBoxRequest();

    // A parameter's text; "" for a missing one or a script value.
    ystr getText(const ystr& key) const;
    // Sets a text parameter, releasing a script value it replaces.
    void setText(const ystr& key, const ystr& text);
    // "<key>: <value>" for every parameter in key order, joined by ", "; a script value shows as
    // "<key>: <type>".
    ystr describeParams() const;

    ystr type;
    int priority = 0;
    ymap<ystr, MessageBoxParam> params;
    // The box's root, made for it by the engine; the game's builder may still destroy it (the box then
    // starts from a new one).
    tarvoui::Watched<tarvoui::Object> root;
    // The same root while the box shows: the engine keeps it until the box closes.
    tarvoui::Kept<tarvoui::Object> shownRoot{"the engine"};
    // The Click of a part that closes the box has begun: the player answered it, and a higher box
    // queued meanwhile closes it for good instead of sending it back to the queue.
    bool answered = false;
    // Tells the parts of one build of the box from any other box's: given when its parts are wired.
    unsigned serial = 0;
};

class UIMessageBoxManager {
public:
    UIMessageBoxManager() = default;
    ~UIMessageBoxManager();
    UIMessageBoxManager(const UIMessageBoxManager&) = delete;
    UIMessageBoxManager& operator=(const UIMessageBoxManager&) = delete;

    // Empties the manager and registers ui.__dismissMessageBox.
    void initMessageBoxes();
    // Queues a box; the parameters' references pass to the queue. The priority is read from the
    // "priority" parameter.
    void queueMessageBox(const ystr& type, const ymap<ystr, MessageBoxParam>& params);
    // Once a frame: shows the next box when none is showing.
    void updateMessageBoxes();
    // Closes the showing box.
    void dismissMessageBox();
    // ui.__dismissMessageBox: dismissMessageBox of the UI root.
    static int onDismissCallback(lua_State* L);
    // Closes the showing box and drops the queue.
    void clearMessageBoxes();
    // The showing box's type, "nil" when none is showing.
    ystr getCurrentMessageBoxType() const;
    // With "" the queued boxes and the showing one; else those of the type.
    int getNumQueuedMessageBoxTypes(const ystr& type) const;
    bool isMessageBoxActive() const { return current != nullptr; }
    // The showing box's root, which the manager destroys when the box closes; null when none shows.
    tarvoui::Object* getMessageBoxRoot() const { return current ? current->shownRoot.get() : nullptr; }

protected:
    // Deletes every request without touching the session or the scripts (the UI root going away).
    void releaseMessageBoxes();

private:
    void sortMessageBoxQueue();
    void createMessageBox(MessageBoxRequest* request);
    void callLuaCreateMessageBox(MessageBoxRequest* request);
    void createDefaultMessageBox(MessageBoxRequest* request);
    void destroyMessageBox(MessageBoxRequest* request);
    // A Click of a part of the box with that serial begins: true, and the box is answered, when that box
    // shows and has no answer yet; false otherwise, and the Click runs nothing.
    bool answerMessageBox(unsigned serial);
    // Closes the box with that serial when it still shows.
    void closeMessageBox(unsigned serial);

    bool pausedBeforeBoxes = false;
    yarray<MessageBoxRequest*> queue;
    MessageBoxRequest* current = nullptr;
    int shownCount = 0;
    unsigned lastSerial = 0;
};

} // namespace vorn
