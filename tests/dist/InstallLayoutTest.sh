#!/usr/bin/env bash
# Installs a build both ways into a scratch folder and checks each layout, the user unit for
# system and per-user prefixes, and where each layout finds its profiles.
# Usage: InstallLayoutTest.sh <build folder>
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() { for f; do [ -e "$f" ] || fail "missing $f"; done; }

id=io.github.halcyon_bot.Halcyon
desktop="$scratch/desktop"
portable="$scratch/portable"
cmake --install "$build" --prefix "$desktop" >/dev/null
cmake --install "$build" --prefix "$portable" --component portable >/dev/null

expect "$desktop/bin/halcyon" "$desktop/bin/halcyon-cli" \
  "$desktop/share/applications/$id.desktop" \
  "$desktop/share/icons/hicolor/scalable/apps/$id.svg" \
  "$desktop/share/metainfo/$id.metainfo.xml" \
  "$desktop/share/doc/halcyon/README.txt" "$desktop/share/doc/halcyon/scripts/seen.lua"
[ ! -e "$desktop/Profiles" ] || fail "the desktop layout has a Profiles folder"
expect "$portable/halcyon" "$portable/halcyon-cli" "$portable/README.txt" "$portable/scripts/seen.lua"
[ -d "$portable/Profiles" ] || fail "the portable layout has no Profiles folder"
[ ! -e "$portable/bin" ] && [ ! -e "$portable/share" ] || fail "the portable layout has desktop files"

# The user unit: where systemd looks for it, for the prefix given when installing (the build was
# configured for another), naming halcyon-cli where that installation put it.
home="$scratch/home"
mkdir -p "$home"
unit_paths() { env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" systemd-analyze --user unit-paths; }
check_unit() { # <unit file> <folder systemd must search, or ""> <ExecStart line>
  expect "$1"
  grep -qxF "$3" "$1" || fail "$1 has $(grep '^ExecStart=' "$1"), not $3"
  if [ -n "$2" ] && command -v systemd-analyze >/dev/null; then
    unit_paths | grep -qxF "$2" || fail "systemd does not look in $2"
  fi
}
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
check_unit "$scratch/root/usr/lib/systemd/user/halcyon-cli@.service" /usr/lib/systemd/user \
  'ExecStart=/usr/bin/halcyon-cli %I'
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr/local >/dev/null
check_unit "$scratch/root/usr/local/lib/systemd/user/halcyon-cli@.service" /usr/local/lib/systemd/user \
  'ExecStart=/usr/local/bin/halcyon-cli %I'
[ -z "$(find "$scratch/root" -path '*/share/systemd*')" ] || fail "a system prefix put a unit below share"
env -u XDG_DATA_HOME HOME="$home" cmake --install "$build" --prefix "$home/.local" >/dev/null
check_unit "$home/.local/share/systemd/user/halcyon-cli@.service" "$home/.local/share/systemd/user" \
  "ExecStart=$home/.local/bin/halcyon-cli %I"
[ ! -e "$home/.local/lib" ] || fail "the user's prefix put a unit below lib"
# Any other prefix keeps the unit in its own lib/systemd/user; odd characters are quoted.
check_unit "$desktop/lib/systemd/user/halcyon-cli@.service" "" "ExecStart=$desktop/bin/halcyon-cli %I"
odd="$scratch/with space%"
cmake --install "$build" --prefix "$odd" >/dev/null
check_unit "$odd/lib/systemd/user/halcyon-cli@.service" "" \
  "ExecStart=\"$scratch/with space%%/bin/halcyon-cli\" %I"
# systemd itself reads the units whose program is there, an instance of each.
if command -v systemd-analyze >/dev/null; then
  for unit in "$home/.local/share/systemd/user/halcyon-cli@.service" \
    "$odd/lib/systemd/user/halcyon-cli@.service"; do
    cp "$unit" "$scratch/halcyon-cli@alpha.service"
    systemd-analyze verify "$scratch/halcyon-cli@alpha.service" || fail "systemd refuses $unit"
  done
fi
grep -q '^Icon='"$id"'$' "$desktop/share/applications/$id.desktop" || fail "the desktop file names another icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop/share/applications/$id.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$desktop/share/metainfo/$id.metainfo.xml" >/dev/null ||
    appstreamcli validate --no-net "$desktop/share/metainfo/$id.metainfo.xml"
fi

# Profiles: next to the program in the portable layout, in the user's data folder otherwise.
env -u XDG_DATA_HOME HOME="$home" "$portable/halcyon-cli" --create here >/dev/null
expect "$portable/Profiles/here/Settings.ini"
env -u XDG_DATA_HOME HOME="$home" "$desktop/bin/halcyon-cli" --create there >/dev/null
expect "$home/.local/share/Halcyon/Profiles/there/Settings.ini"
[ ! -e "$desktop/bin/Profiles" ] || fail "the desktop layout wrote next to the program"
echo "both layouts as expected"
