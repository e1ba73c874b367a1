-- The store's Unlock button calls this: the demo has nothing to sell, so buying only unlocks, and a
-- message box says so.
function onBuy()
  vars.demo_unlocked = 1
  demo.milestone("unlocked", "demo_unlocked")
  demo.message("Unlocked", "Thank you! The whole game is yours to play.")
end
