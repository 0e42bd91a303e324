-- seen.lua: remembers when each user was last seen in the channel, and answers "seen <name>".
-- The times are kept in bot.store, so they survive a restart of the program.

bot.store.seen = bot.store.seen or {}
local seen = bot.store.seen
local count = 0
for _ in pairs(seen) do count = count + 1 end

-- At most this many names: past it, the half seen longest ago is forgotten.
local limit = 5000

local function forget_oldest()
  local times = {}
  for _, when in pairs(seen) do times[#times + 1] = when end
  table.sort(times)
  local cut = times[#times // 2]
  for name, when in pairs(seen) do
    if when <= cut then seen[name] = nil; count = count - 1 end
  end
end

local function remember(event)
  local key = string.lower(event.name)
  if seen[key] == nil then
    count = count + 1
    if count > limit then forget_oldest() end
  end
  seen[key] = os.time()
end

bot.on("join", remember)
bot.on("talk", remember)
bot.on("emote", remember)
bot.on("leave", remember)

local function ago(seconds)
  if seconds < 60 then return "just now" end
  local units = {{86400, "day"}, {3600, "hour"}, {60, "minute"}}
  for _, unit in ipairs(units) do
    local n = seconds // unit[1]
    if n >= 1 then return n .. " " .. unit[2] .. (n == 1 and "" or "s") .. " ago" end
  end
end

bot.command{
  name = "seen", level = 10, syntax = "seen <name>",
  description = "Says when a user was last seen in the channel.",
  run = function(speaker, args)
    local name = args:match("^(%S+)")
    if not name then return "Whom? seen <name>" end
    local when = seen[name:lower()]
    if not when then return name .. " has not been seen here." end
    return name .. " was last seen " .. ago(os.time() - when) .. "."
  end,
}
