-- The store's Unlock button calls this: the demo has nothing to sell, so buying only unlocks.
function onBuy()
  vars.demo_unlocked = 1
  demo.milestone("unlocked", "demo_unlocked")
end
