// The UI root's cursor: the system cursors read from "data/ui/cursors" at start-up, and the per-frame
// update that asks the game for its cursor mode, rebuilds the cursor object when the mode changes,
// selects the platform cursor and shows it only while the game names one or has no cursor hooks at all.
// Every outside text goes into the generated statements as an escaped literal.

#include <vorn/ui/UI.h>

#include <tarvo/cursor.h>
#include <tarvo/valuetext.h>
#include <tarvo/window.h>
#include <tarvoui/container.h>
#include <vorn/core/Chapter.h>
#include <vorn/core/LuaHook.h>
#include <vorn/core/LuaInterpreter.h>
#include <vorn/ui/DeveloperOverlay.h>
#include <yktypes/exceptions.h>
#include <yktypes/log.h>
#include <yktypes/path.h>

namespace vorn {

namespace {

const char* const kLogTag = "vorn";
const char* const kCursorFolder = "data/ui/cursors";
// The cursor object lies above everything else of the interface.
const int kCursorZOrder = 100000;

} // namespace

void UI::createSystemCursors()
{
    if (!yktypes::ResourceDir::exists(kCursorFolder, true)) {
        // A game that draws its own cursor needs no system cursors: only a game with neither is warned.
        const ystr message = ystr(kCursorFolder) + " not found, skipping system cursor creation";
        if (hasHook("ui.getCursorMode") || hasHook("ui.createCursor"))
            yktypes::Log::write(kLogTag, message, 4);
        else
            yktypes::Log::warn(kLogTag, message);
        return;
    }
    yktypes::Log::write(kLogTag, "creating system cursors", 4);
    for (const ystr& name : yktypes::ResourceDir::directories(kCursorFolder, false)) {
        tarvo::Cursor* cursor = tarvo::loadCursor(ystr(kCursorFolder) + "/" + name + "/" + name);
        if (!cursor)
            continue;
        yktypes::Log::write(kLogTag, "  - " + name, 4);
        auto it = systemCursors.find(name);
        if (it != systemCursors.end())
            delete it->second;
        systemCursors[name] = cursor;
    }
}

void UI::releaseSystemCursors()
{
    // The window must not go on pointing at a cursor deleted here.
    if (tarvo::window) {
        for (auto& entry : systemCursors)
            if (tarvo::window->getCursor() == entry.second)
                tarvo::window->setCursor(nullptr);
    }
    for (auto& entry : systemCursors)
        delete entry.second;
    systemCursors.clear();
}

void UI::updateCursor()
{
    // The developer overlay's debug cursor, when it wants one, comes before the game's.
    const ystr debugName = overlay ? overlay->getCursorName() : ystr();
    ystr mode;
    ystr systemName;
    updateCursorPosition();

    const bool inside = tarvo::window && tarvo::window->isCursorInside();
    if (!debugName.empty()) {
        mode = debugName;
    } else if (inside) {
        yarray<ystr> results;
        callHookWithResults("ui.getCursorMode", results);
        if (!results.empty())
            mode = results[0];
        if (results.size() > 1)
            systemName = results[1];
    }

    const bool systemChanged = getUIIdiom() == UIIdiomPc && systemName != systemCursorName;
    if (mode != cursorMode || systemChanged) {
        if (cursorObject) {
            // Without the hook, or when the hook failed (its error is on the error screen), the engine
            // removes the old cursor: a cursor the failing hook left would stay on the root, frozen
            // beside the new one. A hook that ran to its end decides on its own.
            bool removedByHook = false;
            try {
                removedByHook = LuaInterface::callHook("ui.destroyCursor",
                                                       LuaInterface::objectLookup(cursorObject->getFullName()));
            } catch (const yktypes::exception& e) {
                showError(e.getMessage());
            }
            if (!removedByHook && cursorObject)
                dataset->destroyObjects(cursorObject);
            cursorObject = nullptr;
        }
        if (!mode.empty()) {
            const char* const createHook = "ui.createCursor";
            if (hasHook(createHook) || !debugName.empty()) {
                auto* container =
                    new tarvoui::Container(tarvo::generateName("vorn_cursor"), vtypes::Rectangle(0, 0, 0, 0));
                dataset->registerObjects(container);
                container->setZOrder(kCursorZOrder);
                container->band = kCursorBand;
                container->hitTest = tarvoui::Object::HIT_TEST_DISABLED_RECURSIVE;
                root->attachChild(container);
                cursorObject = container;
                if (!debugName.empty())
                    overlay->createCursor(debugName, container);
                else
                    runLua(LuaInterface::hookStatement(
                        createHook,
                        {mode, LuaInterface::spaced(LuaInterface::objectLookup(container->getFullName()))}));
            } else {
                showError("Unable to create " + mode + " cursor UI, function ui.createCursor() doesn't exist.");
            }
        }
        cursorMode = mode;
        if (systemChanged) {
            systemCursorName = systemName;
            if (systemName == "default") {
                if (tarvo::window)
                    tarvo::window->setCursor(nullptr);
            } else if (!systemName.empty()) {
                auto it = systemCursors.find(systemName);
                if (it == systemCursors.end())
                    showError("Unable to set system cursor '" + systemName + "', cursor not found.");
                else if (tarvo::window)
                    tarvo::window->setCursor(it->second);
            }
        }
    }

    if (cursorObject) {
        const vtypes::Vector2 position = getCursorPosition();
        cursorObject->setPosition(position.x, position.y);
    }

    // A game that names no system cursor draws its own: the platform's stays hidden over the window.
    // A game without cursor hooks draws none, so it keeps the platform's arrow.
    const bool drawsNone = debugName.empty() && !hasHook("ui.getCursorMode");
    const bool visible = !systemName.empty() || drawsNone;
    if (tarvo::window && inside && tarvo::window->isCursorVisible() != visible)
        tarvo::window->setCursorVisible(visible);
}

} // namespace vorn
