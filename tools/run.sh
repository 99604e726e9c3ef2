#!/usr/bin/env bash
# What `make run` shows: the system's main job over simulated devices in a
# scratch state directory. BUILD is the build directory (default build).
set -euo pipefail
. "$(dirname "$0")/command_line.sh"
command_line "[BUILD]" 0 1 "$@"
build=${1:-build}
[ -d "$build" ] || { echo "run.sh: no build directory $build" >&2; exit 2; }

# Status core: the name, payload and debug line of a few statuses, and the
# status a rejected device alias produces (qvstatus then exits 1; any other
# exit is a failure).
"$build/tools/qvstatus/qvstatus" 0xBFFA917A -52006 52012
echo
rejected=0
"$build/tools/qvstatus/qvstatus" --check-name "rack 1" || rejected=$?
[ "$rejected" = 1 ] || { echo "run.sh: qvstatus --check-name \"rack 1\" exited $rejected, not 1" >&2; exit 1; }

# Status texts: the description of status codes in French (falling back to
# English where a text is missing) from the explanation files of a fixture
# share directory, then a status with message parameters and a nested error.
export LD_LIBRARY_PATH="$build/standins/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
share="$(dirname "$0")/../standins/share"
echo
"$build/tools/qvdescribe/qvdescribe" --share-dir "$share" --language French -52006 0xBFFA917A
"$build/tools/qvdescribe/qvdescribe" --share-dir "$share" --elaboration "while renaming" \
    --usage kUsageTypeDuplicateAlias=rack1 --nested -52006 0xBFFA917A

# Platform layer: the driver's device interfaces, listed from a fixture tree
# laid out like the driver's /proc entries (the real tree is not on this machine).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo
"$(dirname "$0")/qvdevlist/make_fixture.sh" "$scratch/qv"
"$build/tools/qvdevlist/qvdevlist" --root "$scratch/qv"

# Simulated devices: a scratch state directory (prepared by statedir.sh,
# which also gives the environment: the standard directories relocated into
# it by the stand-in relocation library, the stand-in libraries on the
# library path) holds the main device configuration with two simulated IF
# modules; the stand-in FPGA-driver host loads the plug-in library and
# lists them. Their uuids are written as the expert writes one, in braces:
# without them the uuid property would read as the zero GUID.
state="$scratch/state"
# Not eval "$(...)": that would hide a failure of statedir.sh.
environment=$("$(dirname "$0")/statedir.sh" "$state" "$build")
eval "$environment"
cat > "$state/var/lib/qvtolm/config/qv-orvel/qvorvel.config" <<'JSON'
{
	"version":	1,
	"oldest_compatible_version":	1,
	"devices":	{
		"SIM:2":	{"serial_number": "SN-0002", "simulated": true, "alias": "qv-orvel2", "uuid": "{7d0c6a52-1b0e-4f57-9d1e-2f3a4b5c6d02}", "device_id": 15761,
			"subsystem_id": 19971, "pxi_chassis_number": -1, "pxi_slot_number": -1},
		"SIM:1":	{"serial_number": "SN-0001", "simulated": true, "alias": "qv-orvel1", "uuid": "{7d0c6a52-1b0e-4f57-9d1e-2f3a4b5c6d01}", "device_id": 15761,
			"subsystem_id": 19972, "pxi_chassis_number": -1, "pxi_slot_number": -1}
	}
}
JSON
echo
echo "simulated FPGA devices of $state:"
"$build/standins/zarphost/zarphost" "$build/expert/libqvOrvelVudEVIExpert.so"

# The expert itself in the stand-in host, over the same scratch state and
# environment (no FPGA-I/O expert registered there): the host
# initialises the expert and lists its items, the two simulated IF modules,
# with their property bags. Then a scripted host session creates through
# CreateItem a simulated IF module, a radio head behind it and an RF switch
# behind the head, reads their property bags, asks for a slow attribute
# (answered as pending, then delivered with a change notification), renames
# the IF module, and edits the main configuration from outside, which
# arrives as a change notification.
echo
"$build/tools/qvhost/qvhost" "$build/expert/libqvOrvelVudEVIExpert.so"
echo
"$build/tools/qvexpertrun/qvexpertrun" "$build/expert/libqvOrvelVudEVIExpert.so" \
    "$state/var/lib/qvtolm/config/qv-orvel/qvorvel.config"

# A present module: in a private mount namespace, fresh mounts over
# "/proc/driver" and "/dev" let the real expert watch its production paths
# while a module's driver entries and device node appear and go (see the
# script). Skipped, with one line saying why, where the machine refuses the
# namespace.
echo
present=0
"$(dirname "$0")/qvexpertrun/present_module.sh" "$build/tools/qvexpertrun/qvexpertrun" \
    "$build/expert/libqvOrvelVudEVIExpert.so" "$build/standins/lib" || present=$?
[ "$present" = 0 ] || [ "$present" = 77 ] || exit "$present"
