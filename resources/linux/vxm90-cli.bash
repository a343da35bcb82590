# bash completion for vxm90-cli.
# Commands, options, which options take a value and the operands are read from the program's
# own --help texts, so a new command or option completes without a change here; only what
# each kind of value stands for (a placeholder such as FILE or IN) is named below.

# The words of a help text's "Commands:" list.
_vxm90_cli_commands() {
    "$1" --help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\)  .*/\1/p'
}

# Every option a help text names, and apart from that those written with a value
# ("--out FILE"), as "--out FILE".
_vxm90_cli_options() {
    grep -oE -- '--[a-z][a-z0-9-]*' <<<"$1" | sort -u
}
_vxm90_cli_valued() {
    grep -oE -- '--[a-z][a-z0-9-]* [A-Z][A-Za-z0-9._-]*' <<<"$1" | sort -u
}

# File names (and folders, to walk into) whose extension is one of the given ones.
_vxm90_cli_files() {
    local cur=$1 pattern=$2 name
    compopt -o filenames 2>/dev/null
    while IFS= read -r name; do
        if [[ -d $name || $name =~ \.($pattern)$ ]]; then COMPREPLY+=("$name"); fi
    done < <(compgen -f -- "$cur")
}

# What a placeholder of the help texts stands for.
_vxm90_cli_value() {
    local prog=$1 placeholder=$2 cur=$3 word
    case $placeholder in
        IN) _vxm90_cli_files "$cur" 'txt|xml|journal' ;;
        OUT | FILE) _vxm90_cli_files "$cur" 'txt|xml|csv' ;;
        *.pdf) _vxm90_cli_files "$cur" 'pdf' ;;
        DEVICE)
            if [[ -z $cur ]]; then
                for word in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do
                    [[ -e $word ]] && COMPREPLY+=("$word")
                done
            else
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            ;;
        ID | NODE)
            # The device nodes 'usb list' shows (its third column).
            mapfile -t COMPREPLY < <(compgen -W \
                "$("$prog" usb list --simulated-cable 2>/dev/null | cut -f3)" -- "$cur")
            ;;
    esac
}

_vxm90_cli() {
    local prog=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$(_vxm90_cli_options "$("$prog" --help 2>/dev/null)")" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$(_vxm90_cli_commands "$prog")" -- "$cur")
        fi
        return 0
    fi

    local command=${COMP_WORDS[1]} help
    help=$("$prog" "$command" --help 2>/dev/null) || return 0
    # The usage: the help text up to its first blank line, after "vxm90-cli COMMAND".
    local usage=${help%%$'\n\n'*}
    usage=${usage#*"vxm90-cli $command"}
    local valued
    valued=$(_vxm90_cli_valued "$help")

    # Subcommand words ('usb list') and operand placeholders ('IN OUT') of the usage; the
    # words before the cursor consume them in turn, skipping options and their values.
    local -a words=() subcommands=() operands=()
    IFS=$' \n' read -d '' -ra words <<<"$usage"
    local word after_option=0
    for word in "${words[@]}"; do
        word=${word#[}
        word=${word%]}
        if ((after_option)); then
            after_option=0
            [[ $word =~ ^[A-Z] ]] && continue
        fi
        if [[ $word == -* ]]; then
            after_option=1
        elif [[ $word =~ ^[a-z][a-z-]*$ ]]; then
            subcommands+=("$word")
        elif [[ $word =~ ^[A-Z][A-Za-z0-9._-]*$ ]]; then
            operands+=("$word")
        fi
    done
    local i given=0 options_end=0 pending=""
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $pending ]]; then
            pending=""
        elif ((!options_end)) && [[ $word == -- ]]; then
            options_end=1
        elif ((!options_end)) && [[ $word == --* ]]; then
            [[ $word != *=* ]] && pending=$(grep -m1 -- "^$word " <<<"$valued")
        else
            given=$((given + 1))
        fi
    done

    if [[ -n $pending ]]; then
        _vxm90_cli_value "$prog" "${pending#* }" "$cur"
    elif ((!options_end)) && [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_vxm90_cli_options "$help")" -- "$cur")
    elif ((given < ${#subcommands[@]})); then
        mapfile -t COMPREPLY < <(compgen -W "${subcommands[given]}" -- "$cur")
    elif ((given - ${#subcommands[@]} < ${#operands[@]})); then
        _vxm90_cli_value "$prog" "${operands[given - ${#subcommands[@]}]}" "$cur"
    fi
    return 0
}
complete -F _vxm90_cli vxm90-cli
