#!/usr/bin/env bash
# The stand-in host (QVHOST) over the plug-in built on the in-memory test
# expert (PLUGIN): the expert starts, announces and lists its items with
# their properties, and shuts down without a notification after
# Uninitialize.
set -euo pipefail
. "$(dirname "$0")/../command_line.sh"
command_line "QVHOST PLUGIN" 2 2 "$@"
tool=$1
plugin=$2

out=$("$tool" --locale 1036 "$plugin")
clef=$'\xF0\x9D\x84\x9E'
expect() {
  if ! grep -qxF -- "$1" <<<"$out"; then
    printf 'missing line: %s\n--- output:\n%s\n' "$1" "$out" >&2
    exit 1
  fi
}
expect "notification: added (3): fake-1, fake-2, fake-$clef"
expect "Initialize: 0x00000000 (S_OK)"
expect "name: qv-fake"
expect "SetLocale 1036: 0x00000000 (S_OK)"
expect "items (3):"
expect "item 3: 5 properties"
# A property line: tag, its name (none for these tags), type, value.
property() { printf '  %s %-27s %-9s %s' "$@"; }
expect "$(property 0x00001000 '' string "\"fake-$clef\"")"
expect "$(property 0x00001001 '' uint 1003)"
expect "Uninitialize: 0x00000000 (S_OK)"
expect "notifications received: 1"

# A library without the factory is refused with the reason.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
if "$tool" --factory noSuchFactory "$plugin" 2>"$errors" >/dev/null; then
  echo "a missing factory was not reported" >&2
  exit 1
fi
grep -q "does not export noSuchFactory" "$errors" || { cat "$errors" >&2; exit 1; }
echo "qvhost over the test plug-in: ok"
