#!/usr/bin/env bash
# Every tool (the programs given) with its standard output on a full device
# (/dev/full): what it printed is lost, so it says so on standard error, once,
# and exits 1, also where it would have exited 0 or 1, and for --help too; a
# wrong command line, which prints nothing there, still exits 2. Each run is
# made with standard output on a file too, to show that it prints something.
# PLUGIN is the expert's library, BUILD the build directory.
set -uo pipefail
. "$(dirname "$0")/command_line.sh"
command_line "QVSTATUS QVDESCRIBE QVDEVLIST QVHOST QVEXPERTRUN ZARPHOST PLUGIN BUILD" 8 8 "$@"
here=$(cd "$(dirname "$0")" && pwd)
declare -A tool=([qvstatus]=$1 [qvdescribe]=$2 [qvdevlist]=$3 [qvhost]=$4 [qvexpertrun]=$5 [zarphost]=$6)
plugin=$7 build=$8
share="$here/../standins/share"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ -c /dev/full ] && [ -w /dev/full ] || { echo "check_standard_output.sh: no writable /dev/full" >&2; exit 1; }

"$here/qvdevlist/make_fixture.sh" "$scratch/qv" || exit 1
state="$scratch/state"
config="$state/var/lib/qvtolm/config/qv-orvel/qvorvel.config"
# Not eval "$(...)": that would hide a failure of statedir.sh.
environment=$("$here/statedir.sh" "$state" "$build") || exit 1
eval "$environment"

# A state directory as statedir.sh prepares it, anew for every run (the
# expert's sessions change it), with one simulated IF module for zarphost
# to list.
fresh_state() {
    rm -rf "$state" && "$here/statedir.sh" "$state" "$build" > /dev/null || exit 1
    cat > "$config" <<'JSON' || exit 1
{
	"version":	1,
	"oldest_compatible_version":	1,
	"devices":	{
		"SIM:1":	{"serial_number": "SN-0001", "simulated": true, "alias": "qv-orvel1", "uuid": "{7d0c6a52-1b0e-4f57-9d1e-2f3a4b5c6d01}", "device_id": 15761,
			"subsystem_id": 19972, "pxi_chassis_number": -1, "pxi_slot_number": -1}
	}
}
JSON
}

# check NAME STATUS ARGS...: NAME with ARGS exits STATUS and prints something
# with standard output on a file; with standard output on /dev/full it exits
# 1 and reports the loss once, on a line of its own.
check() {
    local name=$1 status=$2 rc reports
    shift 2
    fresh_state
    "${tool[$name]}" "$@" > "$scratch/out" 2> "$scratch/err"
    rc=$?
    [ "$rc" = "$status" ] || fail "$name $*: exited $rc, not $status: $(cat "$scratch/err")"
    [ -s "$scratch/out" ] || fail "$name $*: printed nothing on standard output"
    fresh_state
    "${tool[$name]}" "$@" > /dev/full 2> "$scratch/err"
    rc=$?
    [ "$rc" = 1 ] || fail "$name $* > /dev/full: exited $rc, not 1"
    reports=$(grep -cxF "$name: cannot write standard output: No space left on device" "$scratch/err")
    [ "$reports" = 1 ] || fail "$name $* > /dev/full: the loss reported $reports times, not once: $(cat "$scratch/err")"
}

for name in "${!tool[@]}"; do
    check "$name" 0 --help

    "${tool[$name]}" --bogus > /dev/full 2> "$scratch/err"
    rc=$?
    [ "$rc" = 2 ] || fail "$name --bogus > /dev/full: exited $rc, not 2"
    ! grep -qF "cannot write standard output" "$scratch/err" ||
        fail "$name --bogus > /dev/full reports a loss of nothing: $(cat "$scratch/err")"
done

# tool | arguments (';'-separated) | exit status with standard output on a file.
while IFS='|' read -r name args status; do
    IFS=';' read -r -a argv <<< "$args"
    check "$name" "$status" "${argv[@]}"
done <<TABLE
qvstatus|-52006;0|0
qvstatus|--check-name;rack 1|1
qvdescribe|--share-dir;$share;-52006|0
qvdescribe|--share-dir;$share;1234;-52006|1
qvdevlist|--root;$scratch/qv|0
qvhost|$plugin|0
qvexpertrun|$plugin;$config|0
zarphost|$plugin|0
TABLE

[ "$failures" = 0 ] || exit 1
echo "tools with standard output on a full device: ok"
