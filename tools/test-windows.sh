#!/usr/bin/env bash
# Builds every Qt-free part of the program for Windows with Debian's mingw-w64 and runs its tests
# under wine. The dependencies (ICU and GoogleTest from Debian's sources) are cross-built once
# into a cache keyed by their versions and the build recipe, so a second run rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/windows/setup.sh

echo "== build (windows)"
cmake --preset windows -DVELMORO_WINDOWS_PREFIX="$prefix" >/dev/null
cmake --build --preset windows

echo "== tests under wine"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
ctest --preset windows --output-on-failure 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
total=$(sed -n -E 's/.* tests failed out of ([0-9]+).*/\1/p' "$log" | tail -1)
skipped=$(grep -c '(Skipped)' "$log" || true)
echo "Windows tests under wine: ${total:-0} run, ${skipped} skipped."
exit "$status"
