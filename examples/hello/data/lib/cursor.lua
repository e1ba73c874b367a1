-- Hello's cursor: a pointer of its own, a hand over what can be taken, and the item the player
-- carries drawn under it.

-- Whether the pointer lies on an object. The engine raises HoverStarted and HoverFinished on an
-- ImageBox or a HiddenObject only when the button goes down or up, so a pointer that changes over
-- an object asks every frame where it is. The pointer's place, in the root's space, is turned into
-- the object's own space (0 to w, 0 to h), which stays right when a resized window scales the root.
local function pointerOn(name)
  local x, y = ui.getCursorPos()
  x, y = util.transformPoint(x, y, "ui.root", name)
  return x >= 0 and x < object.getProperty(name, "w") and y >= 0 and y < object.getProperty(name, "h")
end

-- Every frame the engine asks for the cursor's mode. When the mode changes, it makes an empty
-- object that follows the pointer and gives it to ui.createCursor to fill. An item in hand is a mode
-- of its own, so the item's picture moves with the pointer while the player carries it.
function ui.getCursorMode()
  local held = ui.getSelectedItem()
  if held ~= "" then
    return "item:" .. held
  end
  -- The lantern lies in the garden until it is found; over a message box the pointer stays an arrow.
  if scene.getFullName() == "hello.Garden" and object.exists("lantern") and not ui.isMessageBoxActive()
      and pointerOn("lantern") then
    return "hand"
  end
  return "arrow"
end

-- The object's (0, 0) is the pointer's tip; the hand's finger points there.
function ui.createCursor(mode, cursor)
  local item = string.match(mode, "^item:(.+)$")
  if item then
    object.create("ImageBox", "", cursor, {x = -32, y = -32, w = 64, h = 64, image = "ui.items/" .. item})
  end
  if mode == "hand" then
    object.create("ImageBox", "", cursor, {x = -10, y = 0, w = 32, h = 32, image = "ui.hand"})
  else
    object.create("ImageBox", "", cursor, {x = 0, y = 0, w = 32, h = 32, image = "ui.pointer"})
  end
end
