#pragma once

// The four regional chat servers, US East first (the default of a new profile).
inline constexpr const char* RegionalServers[] = {"useast.battle.net", "uswest.battle.net",
                                                   "europe.battle.net", "asia.battle.net"};
