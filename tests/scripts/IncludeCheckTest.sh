#!/usr/bin/env bash
# scripts/check-includes passes the project's own sources, and fails on a loop of parts and on a
# folder that includes one above it.
set -euo pipefail
check="$1"
sources="$2"
python3 "$check" "$sources"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tree() { rm -rf "$work/src"; mkdir -p "$work/src/packet" "$work/src/client" "$work/src/bot"; }
fails() {
  if python3 "$check" "$work/src" >"$work/out"; then
    echo "not refused: $1"; exit 1
  fi
  grep -q "$2" "$work/out" || { echo "$1: said instead:"; cat "$work/out"; exit 1; }
}

# A header and a source are one part: a.h includes b.h, b.cpp includes a.h.
tree
printf '#include "bot/B.h"\n' >"$work/src/bot/A.h"
printf '#pragma once\n' >"$work/src/bot/B.h"
printf '#include "bot/A.h"\n' >"$work/src/bot/B.cpp"
fails "two parts that include each other" "these parts include each other: bot/A, bot/B"

# Three parts in a ring.
tree
printf '#include "client/B.h"\n' >"$work/src/client/A.h"
printf '#include "client/C.h"\n' >"$work/src/client/B.h"
printf '#include "client/A.h"\n' >"$work/src/client/C.h"
fails "a ring of three" "client/A, client/B, client/C"

# The packet layer includes the client above it.
tree
printf '#pragma once\n' >"$work/src/client/Client.h"
printf '#include "client/Client.h"\n' >"$work/src/packet/Reader.cpp"
fails "a folder that includes one above it" "packet/Reader includes client/Client: packet may not include client"

# Downwards is fine.
tree
printf '#pragma once\n' >"$work/src/packet/Reader.h"
printf '#include "packet/Reader.h"\n' >"$work/src/client/Client.cpp"
printf '#include "client/Client.h"\n#include "packet/Reader.h"\n' >"$work/src/bot/Bot.cpp"
printf '#pragma once\n' >"$work/src/client/Client.h"
python3 "$check" "$work/src"
echo "include checks: ok"
