#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors, and runs every test (GUI tests headless).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

echo "== clang-format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== build without the client and the window (the Qt-free boundary, the unavailable client)"
cmake --preset noclient >/dev/null
cmake --build --preset noclient

echo "== build (asan)"
cmake --preset asan >/dev/null
cmake --build --preset asan

echo "== lint (clang-tidy)"
tools/lint.sh

echo "== tests"
export QT_QPA_PLATFORM=offscreen
ctest --preset asan

echo "== Debian package (built, unpacked and checked, not installed)"
tools/test-package.sh
