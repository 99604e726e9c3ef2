#!/usr/bin/env bash
# Builds a small driver tree in DIR for qvdevlist --root: two IF modules
# with the interface type the expert uses, and a device of another type.
set -euo pipefail
. "$(dirname "$0")/../command_line.sh"
command_line DIR 1 1 "$@"
root=$1

# device, PCIe max rate, current rate, serial number
add_device() {
    local dev=$1 max=$2 cur=$3 serial=$4
    local iface="$root/$dev/deviceInterfaces/drover_qv4711k\\0"
    mkdir -p "$iface" "$root/$dev/busProperties" "$root/$dev/deviceProperties"
    printf '%s' "/dev/qv/$dev\\drover_qv4711k\\0" > "$iface/interfacePath"
    printf "\\x$(printf %02x "$max")\\x00\\x00\\x00" > "$root/$dev/busProperties/pcieMaxTransferRate"
    printf "\\x$(printf %02x "$cur")\\x00\\x00\\x00" > "$root/$dev/busProperties/pcieTransferRate"
    printf '%s\0' "$serial" > "$root/$dev/deviceProperties/serialNumber"
}

add_device pxi1slot2 3 3 01F2A3B4
add_device pxi1slot5 3 2 01F2A3C7
mkdir -p "$root/other0/deviceInterfaces/other_type\\0"
printf '%s' "/dev/qv/other0\\other_type\\0" > "$root/other0/deviceInterfaces/other_type\\0/interfacePath"
