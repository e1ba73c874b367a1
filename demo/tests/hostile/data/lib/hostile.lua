-- The hostile game: a small game whose hooks and handlers turn on the engine that calls them.
--
-- Every hook and handler the engine calls into this game passes through hostile.at(site, self, parent)
-- first. The test arms one site with one act (hostile.arm); the first time the engine reaches that site
-- afterwards, the hook does the act, logs "hostile: <act> at <site>" and raises. Unarmed, every hook does
-- what an ordinary game's would. The acts: destroy the object the hook was called for (self), its
-- parent, the inventory pane or the children of the scene's root; switch and reset through the queued
-- functions, or through the ones that act at once (to a scene that exists, and to one that does not); add
-- and remove items; close the message boxes; show the game's own loading screen or report its progress;
-- change, remove, create and reset profiles, and unlock an achievement with the current profile removed.
--
-- The game plays with a profile of its own (Home) beside another (Other, which carries an item), and
-- wraps the functions that carry out the queued switch and reset, as a game wraps engine functions to
-- log them. The wrapper may do more before it hands on: the wrapped moment's cases reach their sites from
-- inside it, while the session's queue runs the statement.
--
-- hostile.cases(moment) lists the sites and acts the test tries at each moment of its play;
-- hostile.check() says what of the game's state contradicts what at a case's end.

vars.create("hostile_found", "0")
-- The folder of the profile whose game this is, set as the profile is made.
vars.create("hostile_owner", "")
-- The board counts its deals here.
vars.create("inn_dravel_count", "0")

hostile = {}
local armed = nil
-- A wrapped moment's case: armed only once the wrapper runs, which then reaches for the site.
local armedInWrapper = nil
-- The underscored function an act is calling now, and what acted at once when it should have queued
-- itself (a switch or reset begun inside the call).
local actingCall = nil
local actedAtOnce = nil
-- Whether the achievement an act unlocked is unlocked, as the unlock reported it (nil: none tried).
local medalReported = nil
-- The two profiles' folders.
local home, other

-- The functions that carry out the queued switch and reset, wrapped: the wrapper logs the call and
-- hands on, after reaching a wrapped case's site.
local engineSwitch, engineReset = scene._queued_switchScene, scene._queued_reset
local function wrapper(name)
  vorn.log("hostile: the queue runs " .. name)
  if not armedInWrapper then
    return
  end
  local case = armedInWrapper
  armedInWrapper = nil
  armed = case
  local ok, failure = pcall(case.reach)
  -- A site the wrapper did not reach is not reached from it.
  armed = nil
  if not ok then
    error(failure, 0)
  end
end
function scene._queued_switchScene(...)
  wrapper("scene._queued_switchScene")
  return engineSwitch(...)
end
function scene._queued_reset(...)
  wrapper("scene._queued_reset")
  return engineReset(...)
end

-- Calls an underscored function from an act; a switch or reset that begins inside it acted at once.
local function underscored(name, ...)
  actingCall = name
  local ok, failure = pcall(scene[name], ...)
  actingCall = nil
  if not ok then
    error(failure, 0)
  end
end

-- A switch or reset begins: inside an act's underscored call it acted at once.
local function changeBegins(site)
  if actingCall and not actedAtOnce then
    actedAtOnce = "scene." .. actingCall .. " acted at once at " .. site
  end
end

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
  -- The functions that carry out the queued switch and reset, called from the hook: each queues itself.
  _switch = function() underscored("_queued_switchScene", elsewhere(), 0, "none") end,
  _reset = function() underscored("_queued_reset", scene.getName()) end,
  -- A switch to a scene that does not exist, in another chapter: done at once, it fails with the old
  -- chapter unloaded and no scene active.
  _missing = function()
    underscored("_queued_switchScene", (string.gsub(elsewhere(), "%..*", ".Missing")), 0, "none")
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
  -- The game's own loading screen: shown whole (begun, at 1, finished), at 1, half way.
  loadingScreen = function() vorn.showLoadingScreen("hostile") end,
  loadingDone = function() vorn.updateLoadingScreen(1) end,
  loadingHalf = function() vorn.updateLoadingScreen(0.5) end,
  -- The profiles: a change to the other and back, the current one removed, the other removed, a new
  -- one, the current one reset, and an achievement unlocked after the current one was removed.
  change = function()
    profile.change(other)
    profile.change(home)
  end,
  remove = function() profile.remove(vars.profile_dir) end,
  removeOther = function() profile.remove(other) end,
  create = function() profile.create("Hostile") end,
  reset = function() profile.reset() end,
  medal = function()
    profile.remove(vars.profile_dir)
    local ok, failure = pcall(profile.unlockAchievement, "hostile_medal")
    medalReported = ok
    if not ok then
      error(failure, 0)
    end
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
    -- The profiles' sites: the count hook as a change loads the other profile's items, an
    -- achievement's hook.
    {"item_a_count", own = true, pane = true, profiles = true, reach = function() profile.change(other) end},
    {"ui.OnAchievementUnlocked", profiles = true, reach = function() profile.unlockAchievement("hostile_prize") end},
  },
  -- A switch to a scene of another chapter (the chapter's loading hooks, its lib script, the target
  -- scene's body), and one to a scene of the same chapter (the in-game loading hooks, the target scene's
  -- body). The sites the engine's load runs through (loads) are tried with the game's loading screen and
  -- the profiles' acts too.
  switch = {
    {"Hall.OnDeactivate", reach = switchAway}, {"ui.OnSceneChanging", reach = switchAway},
    {"ui.OnSceneTransitionBegan", reach = switchAway}, {"ui.OnBeginLoading", loads = true, reach = switchAway},
    {"ui.OnUpdateLoading", loads = true, reach = switchAway},
    {"ui.OnUpdateLoading(1)", loads = true, reach = switchAway},
    {"ui.OnFinishLoading", loads = true, reach = switchAway},
    {"g.lib", loads = true, reach = switchAway}, {"Away.body", loads = true, reach = switchAway},
    {"ui.OnSceneActivating", loads = true, reach = switchAway},
    {"Away.OnUpdate", reach = switchAway}, {"Away.OnActivate", reach = switchAway},
    {"ui.OnSceneActivated", reach = switchAway}, {"ui.OnSceneChanged", reach = switchAway},
    {"ui.OnSceneTransitionEnded", reach = switchAway},
    {"ui.OnBeginInGameLoading", loads = true, reach = switchAside},
    {"ui.OnUpdateLoading", loads = true, reach = switchAside},
    {"ui.OnUpdateLoading(1)", loads = true, reach = switchAside}, {"Side.body", loads = true, reach = switchAside},
    {"ui.OnFinishInGameLoading", loads = true, reach = switchAside},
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
  -- The hall, where a reset the queue runs goes through the game's wrapper, which first does what
  -- reaches the site: the count hook inside adding an item, setting the pane's font and creating a
  -- pane, the item's hook, the dialog's start, the pause, the question whether the game may be saved,
  -- the localization's change. Only the functions that carry out the queued switch and reset are tried.
  wrapped = {
    wrapped = true,
    {"item_a_count", reach = function() inventory.addItem("c") end},
    {"item_a_count", reach = function() object.setProperty("ui.inventory", "font", "sans") end},
    {"item_a_count",
     reach = function()
       object.create("InventoryPane", "inventory2", "ui.shelf", {x = 0, y = 8, w = 64, h = 64})
     end},
    {"ui.OnItemAdded", reach = function() inventory.addItem("c") end},
    {"ui.startDialog", reach = function() dialog.start("talk") end},
    {"ui.OnGamePaused", reach = function()
       vorn.pause()
       vorn.unpause()
     end},
    {"ui.canSaveGame", reach = function() profile.save() end},
    {"ui.OnLocalizationChanged", reach = function() vorn.setLocalization("en") end},
  },
}

-- What starts each moment's sites, beyond the test's input: a conversation, a message box.
local starts = {
  dialog = function() dialog.start("talk") end,
  box = function() ui.messageBox({type = "hostile", text = "A box"}) end,
}

-- The acts tried at every site: on the object of the site's own and its parent first (own), then those
-- on the pane, the scene and the items; the loading screen's at a site of a load, the profiles' there and
-- at a site of the profiles; at a wrapped moment only the functions that carry out the queued switch and
-- reset.
local function actsAt(moment, site)
  if moments[moment].wrapped then
    return {"_switch", "_reset", "_missing"}
  end
  local list = {}
  if site.own then
    list = site.own == "self" and {"self"} or {"self", "parent"}
  end
  for _, act in ipairs({"pane", "children", "queued", "_switch", "_reset", "_missing", "items"}) do
    if act ~= "pane" or not site.pane then
      list[#list + 1] = act
    end
  end
  local function add(more)
    for _, act in ipairs(more) do
      list[#list + 1] = act
    end
  end
  if moments[moment].boxes then
    add({"boxes"})
  end
  if site.loads then
    add({"loadingScreen", "loadingDone", "loadingHalf"})
  end
  if site.loads or site.profiles then
    add({"change", "remove", "removeOther", "create", "reset", "medal"})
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
  if moments[moment].wrapped then
    -- Armed in the wrapper of the reset queued here, which reaches for the site.
    armed.reach = site.reach
    armedInWrapper, armed = armed, nil
    scene.reset()
    return "armed"
  end
  if starts[moment] then
    starts[moment]()
  end
  if site.reach then
    site.reach()
  end
  return "armed"
end

-- What of the game's state contradicts what, "" when nothing does: a switch or reset that acted at once
-- inside a hook; a real profile current whose folder does not list it under its name, or whose game is
-- another profile's (a reset one has none); the achievement an act unlocked, unlocked or not against what
-- its unlock reported.
function hostile.check()
  if actedAtOnce then
    return actedAtOnce
  end
  local name = profile.getName()
  if name ~= "DummyProfile" then
    local listed = profile.list()[vars.profile_dir]
    if listed ~= name then
      return "the current profile '" .. name .. "' (profile_dir '" .. tostring(vars.profile_dir) ..
             "') is listed as " .. tostring(listed)
    end
    if vars.hostile_owner ~= "" and vars.hostile_owner ~= vars.profile_dir then
      return "the current profile '" .. name .. "' (profile_dir '" .. tostring(vars.profile_dir) ..
             "') holds the game of " .. tostring(vars.hostile_owner)
    end
  end
  if medalReported ~= nil and profile.isAchievementUnlocked("hostile_medal") ~= medalReported then
    return "hostile_medal's unlock " .. (medalReported and "succeeded" or "failed") ..
           ", and it is " .. (medalReported and "locked" or "unlocked")
  end
  return ""
end

-- ---- the interface ----

function ui.setup()
  font.create("DejaVuSans.ttf", "sans", 16, 1)
end

-- The inventory pane on a shelf of the interface, with two items: three slots of 64 pixels from (224,
-- 408).
-- The profiles: Home, where the game plays, and Other, which carries the items a and c.
function ui.init()
  object.create("Container", "shelf", "ui.root", {x = 0, y = 400, w = 640, h = 80})
  object.create("InventoryPane", "inventory", "ui.shelf", {x = 224, y = 8, w = 192, h = 64})
  home = profile.create("Home")
  other = profile.create("Other")
  profile.change(other)
  vars.set("hostile_owner", other)
  inventory.addItem("a")
  inventory.addItem("c")
  profile.save()
  profile.change(home)
  vars.set("hostile_owner", home)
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
function ui.OnSceneChanging(target, current)
  changeBegins("ui.OnSceneChanging")
  hostile.at("ui.OnSceneChanging")
end
function ui.OnSceneTransitionBegan(target, transition, seconds) hostile.at("ui.OnSceneTransitionBegan") end
function ui.OnSceneTransitionEnded() hostile.at("ui.OnSceneTransitionEnded") end
function ui.OnSceneActivating(name) hostile.at("ui.OnSceneActivating") end
function ui.OnSceneActivated(name) hostile.at("ui.OnSceneActivated") end
function ui.OnSceneChanged(name, previous) hostile.at("ui.OnSceneChanged") end
function ui.OnSceneResetting()
  changeBegins("ui.OnSceneResetting")
  hostile.at("ui.OnSceneResetting")
end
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
function ui.OnLocalizationChanged(previous) hostile.at("ui.OnLocalizationChanged") end
function ui.OnAchievementUnlocked(id) hostile.at("ui.OnAchievementUnlocked") end
function ui.canSaveGame()
  hostile.at("ui.canSaveGame")
  return 1
end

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
