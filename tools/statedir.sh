#!/usr/bin/env bash
# Prepares a state directory DIR of one's own for running the expert by hand
# (qvhost, qvexpertrun) and prints the environment to run it with. BUILD is
# the build directory (default build). Use it as
#   eval "$(tools/statedir.sh /tmp/qv build)"
#
# The expert keeps its state below the standard shared-state directory
# (/var/lib). The stand-in relocation library moves the standard
# directories named in QVRELOCATIONS_STANDIN_NAMES below
# QVRELOCATIONS_STANDIN_ROOT, so with DIR as the root the expert reads
#   DIR/var/lib/qvtolm/config/qv-orvel/               its configuration files
#   DIR/var/lib/qvtolm/config/qv-orvel/simdev/orvelhead
#   DIR/var/lib/qvtolm/config/qv-orvel/simdev/orvelrfswitch
# It creates its configuration files there (mode 0666) but never a
# directory, so this script makes the three folders. The multi-arch library
# directory is moved too: the registry of other experts is then DIR's own
# (none unless one is installed there), not the machine's. The stand-in
# libraries (relocation, hardware, storage, PXI query, route control,
# translator manager) are found through LD_LIBRARY_PATH.
set -euo pipefail
. "$(dirname "$0")/command_line.sh"
command_line "DIR [BUILD]" 1 2 "$@"
build=${2:-build}
[ -d "$build/standins/lib" ] || { echo "statedir.sh: no stand-in libraries in $build/standins/lib (build first)" >&2; exit 1; }

config=var/lib/qvtolm/config/qv-orvel
mkdir -p "$1/$config/simdev/orvelhead" "$1/$config/simdev/orvelrfswitch"
root=$(cd "$1" && pwd)
libs=$(cd "$build/standins/lib" && pwd)

printf 'export QVRELOCATIONS_STANDIN_ROOT=%q\n' "$root"
printf 'export QVRELOCATIONS_STANDIN_NAMES=%q\n' sharedstatedir,multiarchlibdir
printf 'export LD_LIBRARY_PATH=%q\n' "$libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
printf '# main configuration: %q\n' "$root/$config/qvorvel.config"
