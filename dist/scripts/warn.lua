-- warn.lua: a word filter that warns a user by whisper the first time and kicks them the second
-- time within an hour. Put your words in lower case into the list.

local words = {"badword", "worseword"}
local warned = {} -- when each user was warned, by name in lower case

bot.on("talk", function(event)
  local text = string.lower(event.text)
  for _, word in ipairs(words) do
    if string.find(text, word, 1, true) then
      local key = string.lower(event.name)
      if warned[key] and os.time() - warned[key] < 3600 then
        warned[key] = nil
        bot.kick(event.name, "Watch your language")
      else
        warned[key] = os.time()
        bot.whisper(event.name, "Please watch your language; next time you are kicked.")
      end
      return
    end
  end
end)

-- Warnings older than an hour are forgotten.
bot.every(600, function()
  local now = os.time()
  for name, when in pairs(warned) do
    if now - when >= 3600 then warned[name] = nil end
  end
end)
