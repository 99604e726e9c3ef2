#!/usr/bin/env bash
# A present IF module appearing and disappearing under the real plug-in, at
# the production paths of the driver tree ("/proc/driver/qv") and the device
# directory ("/dev/qv"). Both are fresh tmpfs mounts in a private mount
# namespace, so nothing outside this run changes. The stand-in host
# (qvexpertrun --present-module) starts the expert; this script lays the
# module's driver entries, then its device node, and takes them away again
# when the host asks (the host then deletes the absent module's item), and
# checks what the host was told. QVEXPERTRUN is the host, PLUGIN the
# expert's library, STANDIN_LIBDIR the folder of the stand-in libraries.
# Exits 77 (after one line saying why) where the machine does not allow the
# namespace or the mounts.
set -euo pipefail

skip() {
    echo "present module step skipped: $*"
    exit 77
}

if [ "${1:-}" != --inside ]; then
    . "$(dirname "$0")/../command_line.sh"
    command_line "QVEXPERTRUN PLUGIN STANDIN_LIBDIR" 3 3 "$@"
    [ "$(id -u)" = 0 ] || skip "a private mount namespace needs root (CAP_SYS_ADMIN)"
    command -v unshare > /dev/null || skip "unshare is not installed"
    if ! why=$(unshare --mount --propagation private true 2>&1); then
        skip "unshare --mount refused: ${why:-no reason given}"
    fi
    scratch=$(mktemp -d)
    trap 'rm -rf --one-file-system "$scratch"' EXIT
    existed=()
    for path in /proc/driver/qv /dev/qv; do [ -e "$path" ] && existed+=("$path"); done
    rc=0
    unshare --mount --propagation private -- "$BASH" "$0" --inside "$(readlink /proc/self/ns/mnt)" \
        "$scratch" "$@" || rc=$?
    # The fixture lived only in the namespace.
    for path in /proc/driver/qv /dev/qv; do
        if [ -e "$path" ] && [[ " ${existed[*]} " != *" $path "* ]]; then
            echo "$path appeared outside the namespace" >&2
            exit 1
        fi
    done
    exit "$rc"
fi

outer_namespace=$2 scratch=$3 host=$4 plugin=$5 libdir=$6

# Nothing below may run in the original namespace: every write goes to the
# fresh mounts.
[ "$(readlink /proc/self/ns/mnt)" != "$outer_namespace" ] || { echo "not in a new mount namespace" >&2; exit 1; }
why=$(mount -t tmpfs -o mode=755 none /proc/driver 2>&1) || skip "cannot mount a tmpfs over /proc/driver: $why"
why=$(mount -t tmpfs -o mode=755 none /dev 2>&1) || skip "cannot mount a tmpfs over /dev: $why"
# The few nodes a process expects in /dev (until they exist, nothing may
# be redirected to /dev/null: that would make it a plain file).
for spec in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
    read -r name major minor <<< "$spec"
    why=$(mknod -m 666 "/dev/$name" c "$major" "$minor" 2>&1) || skip "cannot create /dev/$name in the private /dev: $why"
done
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
mkdir -m 1777 /dev/shm

device=pxi1slot4
type=drover_qv4711k
serial=01F2A3D9
node="/dev/qv/$device\\$type\\0"
entries="/proc/driver/qv/$device"

# A number as the driver publishes it: 4 bytes, little-endian.
le32() {
    local v=$1
    printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $((v >> 8 & 255)))"
    printf "\\x$(printf %02x $((v >> 16 & 255)))\\x$(printf %02x $((v >> 24 & 255)))"
}

# The driver entries of an IF module in chassis 1, slot 4: its interface of
# the product's type, its PCI identity and link, and its serial number.
add_entries() {
    local iface="$entries/deviceInterfaces/$type\\0" bus="$entries/busProperties"
    mkdir -p "$iface" "$bus" "$entries/deviceProperties"
    printf '%s' "$node" > "$iface/interfacePath"
    le32 0x7F3A > "$bus/pciVendorID"
    le32 0x3D91 > "$bus/pciDeviceID"
    le32 0x7F3A > "$bus/pciSubsystemVendorID"
    le32 0x4E04 > "$bus/pciSubsystemID"
    printf '\x01' > "$bus/pciRevision"
    printf 'S4\0' > "$bus/pciSlotPath"
    le32 4 > "$bus/pciBusNumber"
    le32 0 > "$bus/pciDeviceNumber"
    le32 0 > "$bus/pciFunctionNumber"
    le32 4 > "$bus/pcieLinkWidth"
    le32 8 > "$bus/pcieMaxLinkWidth"
    le32 3 > "$bus/pcieMaxTransferRate"
    le32 2 > "$bus/pcieTransferRate"
    printf '%s\0' "$serial" > "$entries/deviceProperties/serialNumber"
}

# A scratch state directory for the expert's configurations (the standard
# directories relocated into it by the stand-in relocation library).
state="$scratch/state"
mkdir -p "$state/var/lib/qvtolm/config/qv-orvel/simdev/orvelhead" \
         "$state/var/lib/qvtolm/config/qv-orvel/simdev/orvelrfswitch"

out="$scratch/host.out"
coproc HOST {
    exec env LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        QVRELOCATIONS_STANDIN_ROOT="$state" QVRELOCATIONS_STANDIN_NAMES=sharedstatedir,multiarchlibdir \
        timeout 120 "$host" --present-module "$plugin" 2>&1
}
# Bash forgets the coprocess's descriptors once it ends: keep copies.
exec {from_host}<&"${HOST[0]}"
host_pid=$HOST_PID
while IFS= read -r -u "$from_host" line; do
    printf '%s\n' "$line" | tee -a "$out"
    case $line in
        "waiting for a module to appear")
            echo "(laying the driver entries of $device, then its device node)"
            add_entries
            mkdir -p /dev/qv
            : > "$node"
            ;;
        "waiting for the module to go")
            echo "(removing its driver entries, then its device node)"
            rm -rf "$entries"
            rm -f "$node"
            ;;
    esac
done
rc=0
wait "$host_pid" || rc=$?
[ "$rc" = 0 ] || { echo "the host failed ($rc)" >&2; exit 1; }

# What the host must have been told and shown.
token="PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01-S4"
expect() {
    grep -qxF -- "$1" "$out" || { echo "missing line: $1" >&2; exit 1; }
}
expect_start() {
    grep -qF -- "$1" <(cut -c "1-${#1}" "$out") || { echo "no line starting: $1" >&2; exit 1; }
}
expect "  notification: added: $token"
expect_start "item $token: "
# A property line of a bag: tag, its name, type, value.
property() { printf '    %s %-27s %-9s %s' "$@"; }
expect "$(property 0x01006000 model string '"QV PXIe-4711"')"
expect "$(property 0x01007000 'serial number' string "\"$serial\"")"
expect "$(property 0x01070000 'interface path' string "\"$node\"")"
expect "$(property 0x01024000 present int 1)"
# Gone: the item stays, marked absent and removable, until the host deletes it.
expect "  notification: changed: $token"
expect "$(property 0x01024000 present int 0)"
expect "$(property 0x01072000 removable bool true)"
expect "DeleteItem $token: 0x00000000 (S_OK)"
expect "  notification: removed: $token"
expect "Uninitialize: 0x00000000 (S_OK)"
echo "present module: added and removed as expected"
