-- The hidden object's variable, and what the game is given, recorded by the test game's hooks: keys,
-- the second button, touches, input modes, where the pointer is whenever that changes, and the scene's
-- zoom. Q ends the game.
vars.create("found_key", "0")

function ui.OnKeyDown(key)
  recordTrace("keydown " .. key)
  if key == 81 then
    vorn.endProgram()
  end
end
function ui.OnKeyUp(key) recordTrace("keyup " .. key) end
function ui.OnAltPointerReleased(button) recordTrace("altreleased " .. button) end
function ui.OnTouch(points) recordTrace("touches " .. #points) end
function ui.OnInputModeChanged(mode) recordTrace("mode " .. mode) end

local recordUpdate = ui.update
local last = {}
local function recordChange(kind, text)
  if last[kind] ~= text then
    last[kind] = text
    recordTrace(kind .. " " .. text)
  end
end
function ui.update(dt)
  recordUpdate(dt)
  local x, y = ui.getCursorPos()
  recordChange("pointer", string.format("%d,%d", x, y))
  if scene.getName() == "room" then
    recordChange("scale", object.getProperty("room_sceneRootObject", "scale"))
  end
end
