#!/usr/bin/env bash
# Checks an installed manual page against its program: groff and man read it without a warning,
# its OPTIONS are the options that --help prints, each with the same argument, no more and no
# fewer, and its SETTINGS the settings that --help lists (halcyon-cli's).
# Usage: ManualPageCheck.sh <page.1.gz> <what the program's --help printed>
set -euo pipefail
page="$1"
help="$2"
fail() { echo "FAIL: $(basename "$page"): $*"; exit 1; }

source_text="$(zcat "$page")"
warnings="$(groff -ww -z -man <<<"$source_text" 2>&1)"
[ -z "$warnings" ] || fail "groff warns: $warnings"
if command -v man >/dev/null; then
  warnings="$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man warns: $warnings"
fi

# "  -h, --help   Displays ..." and "  --folder <folder>   Reads ..." as "-h, --help", "--folder folder".
help_options() {
  awk '/^Options:$/ { on = 1; next } on && /^$/ { exit }
       on && /^  -/ { sub(/^  /, ""); sub(/  .*/, ""); print }' <<<"$help" | sed -E 's/ <(.*)>$/ \1/'
}
# The tags of the OPTIONS section as a reader sees them, each on a line of its own: lines too long
# to break.
manual_options() {
  groff -man -Tascii -P-cbou -rLL=2000n <<<"$source_text" 2>/dev/null |
    awk '/^OPTIONS$/ { on = 1; next } on && /^[A-Z]/ { exit }
         on && /^       -/ { sub(/^ +/, ""); sub(/ +$/, ""); print }'
}
# "Login: Username, Password, ..." a section, from the help's list that follows "Section/Name:".
help_settings() {
  awk '/Section\/Name:$/ { on = 1; next } !on { next }
       /^  [^ ]/ { if (s) print s; s = substr($0, 3); next }
       /^    / { sub(/^ +/, ""); s = s " " $0; next }
       { if (s) print s; exit }' <<<"$help"
}
# The same from the SETTINGS section's tagged paragraphs: ".TP", ".B <section>", its lines.
manual_settings() {
  awk '/^\.SH/ { on = ($0 == ".SH SETTINGS"); s = ""; next } !on { next }
       /^\.B / && previous == ".TP" { s = substr($0, 4) ":"; previous = $0; next }
       /^\./ { if (s) print s; s = ""; previous = $0; next }
       s { s = s " " $0 } { previous = $0 }
       END { if (s) print s }' <<<"$source_text"
}

compare() { # <what> <from --help> <from the page>
  [ -n "$2" ] || [ "$1" = settings ] || fail "found no $1 in --help"
  if [ "$(sort <<<"$2")" != "$(sort <<<"$3")" ]; then
    echo "--help's $1 (<) and the manual page's (>):"
    diff <(sort <<<"$2") <(sort <<<"$3") || true
    fail "its $1 are not those of --help"
  fi
}
compare options "$(help_options)" "$(manual_options)"
compare settings "$(help_settings)" "$(manual_settings)"
echo "$(basename "$page"): $(help_options | wc -l) options as --help has them"
