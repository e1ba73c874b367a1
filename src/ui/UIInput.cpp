// The UI root's input: pointer, wheel, keys, characters, touches and input modes, each handed to the
// game's hook in the table `ui`, to the active scene and to the object tree, with the selected item's
// rules on release; the cursor position in root space; and the game notifications (achievements,
// items, dialogs). Every outside text goes into the generated statements as an escaped literal.

#include <vorn/ui/UI.h>

#include <iterator>

#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Config.h>
#include <vorn/core/LuaHook.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/ui/DeveloperOverlay.h>
#include <vorn/ui/SceneZoomControl.h>
#include <yktypes/log.h>

namespace vorn {

namespace {

const char* const kUiLog = "ui";

// The object is `ancestor` itself or lies below it.
bool isWithin(const tarvoui::BaseObject* object, const tarvoui::BaseObject* ancestor)
{
    for (; object; object = object->getParent())
        if (object == ancestor)
            return true;
    return false;
}

// Pointer buttons that have a pressed-in-scene flag; the scene hears of no other button.
bool hasSceneFlag(int button)
{
    return button >= 0 && button < 16;
}

// An object of the scene's area: below the engine viewport, not the viewport itself.
bool liesBelowViewport(const tarvoui::Object* object)
{
    const tarvoui::Object* viewport = engineViewport();
    return viewport && object != viewport && isWithin(object, viewport);
}

// The object or one of its parents takes items.
bool hasItemReceiver(const tarvoui::Object* object)
{
    for (; object; object = object->getParent())
        if (dynamic_cast<const ItemReceiver*>(object))
            return true;
    return false;
}

bool zoomControlDragging(const SceneZoomControl* zoom)
{
    return zoom && zoom->state == SceneZoomControl::Dragging;
}

// The zoom control's mouse press ends: a press or a drag of the scene goes back to rest.
void letGoOfZoomPress(SceneZoomControl* zoom)
{
    zoom->pressed = false;
    if (zoom->state == SceneZoomControl::Pressed || zoom->state == SceneZoomControl::Dragging)
        zoom->state = SceneZoomControl::Idle;
}

} // namespace

// ---- cursor position ----

vtypes::Vector2 UI::getCursorPosition()
{
    const vtypes::Vector2 point = tarvoui::getCursorPosition();
    if (!root || point == tarvo::Window::noPointer())
        return point;
    const vtypes::Rectangle bounds = root->getBoundingRect(nullptr);
    const vtypes::Vector2 size = root->getSize();
    if (bounds.w == 0.0f || bounds.h == 0.0f)
        return vtypes::Vector2(point.x - bounds.x, point.y - bounds.y);
    return vtypes::Vector2((point.x - bounds.x) * size.x / bounds.w, (point.y - bounds.y) * size.y / bounds.h);
}

bool UI::updateCursorPosition()
{
    if (getUIIdiom() != UIIdiomPc && !leftPointerPressed && !zoomControlDragging(zoomControl))
        return false;
    if (tarvo::window)
        tarvoui::setCursorPosition(tarvoui::transformWindowPoint(tarvo::window->getCursorPosition()));
    if (!isErrorShown()) {
        const vtypes::Vector2 position = getCursorPosition();
        callHook("ui.updateCursorPosition", position.x, position.y);
    }
    return true;
}

// ---- pointer ----

namespace {

// Input waits while a loading screen is up, unless the error screen needs it.
bool inputBlocked(UI& root)
{
    return root.isLoading() && !root.isErrorShown();
}

// A scene is active and the root's object under the cursor is the scene's root or lies below it.
bool belongsToScene(tarvoui::Container* root)
{
    if (!activeScene() || !activeScene()->getRootObject())
        return false;
    const tarvoui::Object* under = root->getChildUnderCursor();
    return under && isWithin(under, activeScene()->getRootObject());
}

} // namespace

bool UI::onPointerPressed(float, float, int button)
{
    if (button == 1)
        leftPointerPressed = true;
    if (inputBlocked(*this) || !root)
        return false;
    updateCursorPosition();
    if (isDebugMode() && overlay && overlay->takesPointerPress(button))
        return false;

    if (!isErrorShown()) {
        if (button == 1)
            callHook("ui.OnPointerPressed");
        else
            callHook("ui.OnAltPointerPressed", button);
    }
    if (hasSceneFlag(button) && belongsToScene(root)) {
        pressedInScene[button] = true;
        if (button == 1)
            activeScene()->onPointerPressed();
        else
            activeScene()->onAltPointerPressed(button);
    }
    if (button != 1)
        return false;

    const bool pc = getUIIdiom() == UIIdiomPc;
    if (!pc) {
        // A touch lands where the finger is, not where the last move left the pointer.
        if (activeScene() && activeScene()->getRootObject())
            activeScene()->getRootObject()->clearChildUnderCursor();
        root->clearChildUnderCursor();
    }
    const bool taken = root->onMouseDown(1);
    if (pc && activeScene() && zoomControl)
        zoomControl->onPointerPressed();
    return taken;
}

void UI::onPointerMoved(float x, float y)
{
    if (inputBlocked(*this) || !root)
        return;
    if (updateCursorPosition()) {
        root->onMouseMove();
        if (getUIIdiom() == UIIdiomPc && zoomControl)
            zoomControl->onPointerMoved();
    }
    if (activeScene())
        activeScene()->onPointerMoved(x, y);
}

void UI::onScroll(float dx, float dy)
{
    if (inputBlocked(*this))
        return;
    updateCursorPosition();
    if (getUIIdiom() != UIIdiomPc)
        return;
    if (root)
        root->onMouseScroll(dx, dy);
    if (zoomControl)
        zoomControl->onScroll(dx, dy);
}

bool UI::onPointerReleased(float, float, int button)
{
    if (button == 1)
        leftPointerPressed = false;
    if (inputBlocked(*this) || !root)
        return false;
    updateCursorPosition();
    if (isDebugMode() && overlay && !overlay->onPointerReleased(button))
        return false;

    if (!isErrorShown()) {
        if (button == 1) {
            callHook("ui.OnPointerReleased");
        } else {
            callHook("ui.OnAltPointerReleased", button);
            // A right click drops the held item. The release ends its press without a click.
            if (button == 2 && !getSelectedItem().empty()) {
                setSelectedItem("");
                cancelPress(button);
                return true;
            }
        }
        if (button == 1 && !getSelectedItem().empty()) {
            const tarvoui::Object* under = root->getChildUnderCursor();
            if (under && !liesBelowViewport(under)) {
                // Over the interface: kept only over something that takes items. A release that drops it
                // ends its press without a click: what it pressed is let go.
                if (!hasItemReceiver(under)) {
                    setSelectedItem("");
                    cancelPress(button);
                    return true;
                }
            } else if (!zoomControlDragging(zoomControl)) {
                itemUsePending = true;
            }
        }
    }

    if (activeScene() && hasSceneFlag(button) && pressedInScene[button]) {
        pressedInScene[button] = false;
        if (!belongsToScene(root))
            activeScene()->onPointerCanceled(button);
        else if (button == 1)
            activeScene()->onPointerReleased();
        else
            activeScene()->onAltPointerReleased(button);
    }
    root->onMouseUp(button);

    if (!isErrorShown() && getUIIdiom() == UIIdiomPc && zoomControl)
        letGoOfZoomPress(zoomControl);
    if (!isErrorShown() && itemUsePending) {
        // The click this release made runs now: an object that takes the item selects another one.
        tarvoui::processEvents();
        const ystr item = getSelectedItem();
        if (itemUsePending && !item.empty()) {
            onUseItemFail(item);
            setSelectedItem("");
        }
        itemUsePending = false;
    }
    return true;
}

void UI::onPointerCanceled(int button)
{
    if (!root)
        return;
    if (button == 1)
        leftPointerPressed = false;
    if (!isErrorShown())
        callHook("ui.OnPointerCanceled", button);
    cancelPress(button);
    // Only button 1 presses objects; the pointer's cancel of another button is offered to the tree too.
    if (button != 1 && root)
        root->onMouseCancel(button);
}

void UI::cancelHeldPresses()
{
    if (!root)
        return;
    // An item in hand while the press is held is being carried: it goes back, as a release that drops
    // it would have it, and is used nowhere.
    if (leftPointerPressed && !selectedItem.empty())
        setSelectedItem("");
    leftPointerPressed = false;
    for (int button = 0; button < int(std::size(pressedInScene)); ++button)
        if (button != 1 && pressedInScene[button])
            cancelPress(button);
    // Button 1 is let go in the tree whether or not the flags still say it is held: a touch of two
    // fingers or a drag of the zoomed scene clears the flag while the tree or the zoom control may hold on.
    cancelPress(1);
    // That ended the zoom control's mouse press; a drag or a pinch of the fingers ends too, and the fingers
    // are forgotten, so that the next touch begins afresh.
    if (zoomControl) {
        zoomControl->state = SceneZoomControl::Idle;
        zoomControl->lastTouches.clear();
    }
}

void UI::cancelPress(int button)
{
    if (activeScene() && hasSceneFlag(button) && pressedInScene[button]) {
        pressedInScene[button] = false;
        activeScene()->onPointerCanceled(button);
    }
    if (button != 1)
        return;
    if (root)
        root->onMouseCancel(1);
    if (zoomControl)
        letGoOfZoomPress(zoomControl);
}

// ---- keys, characters, touches, input modes ----

bool UI::onKeyDown(int key)
{
    if ((overlay && !overlay->onKeyDown(key)) || inputBlocked(*this))
        return false;
    if (root)
        root->onKeyDown(key);
    if (!isErrorShown())
        callHook("ui.OnKeyDown", key);
    return true;
}

bool UI::onKeyUp(int key)
{
    if ((overlay && !overlay->onKeyUp(key)) || inputBlocked(*this))
        return false;
    if (root)
        root->onKeyUp(key);
    if (!isErrorShown())
        callHook("ui.OnKeyUp", key);
    return true;
}

void UI::onChar(unsigned int character)
{
    // Surrogates and values beyond U+10FFFF are no characters.
    if ((character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF)
        return;
    if (!loading && root) {
            root->onChar(character);
    }
}

void UI::onTouch(const yarray<vtypes::Vector2>& touches)
{
    touchCount = int(touches.size());
    if (leftPointerPressed && touchCount != 1)
        leftPointerPressed = false;
    // Under the error screen neither the game's hook nor the zoom's gestures take the points.
    if (loading || isErrorShown())
        return;
    ystr entries;
    for (const vtypes::Vector2& point : touches) {
        if (!entries.empty())
            entries += ",";
        entries += "{x=" + LuaInterface::numberLiteral(point.x) + ",y=" + LuaInterface::numberLiteral(point.y) + "}";
    }
    yarray<ystr> results;
    // "0" or "false" keeps the points from the gestures.
    if (callHookWithResults("ui.OnTouch", results, LuaInterface::luaCode("{" + entries + "}")) && !results.empty() &&
        (results[0] == "0" || results[0] == "false"))
        return;
    if (zoomControl)
        zoomControl->onTouch(touches);
}

bool UI::onInputModeChanged(int mode)
{
    ystr name;
    if (mode == 0) {
        name = "mouse";
        if (getUIIdiom() != UIIdiomPc)
            cfgMap()["target"] = "pc";
    } else if (mode == 1) {
        name = "touch";
        if (getUIIdiom() != UIIdiomTablet)
            cfgMap()["target"] = "tablet";
    } else if (mode == 2) {
        name = "controller";
    } else {
        yktypes::Log::error(kUiLog, "Trying to set non-supported input mode!");
        return true;
    }
    const char* const hook = "ui.OnInputModeChanged";
    if (hasHook(hook)) {
        // Logged before the handler runs, so that its own lines follow.
        yktypes::Log::write(kUiLog, "Input mode changed to '" + name + "', calling Lua handler function", 4);
        runLua(LuaInterface::hookStatement(hook, {name}));
        return true;
    }
    yktypes::Log::write(kUiLog, "Input mode changed to '" + name + "'. Warning: Lua handler function not defined!", 4);
    return false;
}

// ---- notifications ----

void UI::onAchievementUnlocked(const ystr& id)
{
    if (!callHook("ui.OnAchievementUnlocked", id))
        yktypes::Log::write(kUiLog,
                            "WARNING: Unlocked an achievement but unable to notify UI since lua function "
                            "ui.OnAchievementUnlocked() is not defined",
                            4);
}

void UI::onUseItemFail(const ystr& item)
{
    callHook("ui.OnUseItemFail", item);
}

void UI::onItemAdded(const ystr& item)
{
    callHook("ui.OnItemAdded", item);
}

void UI::onItemRemoved(const ystr& item)
{
    callHook("ui.OnItemRemoved", item);
}

void UI::startDialog()
{
    callHook("ui.startDialog");
}

void UI::endDialog()
{
    if (!callHook("ui.endDialog"))
        showError("ui.endDialog() not implemented!");
}

void UI::displayDialogReplies(const yarray<ystr>& replies)
{
    if (!hasHook("ui.displayDialogReplies")) {
        showError("ui.displayDialogReplies() not implemented!");
        return;
    }
    ystr list;
    for (const ystr& reply : replies) {
        if (!list.empty())
            list += ",";
        list += LuaInterface::stringLiteral(reply);
    }
    // Called with the table as its one argument, in Lua's call syntax without parentheses.
    runLua("ui.displayDialogReplies{" + list + "}");
}

float UI::displayDialog(const ystr& speaker, const ystr& text)
{
    yarray<ystr> results;
    if (!callHookWithResults("ui.displayDialog", results, speaker, text)) {
        showError("ui.displayDialog() not implemented!");
        return 10000.0f;
    }
    if (results.size() != 1) {
        showError(ystr::format("ui.displayDialog() must return only 1 float value, got %d", int(results.size())));
        return 10000.0f;
    }
    return results[0].toFloat();
}

} // namespace vorn
