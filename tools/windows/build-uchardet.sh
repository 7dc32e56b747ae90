#!/usr/bin/env bash
# Cross-builds uchardet (static) for Windows from Debian's source package into PREFIX.
# Usage: tools/windows/build-uchardet.sh PREFIX WORKDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$1"
work="$2"

"$here/apt-source.sh" "$work" uchardet
src=$(ls -d "$work"/src/uchardet_*/ | head -1)

echo "== uchardet for Windows"
cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC=ON -DBUILD_BINARY=OFF >/dev/null
cmake --build "$work/build" >/dev/null
cmake --install "$work/build" >/dev/null
