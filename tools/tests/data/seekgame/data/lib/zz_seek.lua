-- The hidden object's variable, and the keys the game is given, written to the trace file.
vars.create("found_key", "0")

local function note(line)
  local name = os.getenv("VORN_TRACE")
  if name and name ~= "" then
    local file = io.open(name, "a")
    if file then
      file:write(line, "\n")
      file:close()
    end
  end
end

function ui.OnKeyDown(key) note("keydown " .. key) end
function ui.OnKeyUp(key) note("keyup " .. key) end
