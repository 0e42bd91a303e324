# Bash completion of halcyon-cli: its options, the profiles of the folder it would use, and the
# settings that --set writes. Needs nothing of the bash-completion package, which loads it by name.
# The option and setting lists must be those "halcyon-cli --help" prints: a test compares them.

_halcyon_cli_options=(-h --help --help-all -v --version --folder --create --set --export-lists
    --import-lists --replace --web --web-cert --web-key --web-token-file --web-host)
_halcyon_cli_settings=("Username" "Password" "Server" "Product" "Channel" "Verbyte" "Realm Password"
    "Trigger" "Queue Wait" "Reconnect" "Show Channel Talk" "Whisper Commands" "Ping Ban" "Ping Limit"
    "Hash Ban" "Load Ban" "Flood Ban" "Greet" "Announce" "Announce Every" "Shared Lists")

# A word as the program will get it: quotes and backslashes of the command line removed, ~ expanded.
_halcyon_cli_unquote() {
    local word=$1 out= quote= c i
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            [[ $c == "'" ]] && quote= || out+=$c
        elif [[ $c == '\' ]]; then
            out+=${word:i+1:1}
            ((i++))
        elif [[ $c == "'" && -z $quote ]] || [[ $c == '"' ]]; then
            [[ $quote ]] && quote= || quote=$c
        else
            out+=$c
        fi
    done
    [[ $out == '~' || $out == '~/'* ]] && out=$HOME${out:1}
    printf '%s' "$out"
}

# The Profiles folder the program would read: --folder's, else the one next to the executable, else
# the user's data folder.
_halcyon_cli_profiles_folder() { # <words before the current one...>
    local folder= program=$1 i
    shift
    for ((i = 1; i <= $#; i++)); do
        if [[ ${!i} == --folder ]]; then
            ((i++))
            [[ ${!i} == = ]] && ((i++))
            folder=$(_halcyon_cli_unquote "${!i}")
        elif [[ ${!i} == --folder=* ]]; then
            folder=$(_halcyon_cli_unquote "${!i#--folder=}")
        fi
    done
    if [[ -n $folder ]]; then
        printf '%s/Profiles' "$folder"
        return
    fi
    # Where the program really is, symbolic links followed, as it finds its own folder.
    program=$(_halcyon_cli_unquote "$program")
    [[ $program == */* ]] || program=$(type -P -- "$program")
    if [[ -n $program ]] && program=$(readlink -f -- "$program") && [[ -d ${program%/*}/Profiles ]]; then
        printf '%s/Profiles' "${program%/*}"
        return
    fi
    local data=${XDG_DATA_HOME:-}
    [[ $data == /* ]] || data=$HOME/.local/share
    printf '%s/Halcyon/Profiles' "$data"
}

# Adds to COMPREPLY each of the names that starts with the typed word (letter case aside), quoted
# for the command line.
_halcyon_cli_add_matching() { # <typed word> <suffix> <name>...
    local typed suffix=$2 name
    typed=$(_halcyon_cli_unquote "$1")
    shift 2
    for name; do
        [[ ${name,,} == "${typed,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")$suffix")
    done
}

_halcyon_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev= word i
    COMPREPLY=()
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--folder=F" reaches here as "--folder" "=" "F" when "=" breaks words.
    if [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    fi

    case $prev in
    --folder)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    --web-cert | --web-key | --web-token-file)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --web-host)
        mapfile -t COMPREPLY < <(compgen -A hostname -- "$cur")
        return
        ;;
    --create | --web)
        return # a new name, a port: nothing to offer
        ;;
    esac

    # What the words before this one make of it: the profile of --set, then its settings; --create
    # takes no profile; otherwise every other word is a profile to run.
    local mode=run set_profile= options_end=
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        --)
            options_end=1
            break
            ;;
        --folder | --create | --set | --export-lists | --import-lists | --web | --web-cert | --web-key | \
            --web-token-file | --web-host)
            ((i++))
            [[ ${COMP_WORDS[i]} == = ]] && ((i++))
            [[ $word == --set ]] && mode=set set_profile=${COMP_WORDS[i]}
            [[ $word == --create ]] && mode=create
            [[ $word == --export-lists || $word == --import-lists ]] && mode=lists
            ;;
        --set=*) mode=set set_profile=${word#--set=} ;;
        --create=*) mode=create ;;
        esac
    done

    if [[ $cur == -* && -z $options_end ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${_halcyon_cli_options[*]}" -- "$cur")
        return
    fi
    [[ $mode == create ]] && return
    # --export-lists and --import-lists take one profile.
    [[ $mode == lists && $prev != --export-lists && $prev != --import-lists ]] && return
    if [[ $mode == set && -n $set_profile && $prev != --set ]]; then
        # KEY=: a setting's name, with its "=" and no space, so that the value follows.
        compopt -o nospace 2>/dev/null
        _halcyon_cli_add_matching "$cur" = "${_halcyon_cli_settings[@]}"
        return
    fi

    local folder marker names=()
    folder=$(_halcyon_cli_profiles_folder "${COMP_WORDS[@]:0:COMP_CWORD}")
    # A profile is listed by its marker file, <name>.txt next to its folder; names are lower case.
    for marker in "$folder"/*; do
        [[ -f $marker && ${marker,,} == *.txt ]] || continue
        marker=${marker##*/}
        names+=("${marker:0:${#marker}-4}")
    done
    names=("${names[@],,}")
    _halcyon_cli_add_matching "$cur" "" "${names[@]}"
}

complete -F _halcyon_cli halcyon-cli
