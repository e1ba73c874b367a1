-- Hello's shared script: every file of data/lib runs once at start-up, before the first scene.

-- The game's state variables are created here, before the interface starts.
vars.create("hello_lantern", "0")

-- Runs while the interface is set up: register the fonts. The first one becomes the default font.
function ui.setup()
  font.create("DejaVuSans.ttf", "sans", 28, 1)
end

-- Runs once the interface is ready. The player's profile: the last one, or a new one on the first
-- run; until a profile is loaded the game runs on a placeholder named "DummyProfile" that saves
-- nothing. Then the inventory pane, on the interface so that it stays across scenes: its height is
-- the size of a slot, and 192 wide it holds three. Above it a label shows the name of the item under
-- the pointer, the text obj_<item> of data/ui/texts.
function ui.init()
  if not profile.load() then
    profile.change(profile.create("Player"))
  end
  vorn.log("hello: profile " .. profile.getName())
  object.create("Label", "item_name", "ui.root", {
    x = 304, y = 486, w = 192, h = 36, text = "", font = "sans", horz_formatting = "center",
    vert_formatting = "center", text_color = "0xFFFFFF", hit_test = "disabled",
  })
  object.create("InventoryPane", "inventory", "ui.root", {
    x = 304, y = 526, w = 192, h = 64, rollover_label = "item_name",
  })
end

-- Runs after every scene change; the log line is what the example's test reads back.
function ui.OnSceneChanged(name, previous)
  vorn.log("hello: scene " .. name)
end

-- Runs when profile.unlockAchievement unlocks one of the achievements of cfg/achievements.cfg.
function ui.OnAchievementUnlocked(id)
  vorn.log("hello: achievement " .. id)
end

-- A line of text in the default font.
function hello_label(name, x, y, w, text)
  return object.create("Label", name, nil, {
    x = x, y = y, w = w, h = 40, text = text, font = "sans", horz_formatting = "center",
    vert_formatting = "center", text_color = "0xFFFFFF", hit_test = "disabled",
  })
end
