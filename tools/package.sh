#!/usr/bin/env bash
# Builds the release and makes dist/velmoro-batch-srt-translator_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/install-deps.sh icoutils netpbm help2man dpkg-dev
cmake --preset package >/dev/null
cmake --build --preset package
(cd build/package && cpack -G DEB >/dev/null)
ls dist/*.deb
