-- The demo's interface hooks: fonts and variables at set-up, the inventory pane with its pager, the
-- dialog box, message boxes, the achievement notice, the cursors, the scene trace and the items' uses
-- and combination.

function ui.setup()
  font.create("DejaVuSans.ttf", "sans", 24, 1)
  font.create("DejaVuSans.ttf", "small", 18, 1)
  font.create("DejaVuSans-Bold.ttf", "bold", 24, 1)
  font.create("DejaVuSerif-Bold.ttf", "title", 56, 1)
  for _, name in ipairs(demo.variables) do
    vars.create(name, name == "demo_last_scene" and "" or "0")
  end
  -- The match-three board counts its deals here.
  vars.create("inn_dravel_count", "0")
end

-- The inventory: a wooden shelf along the bottom with three slots a page, the arrows and bullets of
-- its pages, and the name of the item under the pointer.
local PANE_X, PANE_Y, SLOT = 392, 672, 80

local function createInventory()
  demo.shelf = object.create("ImageBox", "inventory_shelf", "ui.root", {
    x = 0, y = 668, w = 1024, h = 100, image = "pane", visible = false,
  })
  for i = 0, 2 do
    object.create("ImageBox", "inventory_well" .. i, demo.shelf, {
      x = PANE_X - 4 + i * SLOT, y = PANE_Y - 672, w = SLOT + 8, h = SLOT + 8, image = "slot", hit_test = "disabled",
    })
  end
  demo.inventory = object.create("InventoryPane", "inventory", demo.shelf, {
    x = PANE_X, y = PANE_Y - 668, w = 3 * SLOT, h = SLOT, font = "small",
  })
  object.create("ImageButton", "pager/left", demo.shelf, {x = PANE_X - 60, y = 20, w = 48, h = 48, image = "page_left"})
  object.create("ImageButton", "pager/right", demo.shelf, {x = PANE_X + 3 * SLOT + 12, y = 20, w = 48, h = 48, image = "page_right"})
  local pager = object.create("Container", "pager", demo.shelf, {x = PANE_X, y = 86, w = 200, h = 14})
  for i = 0, 9 do
    object.create("ImageButton", "pager/bullet" .. i, pager, {
      x = i * 20, y = 0, w = 14, h = 14, image = "bullet_on", pushed_image = "bullet_off",
    })
  end
  demo.rollover = demo.label(demo.shelf, "inventory_name", 212, -40, 600, 36, "", "bold", "0xF8E8C0")
  object.setProperty(demo.inventory, "bullet_pane", "pager")
  object.setProperty(demo.inventory, "bulletPaneOffset", tostring(PANE_X))
  object.setProperty(demo.inventory, "rollover_label", "inventory_name")
end

-- The dialog box: a sheet of parchment with the speaker's name, what is said, and up to three replies,
-- 48 high with a gap of 8 between them.
local function createDialogBox()
  demo.dialogBox = object.create("ImageBox", "dialog_box", "ui.root", {
    x = 112, y = 432, w = 800, h = 228, image = "dialog", visible = false,
  })
  demo.dialogSpeaker = demo.label(demo.dialogBox, "dialog_speaker", 28, 14, 744, 36, "", "bold", "0x6A2A10", "left")
  demo.dialogLine = demo.label(demo.dialogBox, "dialog_line", 28, 56, 744, 150, "", "sans", "0x402810", "left_wrapped")
  demo.replies = {}
  for i = 1, 3 do
    demo.replies[i] = demo.button(demo.dialogBox, "dialog_reply" .. i, 28, 56 + (i - 1) * 56, "",
      function() dialog.chooseReply(i - 1) end, 744, 48)
  end
end

-- The small button that opens the game's menu, in the scenes of the story.
local function createMenuButton()
  demo.menuButton = demo.button("ui.root", "menu_button", 12, 12, "Menu", demo.openMenu, 96, 40)
  object.setProperty(demo.menuButton, "visible", false)
end

function ui.init()
  createInventory()
  createDialogBox()
  createMenuButton()
  profile.load()
end

function ui.OnSceneChanged(name, previous)
  vorn.log("scene " .. name)
  local chapter = scene.getChapterName()
  object.setProperty(demo.shelf, "visible", chapter == "house")
  object.setProperty(demo.menuButton, "visible", chapter == "house" or chapter == "arena")
end

-- The game's menu: a message box of its own type, which the engine shows over everything with the game
-- paused, and closes on a click of any of its buttons. It opens everywhere but on the screens before
-- the story: the landing page, the main menu and the store. A box asked for shows from the next frame
-- on: a menu already waiting in the queue is not asked for again (two presses within a frame would
-- open a second menu when the first closes).
local beforeTheStory = {["menu.KudrelStart"] = true, ["menu.MainMenu"] = true, ["menu.StoreMenu"] = true}

function demo.openMenu()
  if not ui.isMessageBoxActive() and ui.getNumQueuedMessageBoxTypes("menu") == 0 and
      not beforeTheStory[scene.getFullName()] then
    demo.milestone("menu")
    ui.messageBox({type = "menu"})
  end
end

-- Escape (the key code 27) opens the menu, and closes it again. A key held down repeats its
-- ui.OnKeyDown (every 40 ms or so) without a ui.OnKeyUp between: only the first press counts, or a held
-- Escape would open and close the menu ten times a second. (A release the hook misses, under the error
-- screen, costs the next press.)
local escapeDown = false

function ui.OnKeyUp(key)
  if key == 27 then
    escapeDown = false
  end
end

function ui.OnKeyDown(key)
  if key == 27 then
    if escapeDown then
      return
    end
    escapeDown = true
    if ui.getActiveMessageBoxType() == "menu" then
      ui.cancelActiveMessageBox()
    else
      demo.openMenu()
    end
  end
end

function ui.startDialog()
  object.setProperty(demo.dialogBox, "visible", true)
  object.setProperty(demo.dialogSpeaker, "text", demo.speaker or "")
  object.setProperty(demo.dialogLine, "text", "")
end

function ui.endDialog()
  object.setProperty(demo.dialogBox, "visible", false)
end

function ui.displayDialogReplies(replies)
  object.setProperty(demo.dialogLine, "text", "")
  for i, button in ipairs(demo.replies) do
    object.setProperty(button, "visible", replies[i] ~= nil)
    object.setProperty("ui.dialog_reply" .. i .. "_label", "text", replies[i] or "")
  end
end

-- A spoken line stays two seconds under the speaker's name; the replies come back when the
-- conversation offers them again.
function ui.displayDialog(speaker, text)
  object.setProperty(demo.dialogSpeaker, "text", speaker)
  object.setProperty(demo.dialogLine, "text", text)
  for _, button in ipairs(demo.replies) do
    object.setProperty(button, "visible", false)
  end
  return 2.0
end

-- A message box: parchment with a title, the text and OK; the menu: Continue, Main Menu and Quit. The
-- engine makes every button close the box. A closed box lingers a second while it fades, so each
-- box's buttons get names of their own.
local boxes = 0

local function createMenu(root)
  local box = object.create("ImageBox", "", root, {x = 352, y = 204, w = 320, h = 320, image = "ui.message"})
  demo.label(box, "", 20, 16, 280, 40, "Menu", "bold", "0x6A2A10")
  demo.button(box, "menu_continue" .. boxes, 40, 72, "Continue", function() end)
  demo.button(box, "menu_main" .. boxes, 40, 148, "Main Menu", function()
    -- A dialog outlives a change of scene: it would stay over the main menu. A clip's end would lead
    -- elsewhere.
    dialog.stop()
    demo.endClip()
    ui.selectItem("")
    scene.switch("menu.MainMenu")
  end)
  demo.button(box, "menu_quit" .. boxes, 40, 224, "Quit", demo.quit)
end

function ui.createMessageBox(root, kind, params)
  boxes = boxes + 1
  if kind == "menu" then
    createMenu(root)
    return
  end
  local box = object.create("ImageBox", "", root, {x = 232, y = 254, w = 560, h = 260, image = "ui.message"})
  demo.label(box, "", 30, 20, 500, 40, params.title or "", "bold", "0x6A2A10")
  demo.label(box, "", 40, 66, 480, 110, params.text or "", "sans", "0x402810", "center_wrapped")
  demo.button(box, "message_ok" .. boxes, 200, 184, "OK", function() end, 160)
end

-- A short notice at the top when an achievement is unlocked; it fades away after three seconds.
local achievementNames = {
  demo_explorer = "Explorer: the key was found",
  demo_champion = "Champion of the arena",
}

function ui.OnAchievementUnlocked(id)
  vorn.log("demo: achievement " .. id)
  if demo.notice and object.exists(demo.notice) then
    object.destroy(demo.notice)
  end
  local notice = object.create("ImageBox", "achievement_notice", "ui.root", {
    x = 302, y = 16, w = 420, h = 84, image = "ui.notice", hit_test = "disabled_recursive",
  })
  demo.label(notice, "", 84, 10, 312, 28, "Achievement unlocked", "small", "0xE8D090", "left")
  demo.label(notice, "", 84, 38, 312, 36, achievementNames[id] or id, demo.fitFont("bold", achievementNames[id] or id, 312),
    "0xFFFFFF", "left")
  demo.notice = notice
  object.fade(notice, 0, 1, 3)
  vorn.delayedCall(function()
    if object.exists(notice) then
      object.destroy(notice)
    end
  end, 4.5)
end

-- The cursor: an item in hand follows the pointer as its own picture; otherwise the arrow, or look,
-- take or use over what reacts.
-- What is under a pointer that stays put is looked for again only every quarter second.
local cursorAt = {x = -1, y = -1, frames = 0, mode = "arrow"}

function ui.getCursorMode()
  -- Over a message box, the dialog and the clip nothing below reacts: the arrow.
  if ui.isMessageBoxActive() or dialog.isActive() or (demo.clip and object.exists(demo.clip)) then
    return "arrow"
  end
  local held = ui.getSelectedItem()
  if held ~= "" then
    return "item:" .. held
  end
  local x, y = ui.getCursorPos()
  cursorAt.frames = cursorAt.frames - 1
  if x ~= cursorAt.x or y ~= cursorAt.y or cursorAt.frames <= 0 then
    cursorAt.x, cursorAt.y, cursorAt.frames = x, y, 15
    cursorAt.mode = demo.cursorAt(x, y)
  end
  return cursorAt.mode
end

function ui.createCursor(mode, cursor)
  local item = string.match(mode, "^item:(.+)$")
  if item then
    object.create("ImageBox", "", cursor, {x = -32, y = -32, w = 64, h = 64, image = "ui.items/" .. item})
  else
    object.create("ImageBox", "", cursor, {x = 0, y = 0, w = 48, h = 48, image = "ui.cursor_" .. mode})
  end
end

-- The item in hand goes into the trace when it is picked up.
function ui.update(dt)
  local held = ui.getSelectedItem()
  if held ~= demo.held then
    demo.held = held
    if held ~= "" then
      vorn.log("demo: holding " .. held)
    end
  end
end

function ui.OnUseItemFail(item)
  vorn.log("demo: " .. item .. " does not fit there")
end

-- What the items say when used.
function inv_use_item_letter()
  demo.milestone("letter read")
  demo.message("The keeper's letter", "Three things lie hidden in the hall: a key, a rope and a hook. " ..
    "Tie the rope to the hook, and the way to the study is yours.")
end

function inv_use_item_key()
  demo.message("Brass key", "A small key with a worn bow. The lady in the study will know its door.")
end

-- Rope and hook make a grapple.
function inv_combine_rope_and_hook()
  inventory.removeItem("rope")
  inventory.removeItem("hook")
  inventory.addItem("grapple")
  vars.demo_grapple = 1
  demo.milestone("grapple")
  scene.reset()
end
