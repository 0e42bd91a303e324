-- rules.lua: answers "rules" with the channel's rules, a line each. Change the lines to yours.

local rules = {
  "1. Be kind to each other.",
  "2. No advertising and no spam.",
  "3. The operators have the last word.",
}

bot.command{
  name = "rules", level = 0, syntax = "rules",
  description = "Says the channel's rules.",
  run = function(speaker, args) return rules end,
}
