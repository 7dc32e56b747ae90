#!/usr/bin/env bash
# Cross-builds the Windows dependencies from Debian's source packages into PREFIX: ICU (static,
# with its data library), GoogleTest and cpp-httplib's single header, and nlohmann-json's
# headers as this machine has them. Usage: tools/windows/build-deps.sh PREFIX WORKDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$1"
work="$2"
host=x86_64-w64-mingw32
jobs=$(nproc)

"$here/apt-source.sh" "$work" icu googletest cpp-httplib
icu_src=$(ls -d "$work"/src/icu_*/ | head -1)
gtest_src=$(ls -d "$work"/src/googletest_*/ | head -1)
httplib_src=$(ls -d "$work"/src/cpp-httplib_*/ | head -1)

echo "== ICU for the build machine (its tools build the Windows data)"
mkdir -p "$work/icu-native"
(cd "$work/icu-native" &&
    "$icu_src/source/configure" --disable-tests --disable-samples --disable-extras >/dev/null &&
    make -j"$jobs" >/dev/null 2>&1)

echo "== ICU for Windows"
mkdir -p "$work/icu-cross"
(cd "$work/icu-cross" &&
    CC=$host-gcc-posix CXX=$host-g++-posix \
    CFLAGS="-O2" CXXFLAGS="-O2 -std=c++17" \
    "$icu_src/source/configure" --host=$host --with-cross-build="$work/icu-native" \
        --prefix="$prefix" --enable-static --disable-shared --with-data-packaging=static \
        --disable-tests --disable-samples --disable-extras --disable-tools >/dev/null &&
    make -j"$jobs" >/dev/null 2>&1 &&
    mkdir -p "$prefix/bin" &&
    make install >/dev/null 2>&1)
# ICU names its static libraries sicu*.a on Windows and installs the data next to the programs;
# CMake's FindICU looks for libicu*.a, and the data belongs with the libraries.
cp "$work/icu-cross/lib/sicudt.a" "$prefix/lib/libicudt.a"
cp "$prefix/lib/libsicuuc.a" "$prefix/lib/libicuuc.a"
cp "$prefix/lib/libsicuin.a" "$prefix/lib/libicuin.a"

echo "== GoogleTest for Windows"
cmake -S "$gtest_src" -B "$work/gtest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF \
    >/dev/null
cmake --build "$work/gtest" >/dev/null
cmake --install "$work/gtest" >/dev/null

echo "== header-only libraries"
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
# Debian's installed httplib.h declares what its shared library defines; the source's is whole.
cp "$httplib_src/httplib.h" "$prefix/include/"
