// The UI root's input: pointer, wheel, keys, characters, touches and input modes, each handed to the
// game's hook in the table `ui`, to the active scene and to the object tree, with the selected item's
// rules on release; the cursor position in root space; and the game notifications (achievements,
// items, dialogs). Every outside text goes into the generated statements as an escaped literal.

#include <vorn/ui/UI.h>

#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <tarvoui/tarvoui.h>
#include <vorn/core/Config.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/core/Scene.h>
#include <vorn/core/Session.h>
#include <vorn/debug/DebugUI.h>
#include <vorn/debug/MultiTouchDebugCursor.h>
#include <vorn/objects/EngineObjects.h>
#include <vorn/ui/SceneZoomControl.h>
#include <yktypes/log.h>

namespace {

const char* const kUiLog = "ui";

ystr literal(const ystr& text)
{
    return LuaInterface::stringLiteral(text);
}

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
    const tarvoui::Object* viewport = engineViewport;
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

// In debug mode a press goes to the multi-touch debug cursor while it exists; a press of button 2
// over the visible debug panel goes nowhere.
bool debugOverlayUsesPress(DebugUI* overlay, int button)
{
    if (button == 2 && overlay && overlay->isPanelVisible())
        return true;
    if (MultiTouchDebugCursor* cursor = MultiTouchDebugCursor::instance) {
        cursor->updateTouches(true);
        return true;
    }
    return false;
}

} // namespace

// ---- cursor position ----

vtypes::Vector2 UI::getCursorPosition()
{
    const vtypes::Vector2 point = tarvoui::getCursorPosition();
    if (!root)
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
    if (hasHook("ui.updateCursorPosition") && !isErrorShown()) {
        const vtypes::Vector2 position = getCursorPosition();
        try {
            LuaInterface::execute(luaState, ystr::format("ui.updateCursorPosition(%f,%f)", position.x, position.y),
                                  "", "");
        } catch (const yktypes::exception& e) {
            showError(e.getMessage());
        }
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
    if (!activeScene || !activeScene->getRootObject())
        return false;
    const tarvoui::Object* under = root->getChildUnderCursor();
    return under && isWithin(under, activeScene->getRootObject());
}

} // namespace

bool UI::onPointerPressed(float, float, int button)
{
    if (button == 1)
        leftPointerPressed = true;
    if (inputBlocked(*this) || !root)
        return false;
    updateCursorPosition();
    if (isDebugMode() && debugOverlayUsesPress(debugUI, button))
        return false;

    if (!isErrorShown()) {
        if (button == 1) {
            if (hasHook("ui.OnPointerPressed"))
                runLua("ui.OnPointerPressed()");
        } else if (hasHook("ui.OnAltPointerPressed")) {
            runLua(ystr::format("ui.OnAltPointerPressed(%d)", button));
        }
    }
    if (hasSceneFlag(button) && belongsToScene(root)) {
        pressedInScene[button] = true;
        if (button == 1)
            activeScene->onPointerPressed();
        else
            activeScene->onAltPointerPressed(button);
    }
    if (button != 1)
        return false;

    const bool pc = getUIIdiom() == UIIdiomPc;
    if (!pc) {
        // A touch lands where the finger is, not where the last move left the pointer.
        if (activeScene && activeScene->getRootObject())
            activeScene->getRootObject()->clearChildUnderCursor();
        root->clearChildUnderCursor();
    }
    const bool taken = root->onMouseDown(1);
    if (pc && activeScene && zoomControl)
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
    if (activeScene)
        activeScene->onPointerMoved(x, y);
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
    if (isDebugMode() && debugUI && !debugUI->onPointerReleased(button))
        return false;

    if (!isErrorShown()) {
        if (button == 1) {
            if (hasHook("ui.OnPointerReleased"))
                runLua("ui.OnPointerReleased()");
        } else {
            if (hasHook("ui.OnAltPointerReleased"))
                runLua(ystr::format("ui.OnAltPointerReleased(%d)", button));
            // A right click drops the held item.
            if (button == 2 && !getSelectedItem().empty()) {
                setSelectedItem("");
                return true;
            }
        }
        if (button == 1 && !getSelectedItem().empty()) {
            const tarvoui::Object* under = root->getChildUnderCursor();
            if (under && !liesBelowViewport(under)) {
                // Over the interface: kept only over something that takes items.
                if (!hasItemReceiver(under)) {
                    setSelectedItem("");
                    return true;
                }
            } else if (!zoomControlDragging(zoomControl)) {
                itemUsePending = true;
            }
        }
    }

    if (activeScene && hasSceneFlag(button) && pressedInScene[button]) {
        pressedInScene[button] = false;
        if (!belongsToScene(root))
            activeScene->onPointerCanceled(button);
        else if (button == 1)
            activeScene->onPointerReleased();
        else
            activeScene->onAltPointerReleased(button);
    }
    root->onMouseUp(button);

    if (!isErrorShown() && getUIIdiom() == UIIdiomPc && zoomControl) {
        zoomControl->pressed = false;
        if (zoomControl->state == SceneZoomControl::Pressed || zoomControl->state == SceneZoomControl::Dragging)
            zoomControl->state = SceneZoomControl::Idle;
    }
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
    if (!isErrorShown() && hasHook("ui.OnPointerCanceled"))
        runLua(ystr::format("ui.OnPointerCanceled(%d)", button));
    if (activeScene && hasSceneFlag(button) && pressedInScene[button]) {
        pressedInScene[button] = false;
        activeScene->onPointerCanceled(button);
    }
    root->onMouseCancel(button);
}

// ---- keys, characters, touches, input modes ----

bool UI::onKeyDown(int key)
{
    if ((debugUI && !debugUI->onKeyDown(key)) || inputBlocked(*this))
        return false;
    if (root)
        root->onKeyDown(key);
    if (!isErrorShown() && hasHook("ui.OnKeyDown"))
        runLua(ystr::format("ui.OnKeyDown(%d)", key));
    return true;
}

bool UI::onKeyUp(int key)
{
    if ((debugUI && !debugUI->onKeyUp(key)) || inputBlocked(*this))
        return false;
    if (root)
        root->onKeyUp(key);
    if (!isErrorShown() && hasHook("ui.OnKeyUp"))
        runLua(ystr::format("ui.OnKeyUp(%d)", key));
    return true;
}

void UI::onChar(unsigned int character)
{
    // Surrogates and values beyond U+10FFFF are no characters.
    if ((character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF)
        return;
    if (!loading && root)
        root->onChar(character);
}

void UI::onTouch(const yarray<vtypes::Vector2>& touches)
{
    touchCount = int(touches.size());
    if (leftPointerPressed && touchCount != 1)
        leftPointerPressed = false;
    if (loading)
        return;
    if (hasHook("ui.OnTouch")) {
        ystr entries;
        for (const vtypes::Vector2& point : touches) {
            if (!entries.empty())
                entries += ",";
            entries += ystr::format("{x=%f,y=%f}", point.x, point.y);
        }
        yarray<ystr> results;
        runLuaWithResults("return ui.OnTouch({" + entries + "})", results);
        // "0" or "false" keeps the points from the gestures.
        if (!results.empty() && (results[0] == "0" || results[0] == "false"))
            return;
    }
    if (zoomControl)
        zoomControl->onTouch(touches);
}

bool UI::onInputModeChanged(int mode)
{
    ystr name;
    if (mode == 0) {
        name = "mouse";
        if (getUIIdiom() != UIIdiomPc)
            cfgMap["target"] = "pc";
    } else if (mode == 1) {
        name = "touch";
        if (getUIIdiom() != UIIdiomTablet)
            cfgMap["target"] = "tablet";
    } else if (mode == 2) {
        name = "controller";
    } else {
        yktypes::Log::error(kUiLog, "Trying to set non-supported input mode!");
        return true;
    }
    if (hasHook("ui.OnInputModeChanged")) {
        yktypes::Log::write(kUiLog, "Input mode changed to '" + name + "', calling Lua handler function", 4);
        runLua("ui.OnInputModeChanged(" + literal(name) + ")");
        return true;
    }
    yktypes::Log::write(kUiLog, "Input mode changed to '" + name + "'. Warning: Lua handler function not defined!", 4);
    return false;
}

// ---- notifications ----

void UI::onAchievementUnlocked(const ystr& id)
{
    if (hasHook("ui.OnAchievementUnlocked"))
        runLua("ui.OnAchievementUnlocked(" + literal(id) + ")");
    else
        yktypes::Log::write(kUiLog,
                            "WARNING: Unlocked an achievement but unable to notify UI since lua function "
                            "ui.OnAchievementUnlocked() is not defined",
                            4);
}

void UI::onUseItemFail(const ystr& item)
{
    if (hasHook("ui.OnUseItemFail"))
        runLua("ui.OnUseItemFail(" + literal(item) + ")");
}

void UI::onItemAdded(const ystr& item)
{
    if (hasHook("ui.OnItemAdded"))
        runLua("ui.OnItemAdded(" + literal(item) + ")");
}

void UI::onItemRemoved(const ystr& item)
{
    if (hasHook("ui.OnItemRemoved"))
        runLua("ui.OnItemRemoved(" + literal(item) + ")");
}

void UI::startDialog()
{
    if (hasHook("ui.startDialog"))
        runLua("ui.startDialog()");
}

void UI::endDialog()
{
    if (hasHook("ui.endDialog"))
        runLua("ui.endDialog()");
    else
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
        list += literal(reply);
    }
    runLua("ui.displayDialogReplies{" + list + "}");
}

float UI::displayDialog(const ystr& speaker, const ystr& text)
{
    if (!hasHook("ui.displayDialog")) {
        showError("ui.displayDialog() not implemented!");
        return 10000.0f;
    }
    yarray<ystr> results;
    runLuaWithResults("return ui.displayDialog(" + literal(speaker) + "," + literal(text) + ")", results);
    if (results.size() != 1) {
        showError(ystr::format("ui.displayDialog() must return only 1 float value, got %d", int(results.size())));
        return 10000.0f;
    }
    return results[0].toFloat();
}
