#!/usr/bin/env bash
# Builds the release and makes two Debian packages in dist/: velmoro-srt-batch_<version>_amd64.deb
# (the command line, no Qt) and velmoro-batch-srt-translator_<version>_amd64.deb (the window), with
# Debian's build flags (hardening +all) and SOURCE_DATE_EPOCH from the commit, so that two
# builds of one commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/install-deps.sh icoutils netpbm help2man dpkg-dev
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cmake --preset package -DCMAKE_CXX_FLAGS="$cflags" \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset package
rm -f dist/*.deb
(cd build/package && cpack -G DEB >/dev/null)
ls dist/*.deb
