-- seen.lua: remembers when each user was last seen in the channel, and answers "seen <name>".
-- The times are kept in bot.store, so they survive a restart of the program.

-- Two generations of names: when the newer one is full, the older one is forgotten and the newer
-- one takes its place. So the names seen most lately are kept, at most 5000 of them, and keeping
-- a name costs the same whether the table is full or not.
local generation = 2500
bot.store.seen = bot.store.seen or {}
bot.store.before = bot.store.before or {}
local count = 0
for _ in pairs(bot.store.seen) do count = count + 1 end

local function remember(event)
  local key = string.lower(event.name)
  local seen = bot.store.seen
  if seen[key] == nil then
    count = count + 1
    if count > generation then
      bot.store.before = seen
      seen = {}
      bot.store.seen = seen
      count = 1
    end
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
    local key = name:lower()
    local when = bot.store.seen[key] or bot.store.before[key]
    if not when then return name .. " has not been seen here." end
    return name .. " was last seen " .. ago(os.time() - when) .. "."
  end,
}
