#!/usr/bin/env bash
# Makes the Debian package of a build as its package target does, unpacks it into a scratch root
# and checks it: its name and fields, where each file is, the programs run from there on the
# system's Qt, lintian finds no error (where it is installed), the manual pages list what --help
# lists, and the bash completion answers as the program would.
# Usage: PackageTest.sh <build folder> [cpack]
set -euo pipefail
build="$1"
cpack="${2:-cpack}"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

if ! command -v dpkg-shlibdeps >/dev/null; then
  echo "SKIP: dpkg-shlibdeps (Debian's dpkg-dev) is not installed; scripts/setup installs it"
  exit 77
fi

# The package target's CPack run, with its output in the scratch folder instead of the build.
"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack could not make the package"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
deb="${debs[0]}"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

root="$scratch/root"
dpkg -x "$deb" "$root"
cli="$root/usr/bin/halcyon-cli"
# The system's libraries only, and no display: what a server that installed the package has.
run() { env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$scratch/home" "$@"; }
mkdir -p "$scratch/home"

# The name and fields: the version the programs report, this machine's architecture, dependencies
# found by dpkg-shlibdeps.
field() { dpkg-deb -f "$deb" "$1"; }
version="$(run "$cli" --version)" || fail "halcyon-cli --version failed"
version="${version##* }"
[ "$(basename "$deb")" = "halcyon_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "the package is $(basename "$deb"), not halcyon_${version}_$(dpkg --print-architecture).deb"
[ "$(field Package)" = halcyon ] && [ "$(field Version)" = "$version" ] ||
  fail "the package says $(field Package) $(field Version)"
for name in Maintainer Section Priority Description Installed-Size; do
  [ -n "$(field "$name")" ] || fail "the package has no $name field"
done
for library in libqt6core6 libqt6widgets6 libqt6network6 libqt6sql6 libqt6httpserver6 libqt6websockets6 libssl3 libc6; do
  [[ ", $(field Depends)," == *", $library"[' ,']* ]] || fail "Depends lacks $library: $(field Depends)"
done
[[ "$(field Depends)" != *-dev* ]] || fail "Depends names a development package: $(field Depends)"
[[ "$(field Recommends)" == *libqt6sql6-psql* ]] || fail "Recommends lacks the PostgreSQL driver: $(field Recommends)"

# Where each file belongs below /usr, and nothing anywhere else.
id=io.github.halcyon_bot.Halcyon
expected=(
  usr/bin/halcyon usr/bin/halcyon-cli
  usr/share/applications/$id.desktop
  usr/share/icons/hicolor/scalable/apps/$id.svg
  usr/share/metainfo/$id.metainfo.xml
  usr/lib/systemd/user/halcyon-cli@.service
  usr/share/man/man1/halcyon.1.gz usr/share/man/man1/halcyon-cli.1.gz
  usr/share/bash-completion/completions/halcyon-cli
  usr/share/doc/halcyon/README.txt usr/share/doc/halcyon/copyright usr/share/doc/halcyon/changelog.gz
  usr/share/doc/halcyon/scripts/rules.lua usr/share/doc/halcyon/scripts/seen.lua
  usr/share/doc/halcyon/scripts/warn.lua usr/share/doc/halcyon/scripts/welcome_back.lua
)
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || fail "the package has no $f"
done
unexpected="$(cd "$root" && find . -type f | sed 's|^\./||' | sort |
  comm -23 - <(printf '%s\n' "${expected[@]}" | sort))"
[ -z "$unexpected" ] || fail "the package has files nobody expects: $unexpected"
grep -qxF 'ExecStart=/usr/bin/halcyon-cli %I' "$root/usr/lib/systemd/user/halcyon-cli@.service" ||
  fail "the unit does not start /usr/bin/halcyon-cli: $(grep ExecStart= "$root/usr/lib/systemd/user/halcyon-cli@.service")"
# The changelog's newest entry is this version: a new version needs its entry.
zcat "$root/usr/share/doc/halcyon/changelog.gz" >"$scratch/changelog"
changelog_version="$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)"
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's newest entry is $changelog_version, the package $version (add an entry to dist/changelog)"

# Both programs from the scratch root answer without a display.
help_cli="$(run "$cli" --help)" || fail "halcyon-cli --help failed"
help_app="$(run "$root/usr/bin/halcyon" --help)" || fail "halcyon --help failed"
[ "$(run "$root/usr/bin/halcyon" --version)" = "Halcyon $version" ] || fail "halcyon --version differs"
for program in halcyon halcyon-cli; do
  if readelf -d "$root/usr/bin/$program" | grep -qE 'RPATH|RUNPATH'; then
    fail "$program looks for libraries in a build folder: $(readelf -d "$root/usr/bin/$program" | grep PATH)"
  fi
done

# The manual pages: no warning from man or groff, and the options of --help, no more, no fewer.
bash "$here/ManualPageCheck.sh" "$root/usr/share/man/man1/halcyon-cli.1.gz" "$help_cli"
bash "$here/ManualPageCheck.sh" "$root/usr/share/man/man1/halcyon.1.gz" "$help_app"

# The completion, sourced as bash-completion does, against profiles the packaged program made.
bash "$here/CompletionCheck.sh" "$root" "$help_cli" "$scratch/completion"

# lintian, where installed (scripts/setup installs it): its whole report is shown, an error fails.
if command -v lintian >/dev/null; then
  status=0
  lintian --display-info --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
  grep -v 'running with root privileges' "$scratch/lintian.log" || true
  [ "$status" -eq 0 ] && ! grep -q '^E:' "$scratch/lintian.log" || fail "lintian found an error (status $status)"
else
  echo "lintian is not installed: the package was not checked by it"
fi
echo "the package as expected"
