#!/usr/bin/env bash
# The bash completion of vxm90-cli, run against the built program: what a TAB offers after
# the given words. Usage: completion_test.sh COMPLETION_FILE VXM90_CLI
set -uo pipefail
completion=$1
PATH="$(cd "$(dirname "$2")" && pwd):$PATH"
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch a.txt b.xml c.csv d.pdf e.journal f.png
mkdir sub

failures=0
# offered LINE: the sorted offers for the command line LINE (a trailing blank starts a new word).
offered() {
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _vxm90_cli
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}
# expect LINE OFFERS: exactly these offers.
expect() {
    local got
    got=$(offered "$1")
    if [[ $got != "$2" ]]; then
        echo "FAIL '$1': offered '$got', expected '$2'"
        failures=$((failures + 1))
    fi
}
# expect_among LINE WORD...: these words are among the offers.
expect_among() {
    local got word
    got=" $(offered "$1") "
    for word in "${@:2}"; do
        if [[ $got != *" $word "* ]]; then
            echo "FAIL '$1': '$word' not among '$got'"
            failures=$((failures + 1))
        fi
    done
}

# Commands and options come from the program's help texts; each offered command is one the
# program accepts.
expect_among "vxm90-cli " decode sim log convert report usb
for command in $(offered "vxm90-cli "); do
    if ! vxm90-cli "$command" --help >/dev/null 2>&1; then
        echo "FAIL offered command '$command' is refused by vxm90-cli"
        failures=$((failures + 1))
    fi
done
expect "vxm90-cli co" "convert"
expect "vxm90-cli --" "--help --version"
expect_among "vxm90-cli log --" --out --usb --simulated-cable --port --count --no-repeat --help
expect "vxm90-cli log --no" "--no-repeat"
expect "vxm90-cli usb " "list"
expect "vxm90-cli usb list --" "--help --simulated-cable"
expect "vxm90-cli decode --hid --high 5 --" "--decimal-separator --help --hid --high --low"

# Values: numbers get no offers, files are offered by extension (and folders to walk into).
expect "vxm90-cli log --count " ""
expect "vxm90-cli log --usb --out " "a.txt b.xml c.csv sub"
expect "vxm90-cli log --out a.txt --" "$(offered "vxm90-cli log --")"
expect "vxm90-cli convert " "a.txt b.xml e.journal sub"
expect "vxm90-cli convert a.txt " "a.txt b.xml c.csv sub"
expect "vxm90-cli convert a.txt b.xml " ""
expect "vxm90-cli report " "a.txt b.xml e.journal sub"
expect "vxm90-cli report a.txt " "d.pdf sub"
expect "vxm90-cli report -- a.txt " "d.pdf sub"
expect "vxm90-cli nosuchcommand " ""

if ((failures > 0)); then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "completion cases pass"
