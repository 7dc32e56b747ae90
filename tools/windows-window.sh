#!/usr/bin/env bash
# Builds the window program for Windows and tries it under wine on a virtual display.
# Qt 6 is cross-built once, static, from Debian's qt6-base source with this machine's Qt host
# tools (about half an hour on two cores) into a cache keyed by its version, the toolchain and
# the configure options; later runs reuse it. Then the window is built with the windows-window
# preset and driven through a run against the loopback fake service (tools/windows/window-smoke.sh).
# Usage: tools/windows-window.sh [SCREENSHOT_DIR]   (default build/windows-window/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
shots="${1:-build/windows-window/screenshots}"

started=$(date +%s)
source tools/windows/setup.sh
tools/install-deps.sh xvfb xauth xdotool imagemagick fonts-wqy-microhei fonts-symbola \
    fonts-dejavu-core
use_windows_qt
# A wine prefix of the window's own: the test changes its fonts and frames, and stops its wine
# processes, which must not touch the command-line tests' prefix.
use_wine_prefix "$cache_root/wine-window"

echo "== build the window (windows-window)"
cmake --preset windows-window >/dev/null
cmake --build --preset windows-window --target velmoro-batch-srt-translator

echo "== build the loopback fake service (Linux)"
cmake --preset dev >/dev/null
cmake --build --preset dev --target velmoro-fake-service >/dev/null

tools/windows/window-smoke.sh build/windows-window/translator_gui/velmoro-batch-srt-translator.exe \
    build/dev/tests/fake_service/velmoro-fake-service "$shots"
echo "tools/windows-window.sh took $(( $(date +%s) - started )) s."
