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

-- A scene of the story was reached: Continue comes back here.
function demo.reach(sceneName)
  if vars.demo_last_scene == sceneName then
    return
  end
  vars.demo_last_scene = sceneName
  demo.milestone("scene " .. sceneName, "demo_last_scene")
end

-- A button: the interface's button picture with a centred label; the handler runs on a click.
function demo.button(parent, name, x, y, text, handler, width)
  local w = width or 240
  local button = object.create("ImageBox", name, parent, {x = x, y = y, w = w, h = 56, image = "ui.button"})
  object.create("Label", name .. "_label", button, {
    x = 0, y = 0, w = w, h = 56, text = text, font = "sans", horz_formatting = "center",
    vert_formatting = "center", text_color = "0xFFFFFF", hit_test = "disabled",
  })
  object.assignEvent(button, "Click", function()
    sound.play("ui.click")
    handler()
  end)
  return button
end

-- A line of text.
function demo.label(parent, name, x, y, w, h, text, font, colour)
  return object.create("Label", name, parent, {
    x = x, y = y, w = w, h = h, text = text, font = font or "sans", horz_formatting = "center",
    vert_formatting = "center", text_color = colour or "0xFFFFFF", hit_test = "disabled",
  })
end
