#!/usr/bin/env bash
# Builds every Qt-free part of the program for Windows with Debian's mingw-w64 and runs its tests
# under wine. The dependencies (ICU and GoogleTest from Debian's sources) are cross-built once
# into a cache keyed by their versions and the build recipe, so a second run rebuilds nothing.
# VELMORO_WINDOWS_CACHE chooses the cache folder (default ~/.cache/velmoro-windows).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/install-deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    wine wine64 dpkg-dev python3 xz-utils

cache_root="${VELMORO_WINDOWS_CACHE:-$HOME/.cache/velmoro-windows}"
versions=$(dpkg-query -W -f='${Version} ' g++-mingw-w64-x86-64-posix libicu-dev googletest \
    nlohmann-json3-dev libcpp-httplib-dev 2>/dev/null || true)
key=$( (echo "$versions"; cat tools/windows/build-deps.sh tools/windows/apt-source.sh \
    cmake/toolchain-mingw64.cmake) | sha256sum | cut -c1-16)
prefix="$cache_root/$key/prefix"
if [ ! -f "$prefix/.complete" ]; then
    echo "== building the Windows dependencies into $prefix (once)"
    rm -rf "$cache_root/$key"
    tools/windows/build-deps.sh "$prefix" "$cache_root/$key/work"
    rm -rf "$cache_root/$key/work"
    touch "$prefix/.complete"
fi
export VELMORO_WINDOWS_PREFIX="$prefix"

# A wine prefix of our own, made once, quiet.
export WINEPREFIX="$cache_root/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1 || true

echo "== build (windows)"
cmake --preset windows -DVELMORO_WINDOWS_PREFIX="$prefix" >/dev/null
cmake --build --preset windows

echo "== tests under wine"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
ctest --preset windows 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
total=$(sed -n -E 's/.* tests failed out of ([0-9]+).*/\1/p' "$log" | tail -1)
skipped=$(grep -c '(Skipped)' "$log" || true)
echo "Windows tests under wine: ${total:-0} run, ${skipped} skipped."
exit "$status"
