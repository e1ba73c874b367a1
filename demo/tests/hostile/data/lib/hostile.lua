-- The hostile game: a small game whose hooks and handlers turn on the engine that calls them.
--
-- Every hook and handler the engine calls into this game passes through hostile.at(site, self, parent)
-- first. The test arms one site with one act (hostile.arm); the first time the engine reaches that site
-- afterwards, the hook does the act, logs "hostile: <act> at <site>" and raises. Unarmed, every hook does
-- what an ordinary game's would. The acts: destroy the object the hook was called for (self), its
-- parent, the inventory pane or the children of the scene's root; switch and reset through the queued
-- functions, or through the ones that act at once (to a scene that exists, and to one that does not); add
-- and remove items; close the message boxes.
--
-- hostile.cases(moment) lists the sites and acts the test tries at each moment of its play.

vars.create("hostile_found", "0")
-- The board counts its deals here.
vars.create("inn_dravel_count", "0")

hostile = {}
local armed = nil

-- Where a switch goes from the current scene: another chapter's scene, so that the switch unloads one
-- chapter and loads another.
local function elsewhere()
  if scene.getChapterName() == "h" then
    return "g.Away"
  end
  return "h.Hall"
end

local acts = {
  self = function(self) object.destroy(self) end,
  parent = function(self, parent) object.destroy(parent) end,
  pane = function() object.destroy("ui.inventory") end,
  children = function() object.destroyChildren(scene.getFullName() .. "_sceneRootObject") end,
  -- A reset and a switch, queued for the session's next step.
  queued = function()
    scene.reset()
    scene.switch({scene = elsewhere(), effect = "fade", time = 0.2})
  end,
  _switch = function() scene._queued_switchScene(elsewhere(), 0, "none") end,
  _reset = function() scene._queued_reset(scene.getName()) end,
  -- A switch at once to a scene that does not exist, in another chapter: it fails with the old chapter
  -- unloaded and no scene active.
  _missing = function()
    scene._queued_switchScene((string.gsub(elsewhere(), "%..*", ".Missing")), 0, "none")
  end,
  items = function()
    inventory.addItem("b")
    inventory.removeItem("a")
  end,
  -- The message box shown closed, and those waiting dropped.
  boxes = function()
    ui.cancelActiveMessageBox()
    ui.clearQueuedMessageBoxes()
  end,
}

-- The hook of a site begins with this. self and parent: the object the hook was called for and its
-- parent, as objects or full names (nil for a hook called for none).
function hostile.at(site, self, parent)
  if not armed or armed.site ~= site then
    return
  end
  local act = armed.act
  self = armed.self or self
  parent = armed.parent or parent
  armed = nil
  vorn.log("hostile: " .. act .. " at " .. site)
  acts[act](self, parent)
  error("hostile: raised after " .. act .. " at " .. site)
end

-- ---- the sites ----

local function switchAway()
  scene.switch({scene = "g.Away", effect = "fade", time = 0.2})
end

local function switchAside()
  scene.switch({scene = "h.Side", effect = "fade", time = 0.2})
end

-- A move on the board that makes a row of three: its two gems pressed one after the other. Nothing
-- without a board.
function hostile.playBoardMove()
  local columns, rows = _G.b.Board._match3_columns, _G.b.Board._match3_rows
  local function gem(column, row)
    return "b.gem__" .. column .. "_" .. row
  end
  local kinds = {}
  for column = 0, columns - 1 do
    kinds[column] = {}
    for row = 0, rows - 1 do
      if not object.exists(gem(column, row)) then
        return
      end
      kinds[column][row] = string.sub(object.getProperty(gem(column, row), "image"), -1)
    end
  end
  local function kind(column, row)
    return kinds[column] and kinds[column][row]
  end
  local function makesRow()
    for column = 0, columns - 1 do
      for row = 0, rows - 1 do
        local k = kind(column, row)
        if (kind(column + 1, row) == k and kind(column + 2, row) == k) or
           (kind(column, row + 1) == k and kind(column, row + 2) == k) then
          return true
        end
      end
    end
    return false
  end
  for column = 0, columns - 1 do
    for row = 0, rows - 1 do
      for _, step in ipairs({{1, 0}, {0, 1}}) do
        local c, r = column + step[1], row + step[2]
        if kind(c, r) then
          kinds[column][row], kinds[c][r] = kinds[c][r], kinds[column][row]
          local found = makesRow()
          kinds[column][row], kinds[c][r] = kinds[c][r], kinds[column][row]
          if found then
            object.triggerEvent(gem(column, row), "MouseDown")
            object.triggerEvent(gem(c, r), "MouseDown")
            return
          end
        end
      end
    end
  end
end

-- Each moment's call sites. A site: its name (what its hook passes to hostile.at) and reach (what a
-- script does to reach it; nothing when the test's input does). A site whose hook is called for an
-- object of its own (own) is tried with the acts on that object and on its parent ("self": on the
-- object only), self and parent naming them when the hook cannot; pane marks a site whose object is the
-- pane itself.
local moments = {
  -- The hall, played with the pointer and a key: the handlers of its objects (a function, Lua text, an
  -- action map's region in the scene and one in a named environment, a hidden object's find, an
  -- animator's function), the scene's and the interface's hooks of input and of every frame, the reset
  -- the find makes, a delayed call. The interface's idiom is asked for once a frame, by whichever engine
  -- code asks first.
  hall = {
    {"Hall.OnUpdate"}, {"ui.getUIIdiomOverride"}, {"ui.OnPointerPressed"}, {"Hall.OnPointerPressed"},
    {"ui.OnPointerReleased"}, {"Hall.OnPointerReleased"}, {"ui.OnKeyDown"},
    {"button", own = true}, {"text", own = true}, {"map", own = true}, {"map2", own = true},
    {"found", own = true}, {"animator", own = true},
    {"ui.OnSceneResetting"}, {"Hall.body"}, {"Hall.OnActivate"}, {"ui.OnSceneReset"},
    {"delayed call", reach = function() scene.delayedCall(function() hostile.at("delayed call") end, 0.05) end},
  },
  -- The inventory: the pane's count hook reached through the items' variable, the pane's font and a new
  -- pane (self: that pane); items used and combined on the pane; the item hooks of the interface; the
  -- cursor's hooks as an item is taken in hand.
  pane = {
    {"item_a_count", own = true, pane = true, reach = function() inventory.addItem("c") end},
    {"item_a_count", own = true, pane = true, reach = function() inventory.removeItem("b") end},
    {"item_a_count", own = true, pane = true,
     reach = function() object.setProperty("ui.inventory", "font", "sans") end},
    {"item_a_count", own = true, self = "ui.inventory2",
     reach = function()
       object.create("InventoryPane", "inventory2", "ui.shelf", {x = 0, y = 8, w = 64, h = 64})
     end},
    {"inv_use_item_a", own = true, pane = true}, {"inv_combine_a_and_b", own = true, pane = true},
    {"ui.OnItemAdded", reach = function() inventory.addItem("c") end},
    {"ui.OnItemRemoved", reach = function() inventory.removeItem("b") end},
    {"ui.OnUseItemFail"}, {"ui.getCursorMode"}, {"ui.updateCursorPosition"},
    {"ui.createCursor", own = "self"}, {"ui.destroyCursor", own = "self"},
  },
  -- A switch to a scene of another chapter (the chapter's loading hooks), and one to a scene of the same
  -- chapter (the in-game loading hooks).
  switch = {
    {"Hall.OnDeactivate", reach = switchAway}, {"ui.OnSceneChanging", reach = switchAway},
    {"ui.OnSceneTransitionBegan", reach = switchAway}, {"ui.OnBeginLoading", reach = switchAway},
    {"ui.OnUpdateLoading", reach = switchAway}, {"ui.OnUpdateLoading(1)", reach = switchAway},
    {"ui.OnFinishLoading", reach = switchAway},
    {"Away.body", reach = switchAway}, {"ui.OnSceneActivating", reach = switchAway},
    {"Away.OnUpdate", reach = switchAway}, {"Away.OnActivate", reach = switchAway},
    {"ui.OnSceneActivated", reach = switchAway}, {"ui.OnSceneChanged", reach = switchAway},
    {"ui.OnSceneTransitionEnded", reach = switchAway},
    {"ui.OnBeginInGameLoading", reach = switchAside}, {"ui.OnUpdateLoading", reach = switchAside},
    {"ui.OnUpdateLoading(1)", reach = switchAside}, {"ui.OnFinishInGameLoading", reach = switchAside},
  },
  -- A conversation: the dialog's own functions and the interface's dialog hooks.
  dialog = {
    {"ui.startDialog"}, {"main"}, {"ui.displayDialogReplies"}, {"reply"}, {"ui.displayDialog"},
    {"sequence"}, {"ui.endDialog"},
  },
  -- A message box the game draws (self: the box's root), and its button; here the hooks close the boxes
  -- too.
  box = {
    boxes = true,
    {"ui.OnGamePaused"}, {"ui.createMessageBox", own = "self"}, {"box button", own = true},
    {"ui.OnGameUnpaused"},
  },
  -- The match-three board, and a move on it that wins.
  board = {
    {"Board.OnUpdate"}, {"Board.OnSolved", reach = hostile.playBoardMove},
  },
}

-- What starts each moment's sites, beyond the test's input: a conversation, a message box.
local starts = {
  dialog = function() dialog.start("talk") end,
  box = function() ui.messageBox({type = "hostile", text = "A box"}) end,
}

-- The acts tried at every site: on the object of the site's own and its parent first (own), then those
-- on the pane, the scene and the items.
local function actsAt(moment, site)
  local list = {}
  if site.own then
    list = site.own == "self" and {"self"} or {"self", "parent"}
  end
  for _, act in ipairs({"pane", "children", "queued", "_switch", "_reset", "_missing", "items"}) do
    if act ~= "pane" or not site.pane then
      list[#list + 1] = act
    end
  end
  if moments[moment].boxes then
    list[#list + 1] = "boxes"
  end
  return list
end

-- The moment's cases, one a line: "<site's index> <act> <site>".
function hostile.cases(moment)
  local lines = {}
  for index, site in ipairs(moments[moment]) do
    for _, act in ipairs(actsAt(moment, site)) do
      lines[#lines + 1] = index .. " " .. act .. " " .. site[1]
    end
  end
  return table.concat(lines, "\n")
end

-- Arms the moment's site of that index with the act, then reaches for it.
function hostile.arm(moment, index, act)
  local site = moments[moment][index]
  assert(site and acts[act], "no such site or act")
  armed = {site = site[1], act = act, self = site.self, parent = site.parent}
  if starts[moment] then
    starts[moment]()
  end
  if site.reach then
    site.reach()
  end
  return "armed"
end

-- ---- the interface ----

function ui.setup()
  font.create("DejaVuSans.ttf", "sans", 16, 1)
end

-- The inventory pane on a shelf of the interface, with two items: three slots of 64 pixels from (224,
-- 408).
function ui.init()
  object.create("Container", "shelf", "ui.root", {x = 0, y = 400, w = 640, h = 80})
  object.create("InventoryPane", "inventory", "ui.shelf", {x = 224, y = 8, w = 192, h = 64})
  inventory.addItem("a")
  inventory.addItem("b")
end

function ui.getUIIdiomOverride()
  hostile.at("ui.getUIIdiomOverride")
  return "pc"
end
function ui.OnPointerPressed() hostile.at("ui.OnPointerPressed") end
function ui.OnPointerReleased() hostile.at("ui.OnPointerReleased") end
function ui.OnKeyDown(key) hostile.at("ui.OnKeyDown") end
function ui.OnSceneChanging(target, current) hostile.at("ui.OnSceneChanging") end
function ui.OnSceneTransitionBegan(target, transition, seconds) hostile.at("ui.OnSceneTransitionBegan") end
function ui.OnSceneTransitionEnded() hostile.at("ui.OnSceneTransitionEnded") end
function ui.OnSceneActivating(name) hostile.at("ui.OnSceneActivating") end
function ui.OnSceneActivated(name) hostile.at("ui.OnSceneActivated") end
function ui.OnSceneChanged(name, previous) hostile.at("ui.OnSceneChanged") end
function ui.OnSceneResetting() hostile.at("ui.OnSceneResetting") end
function ui.OnSceneReset() hostile.at("ui.OnSceneReset") end
function ui.OnBeginLoading(chapter) hostile.at("ui.OnBeginLoading") end
-- The last report of a load (its 1) is a site of its own.
function ui.OnUpdateLoading(progress)
  hostile.at(progress == 1 and "ui.OnUpdateLoading(1)" or "ui.OnUpdateLoading")
end
function ui.OnFinishLoading(chapter) hostile.at("ui.OnFinishLoading") end
function ui.OnBeginInGameLoading(from, to, transition) hostile.at("ui.OnBeginInGameLoading") end
function ui.OnFinishInGameLoading() hostile.at("ui.OnFinishInGameLoading") end
function ui.OnItemAdded(item) hostile.at("ui.OnItemAdded") end
function ui.OnItemRemoved(item) hostile.at("ui.OnItemRemoved") end
function ui.OnUseItemFail(item) hostile.at("ui.OnUseItemFail") end
function ui.OnGamePaused() hostile.at("ui.OnGamePaused") end
function ui.OnGameUnpaused() hostile.at("ui.OnGameUnpaused") end

-- The pane's hooks: the first item counts two.
function item_a_count()
  hostile.at("item_a_count", "ui.inventory", "ui.shelf")
  return 2
end
function inv_use_item_a() hostile.at("inv_use_item_a", "ui.inventory", "ui.shelf") end
function inv_combine_a_and_b() hostile.at("inv_combine_a_and_b", "ui.inventory", "ui.shelf") end

-- The cursor: a white square, or the picture of the item held.
function ui.getCursorMode()
  hostile.at("ui.getCursorMode")
  local held = ui.getSelectedItem()
  return held ~= "" and "item:" .. held or "arrow"
end

function ui.createCursor(mode, cursor)
  hostile.at("ui.createCursor", cursor)
  local item = string.match(mode, "^item:(.+)$")
  local image = item and "ui.items/" .. item or "0xFFFFFF"
  object.create("ImageBox", "", cursor, {x = 0, y = 0, w = 16, h = 16, image = image})
end

function ui.destroyCursor(cursor)
  hostile.at("ui.destroyCursor", cursor)
  object.destroy(cursor)
end

function ui.updateCursorPosition(x, y) hostile.at("ui.updateCursorPosition") end

-- The dialog's view: each offer of replies is answered with the first reply a moment later, each line
-- stays a tenth of a second.
function ui.startDialog() hostile.at("ui.startDialog") end
function ui.endDialog() hostile.at("ui.endDialog") end
function ui.displayDialogReplies(replies)
  vorn.delayedCall("dialog.chooseReply(0)", 0.05)
  hostile.at("ui.displayDialogReplies")
end
function ui.displayDialog(speaker, text)
  hostile.at("ui.displayDialog")
  return 0.1
end

-- A message box: a frame in the middle of the screen with one button, which closes it.
function ui.createMessageBox(root, type, fields)
  hostile.at("ui.createMessageBox", root)
  local frame = object.create("ImageBox", "", root, {x = 220, y = 160, w = 200, h = 160, image = "0xE0D0B0"})
  local button = object.create("ImageBox", "", frame, {x = 60, y = 100, w = 80, h = 40, image = "0x806040"})
  object.assignEvent(button, "Click", function() hostile.at("box button", button, frame) end)
end
