#pragma once

// This release of the program.
inline constexpr int VersionMajor = 0;
inline constexpr int VersionMinor = 6;
inline constexpr int VersionRevision = 1;
inline constexpr char VersionText[] = "0.6.1";
