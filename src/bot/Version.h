#pragma once

// This release of the program, as the build names it.
inline constexpr char VersionText[] = HALCYON_VERSION;
