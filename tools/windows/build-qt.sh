#!/usr/bin/env bash
# Cross-builds a static Qt 6 (Core, Gui, Widgets and the Windows platform plugin) for Windows
# from Debian's qt6-base source and our patches, with this machine's Qt host tools of the same
# version.
# Usage: tools/windows/build-qt.sh PREFIX WORKDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$1"
work="$2"

"$here/apt-source.sh" "$work" qt6-base
qt_src=$(ls -d "$work"/src/qt6-base_*/ | head -1)
# Our fixes to Debian's Qt, each explained at its head (tools/windows/qt-patches).
for fix in "$here"/qt-patches/*.patch; do
    patch -d "$qt_src" -p1 --quiet --forward <"$fix"
done

# Everything the window does not use is off, which also keeps the build near half an hour on two
# cores. Debian's repacked source has no Windows tablet (wintab) support, so tablet events are
# off; Direct2D stays at its default because the Windows plugin's DirectWrite code needs it.
# OpenGL goes off through its input and the dynamic-OpenGL features: FEATURE_opengl=OFF alone
# leaves dynamic OpenGL on, and the Windows plugin then fails to compile.
# Qt's own copies of the image, font and regex libraries are linked in: Windows has none of them.
options=(
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DBUILD_SHARED_LIBS=OFF
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DINPUT_opengl=no -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF
)
echo "${options[*]}" >"$work/options"

echo "== Qt for Windows (static; about half an hour on two cores the first time)"
cmake -S "$qt_src" -B "$work/qt-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" \
    >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log"; exit 1; }
cmake --build "$work/qt-build" >"$work/build.log" 2>&1 || { tail -60 "$work/build.log"; exit 1; }
cmake --install "$work/qt-build" >/dev/null
