-- The chapter's lib script, run as the chapter loads. An error of a lib script ends the game, so this one
-- raises its hook's error later, from a delayed call, as any other hook's.
local ok, failure = pcall(hostile.at, "g.lib")
if not ok then
  vorn.delayedCall(function() error(failure, 0) end, 0)
end
