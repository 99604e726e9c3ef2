#!/usr/bin/env bash
# Runs qvdevlist (QVDEVLIST) over a fixture tree that MAKE_FIXTURE
# (make_fixture.sh) generates and compares its output.
set -euo pipefail
. "$(dirname "$0")/../command_line.sh"
command_line "QVDEVLIST MAKE_FIXTURE" 2 2 "$@"
tool=$1
fixture=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$fixture" "$dir/qv"

expected='pxi1slot2
  interface: drover_qv4711k\0
  path: /dev/qv/pxi1slot2\drover_qv4711k\0
  busProperties:
    pcieMaxTransferRate = 3 (03 00 00 00)
    pcieTransferRate = 3 (03 00 00 00)
  deviceProperties:
    serialNumber = "01F2A3B4"
pxi1slot5
  interface: drover_qv4711k\0
  path: /dev/qv/pxi1slot5\drover_qv4711k\0
  busProperties:
    pcieMaxTransferRate = 3 (03 00 00 00)
    pcieTransferRate = 2 (02 00 00 00)
  deviceProperties:
    serialNumber = "01F2A3C7"'
actual=$("$tool" --root "$dir/qv")
if [ "$actual" != "$expected" ]; then
    echo "unexpected listing:"; echo "$actual"; exit 1
fi

one=$("$tool" --root "$dir/qv" --device pxi1slot5 | head -n 1)
[ "$one" = "pxi1slot5" ] || { echo "--device listed: $one"; exit 1; }

other=$("$tool" --root "$dir/qv" --type other_type | head -n 1)
[ "$other" = "other0" ] || { echo "--type listed: $other"; exit 1; }

none=$("$tool" --root "$dir/qv" --type absent)
[ "$none" = "no device interfaces of type absent under $dir/qv" ] || { echo "empty listing: $none"; exit 1; }

# A property folder that cannot be read is a failure, named on standard
# error, not a device without properties; the other devices are still listed.
rm -r "$dir/qv/pxi1slot5/deviceProperties"
touch "$dir/qv/pxi1slot5/deviceProperties"
rc=0
"$tool" --root "$dir/qv" > "$dir/out" 2> "$dir/err" || rc=$?
[ "$rc" = 1 ] || { echo "an unreadable property folder gave exit $rc"; exit 1; }
grep -qxF "qvdevlist: cannot list $dir/qv/pxi1slot5/deviceProperties: Not a directory" "$dir/err" ||
    { echo "the unreadable folder was not named:"; cat "$dir/err"; exit 1; }
grep -qxF '    serialNumber = "01F2A3B4"' "$dir/out" || { echo "pxi1slot2 was not listed:"; cat "$dir/out"; exit 1; }

# A device name that would widen the search is refused.
if "$tool" --root "$dir/qv" --device '*' > /dev/null 2>&1; then echo "--device '*' accepted"; exit 1; fi
if "$tool" --bogus > /dev/null 2>&1; then echo "bad option accepted"; exit 1; fi
echo "qvdevlist fixture listing: ok"
