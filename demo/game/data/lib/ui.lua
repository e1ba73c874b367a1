-- The demo's interface hooks: fonts and variables at set-up, the inventory pane, the dialog box,
-- the scene trace and the combination of items.

function ui.setup()
  font.create("DejaVuSans.ttf", "sans", 24, 1)
  font.create("DejaVuSans-Bold.ttf", "title", 56, 1)
  for _, name in ipairs(demo.variables) do
    vars.create(name, name == "demo_last_scene" and "" or "0")
  end
  -- The match-three board counts its deals here.
  vars.create("inn_dravel_count", "0")
end

function ui.init()
  demo.inventory = object.create("InventoryPane", "inventory", "ui.root", {
    x = 112, y = 668, w = 800, h = 100, visible = false,
  })

  -- The dialog box: the portrait's line and up to three replies.
  demo.dialogBox = object.create("ImageBox", "dialog_box", "ui.root", {
    x = 112, y = 440, w = 800, h = 228, image = "0xF0E6C8", visible = false,
  })
  demo.dialogLine = object.create("Label", "dialog_line", demo.dialogBox, {
    x = 20, y = 10, w = 760, h = 40, text = "", font = "sans", horz_formatting = "left",
    vert_formatting = "center", text_color = "0x402810", hit_test = "disabled",
  })
  demo.replies = {}
  for i = 1, 3 do
    demo.replies[i] = demo.button(demo.dialogBox, "dialog_reply" .. i, 20, 56 + (i - 1) * 56, "",
      function() dialog.chooseReply(i - 1) end, 760)
  end

  profile.load()
end

function ui.OnSceneChanged(name, previous)
  vorn.log("scene " .. name)
  object.setProperty(demo.inventory, "visible", scene.getChapterName() == "house")
end

function ui.startDialog()
  object.setProperty(demo.dialogBox, "visible", true)
  object.setProperty(demo.dialogLine, "text", "")
end

function ui.endDialog()
  object.setProperty(demo.dialogBox, "visible", false)
end

function ui.displayDialogReplies(replies)
  for i, button in ipairs(demo.replies) do
    object.setProperty(button, "visible", replies[i] ~= nil)
    object.setProperty("ui.dialog_reply" .. i .. "_label", "text", replies[i] or "")
  end
end

-- A spoken line stays two seconds; the replies come back when the conversation offers them again.
function ui.displayDialog(speaker, text)
  object.setProperty(demo.dialogLine, "text", speaker .. ": " .. text)
  for _, button in ipairs(demo.replies) do
    object.setProperty(button, "visible", false)
  end
  return 2.0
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

-- Rope and hook make a grapple.
function inv_combine_rope_and_hook()
  inventory.removeItem("rope")
  inventory.removeItem("hook")
  inventory.addItem("grapple")
  vars.demo_grapple = 1
  demo.milestone("grapple")
  scene.reset()
end
