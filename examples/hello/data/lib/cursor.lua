-- Hello's cursor: a pointer of its own, and the item the player carries drawn under it.

-- Every frame the engine asks for the cursor's mode. When the mode changes, it makes an empty
-- object that follows the pointer and gives it to ui.createCursor to fill. An item in hand is a mode
-- of its own, so the item's picture moves with the pointer while the player carries it.
function ui.getCursorMode()
  local held = ui.getSelectedItem()
  if held ~= "" then
    return "item:" .. held
  end
  return "arrow"
end

-- The object's (0, 0) is the pointer's tip.
function ui.createCursor(mode, cursor)
  local item = string.match(mode, "^item:(.+)$")
  if item then
    object.create("ImageBox", "", cursor, {x = -32, y = -32, w = 64, h = 64, image = "ui.items/" .. item})
  end
  object.create("ImageBox", "", cursor, {x = 0, y = 0, w = 32, h = 32, image = "ui.pointer"})
end
