-- welcome_back.lua: greets a user who comes back, counting their visits in bot.store, so that the
-- count survives a restart of the program. First visits are left to the profile's "greet".

bot.store.visits = bot.store.visits or {}
local visits = bot.store.visits
local names = 0
for _ in pairs(visits) do names = names + 1 end

-- At most this many names: past it, those seen only once are forgotten.
local limit = 20000

bot.on("join", function(event)
  local key = string.lower(event.name)
  if visits[key] == nil then
    names = names + 1
    if names > limit then
      for name, count in pairs(visits) do
        if count == 1 then visits[name] = nil; names = names - 1 end
      end
    end
  end
  local count = (visits[key] or 0) + 1
  visits[key] = count
  if count > 1 then
    bot.say("Welcome back, " .. event.name .. "! That is visit number " .. count .. ".")
  end
end)
