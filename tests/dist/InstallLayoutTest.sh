#!/usr/bin/env bash
# Installs a build both ways into a scratch folder and checks each layout, and where each finds
# its profiles. Usage: InstallLayoutTest.sh <build folder>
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
  "$desktop/lib/systemd/user/halcyon-cli@.service"
[ ! -e "$desktop/Profiles" ] || fail "the desktop layout has a Profiles folder"
expect "$portable/halcyon" "$portable/halcyon-cli"
[ -d "$portable/Profiles" ] || fail "the portable layout has no Profiles folder"
[ ! -e "$portable/bin" ] && [ ! -e "$portable/share" ] || fail "the portable layout has desktop files"

grep -q '^ExecStart=/.*/halcyon-cli %I$' "$desktop/lib/systemd/user/halcyon-cli@.service" ||
  fail "the unit does not start halcyon-cli by its full path"
grep -q '^Icon='"$id"'$' "$desktop/share/applications/$id.desktop" || fail "the desktop file names another icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop/share/applications/$id.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$desktop/share/metainfo/$id.metainfo.xml" >/dev/null ||
    appstreamcli validate --no-net "$desktop/share/metainfo/$id.metainfo.xml"
fi

# Profiles: next to the program in the portable layout, in the user's data folder otherwise.
home="$scratch/home"
mkdir -p "$home"
env -u XDG_DATA_HOME HOME="$home" "$portable/halcyon-cli" --create here >/dev/null
expect "$portable/Profiles/here/Settings.ini"
env -u XDG_DATA_HOME HOME="$home" "$desktop/bin/halcyon-cli" --create there >/dev/null
expect "$home/.local/share/Halcyon/Profiles/there/Settings.ini"
[ ! -e "$desktop/bin/Profiles" ] || fail "the desktop layout wrote next to the program"
echo "both layouts as expected"
