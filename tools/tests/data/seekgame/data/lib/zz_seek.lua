-- The hidden object's variable, and the keys the game is given, recorded by the test game's hooks.
vars.create("found_key", "0")

function ui.OnKeyDown(key) recordTrace("keydown " .. key) end
function ui.OnKeyUp(key) recordTrace("keyup " .. key) end
