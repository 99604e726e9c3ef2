#!/usr/bin/env bash
# What `make run` shows: the system's main job over simulated devices in a
# scratch state directory. Argument: the build directory.
set -euo pipefail
build=${1:-build}
echo "nothing to run yet"
