-- The demo's shared script: its fonts, state variables, the trace of milestones and saving, and the
-- button every scene uses.

demo = {}

-- The game's state, saved with the profile. The first names are the ones the debug panel shows.
demo.variables = {
  "demo_found_key", "demo_found_rope", "demo_found_hook", "demo_grapple", "demo_talked",
  "demo_clip_seen", "demo_match3_won", "demo_unlocked", "demo_last_scene",
}

-- A milestone goes into the log (the trace a test reads) and is saved with the current profile.
-- The variables named after it are synchronised first, so they are saved even while a transition,
-- a dialog or a scene lock holds the rest of the state back.
function demo.milestone(name, ...)
  vorn.log("demo: " .. name)
  if profile.getName() ~= "DummyProfile" then
    for _, var in ipairs({...}) do
      profile.sync(var)
    end
    profile.save()
  end
end

-- A milestone whose save copies every variable into the profile first. A save copies none while the
-- game is paused (as it is under a message box), a dialog runs, a scene changes or the scene is
-- locked: without the copy, what changed since the last save is lost.
function demo.milestoneSavingAll(name)
  if profile.getName() ~= "DummyProfile" then
    profile.sync()
  end
  demo.milestone(name)
end

-- Quit, from the menu's box or a scene's button: the last save keeps everything.
function demo.quit()
  demo.milestoneSavingAll("quit")
  vorn.endProgram()
end

-- A scene of the story was reached: Continue comes back here.
function demo.reach(sceneName)
  if vars.demo_last_scene == sceneName then
    return
  end
  vars.demo_last_scene = sceneName
  demo.milestone("scene " .. sceneName, "demo_last_scene")
end

-- A button: the interface's button picture, brighter while the pointer is over it, with a centred
-- label; the handler runs on a click. It is 240 x 56 unless told otherwise.
function demo.button(parent, name, x, y, text, handler, width, height)
  local w, h = width or 240, height or 56
  local button = object.create("ImageButton", name, parent, {
    x = x, y = y, w = w, h = h, image = "ui.button", hover_image = "ui.button_hover",
  })
  object.create("Label", name .. "_label", button, {
    x = 0, y = 0, w = w, h = h, text = text, font = h < 56 and "small" or "sans", horz_formatting = "center",
    vert_formatting = "center", text_color = "0xFFFFFF", hit_test = "disabled",
  })
  object.assignEvent(button, "Click", function()
    sound.play("ui.click")
    handler()
  end)
  return button
end

-- The font that fits a line of text into a width: the font itself, or the font scaled down.
function demo.fitFont(name, text, width)
  local natural = font.getTextWidth(name, text)
  if natural <= width then
    return name
  end
  return string.format("%s:%.3f", name, width / natural)
end

-- A line of text.
function demo.label(parent, name, x, y, w, h, text, font, colour, formatting)
  return object.create("Label", name, parent, {
    x = x, y = y, w = w, h = h, text = text, font = font or "sans", horz_formatting = formatting or "center",
    vert_formatting = "center", text_color = colour or "0xFFFFFF", hit_test = "disabled",
  })
end

-- What reacts under the pointer, and the cursor it shows: "take" for what can be picked up, "look"
-- for what can be looked at, "use" for what can be opened or gone through. Scenes mark their objects
-- with demo.hotspot; the study's regions are the action map's colours in demo.regions.
demo.hotspots = {}
demo.regions = {}

function demo.hotspot(target, cursor)
  demo.hotspots[rawget(target, "__name")] = cursor
  return target
end

local function shown(target)
  return object.getProperty(target, "visible") == true
end

-- Whether an object covers a point of the root's space, and the point in the object's own space (0 to
-- w, 0 to h). The engine turns the point from one space into the other: object.getBoundingRect gives
-- window pixels, which stop being the root's once a resized window has the root scaled to fill it.
local function covers(target, x, y)
  local px, py = util.transformPoint(x, y, "ui.root", target)
  local inside = px >= 0 and py >= 0 and px < object.getProperty(target, "w") and py < object.getProperty(target, "h")
  return inside, px, py
end

-- Whether a point of the root's space lies on an item the inventory shows: on the slot of an item the
-- player carries, on the page the pane shows. The pane's click overlay lies above its slots, so what
-- object.getChildUnderPoint finds there is always the overlay: the pane names each item's slot and
-- page instead. The slots of the other pages lie beside the pane, scrolled out of it, over the
-- pager's arrows and the shelf.
local function onShownItem(x, y)
  if not shown(demo.shelf) or not covers(demo.inventory, x, y) then
    return false
  end
  local page = object.getProperty(demo.inventory, "currentPage")
  for item in string.gmatch(tostring(vars.items), "[^,]+") do
    local slot = object.getProperty(demo.inventory, "itemObject:" .. item)
    if slot ~= "" and object.getProperty(demo.inventory, "itemPage:" .. item) == page and covers(slot, x, y) then
      return true
    end
  end
  return false
end

-- The cursor for a point of the interface, in the root's space (as ui.getCursorPos gives it): over a
-- marked object of the scene, over an item of the inventory, over a region of the scene's action map;
-- otherwise the arrow.
function demo.cursorAt(x, y)
  for name, cursor in pairs(demo.hotspots) do
    if not object.exists(name) then
      demo.hotspots[name] = nil
    elseif shown(name) and covers(name, x, y) then
      return cursor
    end
  end
  if onShownItem(x, y) then
    return "take"
  end
  -- The action map takes a point of the view: the engine's viewport covers the root, unscaled, so its
  -- space is the root's.
  local ok, colour = pcall(scene.getActionMapColorAt, x, y)
  return ok and demo.regions[colour] or "arrow"
end

-- Ends the clip that plays (demo.clip: what shows it), if one does. A switch the game's menu asks for
-- ends it first: the clip plays on under the switch's fade, and its end would ask for a switch of its
-- own, which would replace the menu's.
function demo.endClip()
  if demo.clip and object.exists(demo.clip) then
    object.destroy(demo.clip)
  end
end

-- A conversation with someone: the dialog box names them above what they say.
function demo.talk(speaker, name)
  demo.speaker = speaker
  dialog.start(name)
end

-- A short message in a box with an OK button (built by ui.createMessageBox).
function demo.message(title, text)
  ui.messageBox({type = "message", title = title, text = text})
end
