#!/usr/bin/env bash
# Checks the packaged bash completion of halcyon-cli for real: sourced into a bash of its own with
# COMP_WORDS and COMP_CWORD set as bash sets them on Tab, it offers the options of --help, the
# settings of --help after "--set <profile>", and the profiles of the folder that the program itself
# uses (--folder's, the one next to the program, the user's data folder); bash-completion finds it.
# Usage: CompletionCheck.sh <unpacked package root> <halcyon-cli's --help> <scratch folder>
set -euo pipefail
root="$1"
help="$2"
scratch="$3"
file="$root/usr/share/bash-completion/completions/halcyon-cli"
cli="$root/usr/bin/halcyon-cli"
fail() { echo "FAIL: completion: $*"; exit 1; }
mkdir -p "$scratch/home"

# What Tab offers for the words, the last being the one completed: one a line, sorted.
offers() { # [NAME=VALUE...] -- <words...>
  local environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  env -i PATH="$PATH" HOME="$scratch/home" LC_ALL=C.UTF-8 "${environment[@]}" bash --norc --noprofile -c '
    source "$0" || exit 1
    function="$(complete -p halcyon-cli)" || exit 1
    function="${function#*-F }"
    function="${function%% *}"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    "$function" halcyon-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' "$file" "$@" | sort
}
check() { # <what it must offer, one a line> [NAME=VALUE...] -- <words...>
  local expected got
  expected="$(sort <<<"$1")"
  shift
  got="$(offers "$@")" || fail "the completion failed for: $*"
  [ "$got" = "$expected" ] || fail "for: $* it offers [${got//$'\n'/ }], not [${expected//$'\n'/ }]"
}

# The lists of --help: "-h", "--help", ... and "Username=", "Realm\ Password=", ...
options="$(awk '/^Options:$/ { on = 1; next } on && /^$/ { exit } on && /^  -/ { sub(/^  /, ""); sub(/  .*/, ""); print }' <<<"$help" |
  grep -oE -- '(^| )--?[a-z][a-z-]*' | tr -d ' ')"
[ "$(wc -l <<<"$options")" -gt 5 ] || fail "found no options in --help"
settings="$(awk '/Section\/Name:$/ { on = 1; next } on && !/^  / { exit } on { print }' <<<"$help" |
  sed -E 's/^ +//; s/^[A-Za-z]+: //' | tr ',' '\n' | sed -E 's/^ +//; /^$/d; s/ /\\ /g; s/$/=/')"
[ "$(wc -l <<<"$settings")" -gt 5 ] || fail "found no settings in --help"

# Profiles made by the packaged program in each place it reads them from, found where it put them.
run() { env -u XDG_DATA_HOME -u LD_LIBRARY_PATH HOME="$scratch/home" "$@" >/dev/null; }
folder="$scratch/folder"
run "$cli" --folder "$folder" --create alpha
run "$cli" --folder "$folder" --create Beta
run "$cli" --folder "$folder" --create "op bot"
run "$cli" --create delta
run env XDG_DATA_HOME="$scratch/xdg" "$cli" --create echo
mkdir -p "$scratch/portable/Profiles" "$scratch/links"
cp "$cli" "$scratch/portable/halcyon-cli"
ln -s "$scratch/portable/halcyon-cli" "$scratch/links/halcyon-cli"
run "$scratch/portable/halcyon-cli" --create here
run "$scratch/links/halcyon-cli" --create linked
for marker in "$folder/Profiles/"{alpha,beta,"op bot"}.txt "$scratch/home/.local/share/Halcyon/Profiles/delta.txt" \
  "$scratch/xdg/Halcyon/Profiles/echo.txt" "$scratch/portable/Profiles/"{here,linked}.txt; do
  [ -f "$marker" ] || fail "the program did not make $marker"
done
in_folder=$'alpha\nbeta\nop\\ bot'
portable=$'here\nlinked'

check "$options" -- halcyon-cli -
check "$(grep -- '^--' <<<"$options")" -- halcyon-cli --
check "$(grep -- '^--web' <<<"$options")" -- halcyon-cli --folder "$folder" --we
check "$in_folder" -- halcyon-cli --folder "$folder" --set ""
check alpha -- halcyon-cli --folder "$folder" --set A
check 'op\ bot' -- halcyon-cli --folder "$folder" --set 'op\ '
check "$in_folder" -- halcyon-cli --folder "$folder" ""
check beta -- halcyon-cli --folder "$folder" alpha b
check "$in_folder" -- halcyon-cli --folder "$folder" --web 8080 ""
check "$in_folder" -- halcyon-cli --folder = "$folder" ""
check "$in_folder" -- halcyon-cli --folder "$folder" -- ""
check "" -- halcyon-cli --folder "$folder" --create ""
check "" -- halcyon-cli --folder "$folder" --web ""
check "$settings" -- halcyon-cli --folder "$folder" --set alpha ""
check "$settings" -- halcyon-cli --folder "$folder" --set alpha Username=MyBot ""
check $'Realm\\ Password=\nReconnect=' -- halcyon-cli --folder "$folder" --set alpha re
check delta PATH="$root/usr/bin:$PATH" -- halcyon-cli ""
check echo XDG_DATA_HOME="$scratch/xdg" -- "$cli" ""
check "$portable" -- "$scratch/portable/halcyon-cli" ""
check "$portable" -- "$scratch/links/halcyon-cli" ""
check "$portable" PATH="$scratch/links:$PATH" -- halcyon-cli ""
check "$in_folder" -- "$scratch/portable/halcyon-cli" --folder "$folder" ""

# bash-completion loads the file by the command's name from the package's share folder.
loader=/usr/share/bash-completion/bash_completion
if [ -f "$loader" ]; then
  loaded="$(env -i PATH="$PATH" HOME="$scratch/home" XDG_DATA_DIRS="$root/usr/share" bash --norc --noprofile -c \
    'source "$0" && __load_completion halcyon-cli && complete -p halcyon-cli' "$loader")" ||
    fail "bash-completion does not find it below $root/usr/share"
  [[ "$loaded" == *" -F "*" halcyon-cli" ]] || fail "bash-completion loaded: $loaded"
else
  echo "bash-completion is not installed: its loading of the file was not checked"
fi
echo "completion: $(wc -l <<<"$options") options, $(wc -l <<<"$settings") settings and the profiles as the program finds them"
