-- Hello's shared script: every file of data/lib runs once at start-up, before the first scene.

-- The game's state variables are created here, before the interface starts.
vars.create("hello_lantern", "0")

-- Runs while the interface is set up: register the fonts. The first one becomes the default font.
function ui.setup()
  font.create("DejaVuSans.ttf", "sans", 28, 1)
end

-- Runs once the interface is ready: the inventory pane, on the interface so that it stays across
-- scenes. Its height is the size of a slot; 192 wide, it holds three.
function ui.init()
  object.create("InventoryPane", "inventory", "ui.root", {x = 304, y = 526, w = 192, h = 64})
end

-- Runs after every scene change; the log line is what the example's test reads back.
function ui.OnSceneChanged(name, previous)
  vorn.log("hello: scene " .. name)
end

-- A line of text in the default font.
function hello_label(name, x, y, w, text)
  return object.create("Label", name, nil, {
    x = x, y = y, w = w, h = 40, text = text, font = "sans", horz_formatting = "center",
    vert_formatting = "center", text_color = "0xFFFFFF", hit_test = "disabled",
  })
end
