#!/usr/bin/env bash
# The stand-in host over the product library while its expert core is not
# built: the expert starts, says that it is not built, lists no items and
# shuts down. Arguments: the qvhost tool, the product library.
set -euo pipefail
out=$("$1" "$2")
for line in "Initialize: 0x00000000 (S_OK)" \
            "name: qv-orvel (the expert core is not built)" \
            "items: none" \
            "Uninitialize: 0x00000000 (S_OK)" \
            "notifications received: 0"; do
  if ! grep -qxF -- "$line" <<<"$out"; then
    printf 'missing line: %s\n--- output:\n%s\n' "$line" "$out" >&2
    exit 1
  fi
done
if grep -q "fake" <<<"$out"; then
  printf 'the test expert answered:\n%s\n' "$out" >&2
  exit 1
fi
echo "qvhost over the product library: ok"
