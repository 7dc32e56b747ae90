#!/usr/bin/env bash
# Opens the real window under Xvfb and saves PNG screenshots: ready in each interface language
# and busy in the middle of a run. Usage: tools/screenshots.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
mkdir -p "$out"
tools/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target velmoro-screenshots
xvfb-run -a -s "-screen 0 1280x900x24" build/dev/tests/velmoro-screenshots "$out"
