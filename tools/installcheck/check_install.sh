#!/usr/bin/env bash
# Installs the build BUILD into a scratch prefix that stands for /usr,
# checks the files laid out there, and loads the expert (with the program
# LOADINSTALLED) through its installed registry file with the standard
# directories relocated into the scratch root (by tools/statedir.sh,
# STATEDIR_SH).
set -euo pipefail
. "$(dirname "$0")/../command_line.sh"
command_line "BUILD LOADINSTALLED STATEDIR_SH" 3 3 "$@"
build=$1 load=$2 statedir=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cmake --install "$build" --prefix "$root/usr" > /dev/null

lib=lib/x86_64-linux-gnu
expected="bin/qvdescribe
bin/qvdevlist
bin/qvexpertrun
bin/qvhost
bin/qvstatus
$lib/qvvudevi/conf.d/experts/qv-orvel.ini
$lib/qvvudevi/experts/libqvOrvelVudEVIExpert.so"
actual=$(cd "$root/usr" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    printf 'installed files differ.\nexpected:\n%s\nactual:\n%s\n' "$expected" "$actual" >&2
    exit 1
fi
registry=$(cat "$root/usr/$lib/qvvudevi/conf.d/experts/qv-orvel.ini")
expected_registry="[Expert]
Path=/usr/$lib/qvvudevi/experts/libqvOrvelVudEVIExpert.so
ExpertFactory=createOrvelVudEVIExpert"
[ "$registry" = "$expected_registry" ] || { printf 'registry file:\n%s\n' "$registry" >&2; exit 1; }

# The registry names the production path; the relocation maps it into the
# scratch root, where the expert's state directory is prepared as well.
# Not eval "$(...)": that would hide a failure of statedir.sh.
environment=$("$statedir" "$root" "$build")
eval "$environment"
out=$("$load" qv-orvel)
for line in "loadExpert: 0x00000000 (S_OK)" "name: qv-orvel" \
            "mapped from: $root/usr/$lib/qvvudevi/experts/libqvOrvelVudEVIExpert.so"; do
    grep -qxF -- "$line" <<< "$out" || { printf 'missing line: %s\n--- output:\n%s\n' "$line" "$out" >&2; exit 1; }
done
echo "installation into a scratch prefix: ok"
