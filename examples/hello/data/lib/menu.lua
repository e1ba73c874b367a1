-- Hello's menu: Escape (key code 27) opens it, a message box that the game draws itself. While a box
-- shows, the game is paused; a click on any of its buttons closes it, after the button's function ran.

-- A button: an ImageButton, with a picture for each state (plain colours here), and a label on it
-- that lets the clicks through to the button.
local function menuButton(box, y, text, action)
  local button = object.create("ImageButton", "", box, {
    x = 40, y = y, w = 240, h = 48, image = "0x30405A", hover_image = "0x4A6490", pushed_image = "0x1C2636",
  })
  object.create("Label", "", button, {
    x = 0, y = 0, w = 240, h = 48, text = text, font = "sans", horz_formatting = "center",
    vert_formatting = "center", text_color = "0xFFFFFF", hit_test = "disabled",
  })
  object.assignEvent(button, "Click", action)
end

-- A box pauses the game, and while the game is paused a save copies no variable into the profile:
-- it would keep what the profile held before. A save from a box's button copies them first.
local function save()
  profile.sync()
  profile.save()
end

-- Builds every box the game shows (Hello's only one is its menu) on `root`, which covers the screen.
-- The objects of a box are named "": the engine names each itself. A closed box stays a second
-- while it fades, and a name of the game's own would still be taken when the box opens again.
function ui.createMessageBox(root, kind, fields)
  local box = object.create("ImageBox", "", root, {x = 240, y = 150, w = 320, h = 260, image = "0x101820E8"})
  menuButton(box, 40, "Continue", function() end)
  -- A new game, saved at once. A dialog goes on across a scene switch: a menu that switches scenes
  -- stops it first.
  menuButton(box, 110, "Start over", function()
    if dialog.isActive() then
      dialog.stop()
    end
    ui.selectItem("")
    inventory.clear()
    vars.hello_lantern = 0
    save()
    scene.switch("hello.Garden")
  end)
  menuButton(box, 180, "Quit", function()
    save()
    vorn.endProgram()
  end)
end

-- A key held down repeats: while the menu shows, Escape does nothing more. A box shows from the next
-- frame on, so a menu may also wait in the queue: the count of menus takes both in.
function ui.OnKeyDown(key)
  if key == 27 and ui.getNumQueuedMessageBoxTypes("menu") == 0 then
    vorn.log("hello: menu")
    ui.messageBox({type = "menu"})
  end
end
