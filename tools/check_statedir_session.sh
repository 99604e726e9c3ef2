#!/usr/bin/env bash
# The expert run by hand over a fresh state directory that statedir.sh
# prepares, as the README describes: qvhost finds no devices there;
# qvexpertrun creates simulated items and prints their bags with tag names;
# a configuration path that is not the expert's fails and says so; qvhost
# then finds the created IF module in the configuration the expert wrote. A
# failed call is reported on standard error only, and the exit status says
# whether every step worked. PLUGIN is the expert's library, BUILD the build
# directory.
set -euo pipefail
. "$(dirname "$0")/command_line.sh"
command_line "QVEXPERTRUN QVHOST PLUGIN BUILD" 4 4 "$@"
expertrun=$1 host=$2 plugin=$3 build=$4
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Not eval "$(...)": that would hide a failure of statedir.sh.
environment=$("$here/statedir.sh" "$scratch/state" "$build")
eval "$environment"
config="$scratch/state/var/lib/qvtolm/config/qv-orvel/qvorvel.config"
[ ! -e "$config" ] || { echo "statedir.sh wrote a configuration file" >&2; exit 1; }

expect() {
    grep -qxF -- "$1" "$2" || { printf 'missing line: %s\n--- %s:\n' "$1" "$2" >&2; cat "$2" >&2; exit 1; }
}
# A property line of qvexpertrun (indent 4) or qvhost (indent 2): tag, name, type, value.
property() { printf '%*s%s %-27s %-9s %s' "$1" '' "$2" "$3" "$4" "$5"; }

# not TEXT FILE: fails where a line of FILE holds TEXT.
not() {
    ! grep -qF -- "$1" "$2" || { printf 'unexpected: %s\n--- %s:\n' "$1" "$2" >&2; cat "$2" >&2; exit 1; }
}

# exits STATUS COMMAND...: runs COMMAND, its standard output to
# $scratch/out and its standard error to $scratch/err, and fails unless it
# exits with STATUS.
exits() {
    local want=$1 rc=0
    shift
    "$@" > "$scratch/out" 2> "$scratch/err" || rc=$?
    [ "$rc" = "$want" ] || { printf '%s: exit %s, not %s\n--- standard error:\n' "$*" "$rc" "$want" >&2; cat "$scratch/err" >&2; exit 1; }
}

# Without the state directory's folders, Initialize fails: each tool says so
# on standard error alone, still shuts the expert down with Uninitialize, as
# a host must, and exits 1.
initialize_fails() {
    exits 1 env QVRELOCATIONS_STANDIN_ROOT="$scratch/bare" "$@"
    expect "$(basename "$1"): Initialize: 0x80004005 (E_FAIL)" "$scratch/err"
    not Initialize "$scratch/out"
    expect "Uninitialize: 0x00000000 (S_OK)" "$scratch/out"
}
mkdir "$scratch/bare"
initialize_fails "$host" "$plugin"
initialize_fails "$expertrun" "$plugin" "$config"

# A fresh state directory holds no devices.
"$host" "$plugin" > "$scratch/out"
expect "Initialize: 0x00000000 (S_OK)" "$scratch/out"
expect "items: none" "$scratch/out"

# A configuration path that is not the expert's: reported after the start,
# with the reason, and the run fails.
exits 1 "$expertrun" "$plugin" "$scratch/state/qvorvel.config"
expect "qvexpertrun: configuration file $scratch/state/qvorvel.config: No such file or directory" "$scratch/err"
expect "Uninitialize: 0x00000000 (S_OK)" "$scratch/out"

# The first session over the state: every step works.
exits 0 "$expertrun" "$plugin" "$config"
not "qvexpertrun:" "$scratch/err"
expect "Initialize: 0x00000000 (S_OK)" "$scratch/out"
expect "CreateItem QV PXIe-4711 at PXI1 3: 0x00000000 (S_OK)" "$scratch/out"
expect "$(property 4 0x0100A000 parent/chassis string '"PXI1"')" "$scratch/out"
expect "$(property 4 0x0100B000 slot/port int 3)" "$scratch/out"
expect "$(property 4 0x01006000 model string '"QV Vadr-8361"')" "$scratch/out"
expect "no alias \"qv-orvel2\" in $config: the edit from outside is skipped" "$scratch/out"
[ -f "$config" ] || { echo "the expert wrote no configuration file" >&2; exit 1; }

"$host" "$plugin" > "$scratch/out"
expect "Initialize: 0x00000000 (S_OK)" "$scratch/out"
expect "$(property 2 0x01006000 model string '"QV PXIe-4711"')" "$scratch/out"
expect "$(property 2 0x0101F000 'alias/resource name' string '"rack-if"')" "$scratch/out"
expect "$(property 2 0x01024000 present int 1)" "$scratch/out"

# A second session over the same state: the radio head's alias and the name
# rack-if are taken, so its CreateItem and RenameItem fail; the failures are
# reported on standard error, not on standard output, the session does not
# wait for a notification of the rename that failed, still shuts the expert
# down, and exits 1.
exits 1 "$expertrun" "$plugin" "$config"
expect "CreateItem QV PXIe-4711 at PXI1 3: 0x00000000 (S_OK)" "$scratch/out"
grep -qxE 'qvexpertrun: CreateItem QV Vadr-8361 at \{[0-9A-F-]+\} 0: 0x8004037B \(name in use\)' "$scratch/err" ||
    { echo "no failed CreateItem of the head on standard error:" >&2; cat "$scratch/err" >&2; exit 1; }
grep -qxE 'qvexpertrun: RenameItem \{[0-9A-F-]+\} to rack-if: 0x8004037B \(name in use\)' "$scratch/err" ||
    { echo "no failed RenameItem on standard error:" >&2; cat "$scratch/err" >&2; exit 1; }
not "name in use" "$scratch/out"
not "notification for" "$scratch/err"
expect "Uninitialize: 0x00000000 (S_OK)" "$scratch/out"
echo "a session over a state directory of one's own: ok"
