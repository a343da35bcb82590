#!/usr/bin/env bash
# The manual pages against the programs' --help texts: the same commands, each with the same
# options, the same version, and every environment variable the window's help names.
# Usage: man_pages_test.sh MAN_DIR VXM90_CLI VXM90 (MAN_DIR holds the configured vxm90.1 and
# vxm90-cli.1)
set -uo pipefail
man_dir=$1 cli=$2 window=$3
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# The page as plain text lines: roff's "\-" is a "-" and font changes are dropped.
page() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$man_dir/$1"; }
# The lines of a page's section (.SH NAME) or subsection (.SS NAME ...), up to the next one.
section() {
    page "$1" | awk -v macro="$2" -v name="$3" '
        /^\.S[HS] / { inside = 0 }
        $1 == macro { title = $0; sub(/^\.S[HS] +"?/, "", title); split(title, w, /[ "]/)
                      if (w[1] == name) { inside = 1; next } }
        inside'
}
options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u | tr '\n' ' '; }
# same WHAT HELP_OPTIONS PAGE_OPTIONS (a command may have none)
same() {
    if [[ $2 != "$3" ]]; then fail "$1: --help names '$2', the manual page '$3'"; fi
}

# vxm90-cli: the command list, and each command's options in its own subsection.
help=$("$cli" --help) || fail "vxm90-cli --help fails"
[[ $help == *--version* ]] || fail "vxm90-cli --help does not name --version"
same "vxm90-cli" "$(options <<<"${help#*Options:}")" "$(section vxm90-cli.1 .SH OPTIONS | options)"
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\)  .*/\1/p' <<<"$help")
[[ -n $commands ]] || fail "vxm90-cli --help lists no commands"
for command in $commands; do
    command_help=$("$cli" "$command" --help) || fail "vxm90-cli $command --help fails"
    man_section=$(section vxm90-cli.1 .SS "$command")
    if [[ -z $man_section ]]; then
        fail "vxm90-cli.1 has no subsection for '$command'"
        continue
    fi
    same "vxm90-cli $command" "$(options <<<"$command_help")" "$(options <<<"$man_section")"
done
page_commands=$(page vxm90-cli.1 | sed -n 's/^\.SS "\{0,1\}\([a-z][a-z-]*\).*/\1/p' | sort | tr '\n' ' ')
help_commands=$(tr ' ' '\n' <<<"$commands" | sort | tr '\n' ' ')
[[ $page_commands == "$help_commands" ]] ||
    fail "commands: --help lists '$help_commands', the manual page '$page_commands'"

# vxm90: its options and the environment it reads.
help=$("$window" --help) || fail "vxm90 --help fails"
[[ $help == *--version* ]] || fail "vxm90 --help does not name --version"
same "vxm90" "$(options <<<"$help")" "$(section vxm90.1 .SH OPTIONS | options)"
environment=$(section vxm90.1 .SH ENVIRONMENT)
for variable in $(grep -oE '\b(VXM90|XDG)_[A-Z0-9_]+' <<<"$help" | sort -u); do
    grep -q "\b$variable\b" <<<"$environment" || fail "vxm90.1's ENVIRONMENT lacks $variable"
done

# Both pages carry the version both programs report, and both programs answer --help and
# --version.
for program in "$cli" "$window"; do
    name=$(basename "$program")
    version=$("$program" --version) || fail "$name --version fails"
    [[ $version == "$name "[0-9]* ]] || fail "$name --version prints '$version'"
    grep -q "^\.TH .*\"vxm90 ${version#* }\"" "$man_dir/$name.1" ||
        fail "$name.1 does not carry version ${version#* }"
    # A text that cannot be written is a failure, not a success.
    for option in --version --help; do
        if "$program" "$option" >/dev/full 2>/dev/null; then
            fail "$name $option into a full disk exits 0"
        fi
    done
done

if ((failures > 0)); then
    echo "$failures disagreement(s) between the manual pages and --help"
    exit 1
fi
echo "manual pages agree with --help"
