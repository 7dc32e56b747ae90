#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors, and runs every test (GUI tests headless).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

echo "== clang-format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== build and test without the client and the window (the Qt-free boundary, the unavailable client)"
cmake --preset noclient >/dev/null
cmake --build --preset noclient
ctest --preset noclient

echo "== build (asan), the benchmarks included"
cmake --preset asan >/dev/null
cmake --build --preset asan

echo "== lint (clang-tidy)"
tools/lint.sh

echo "== tests"
export QT_QPA_PLATFORM=offscreen
ctest --preset asan

echo "== the batch core, the session and the window under ThreadSanitizer"
# Each test program runs whole: no filter can pick nothing. Qt is not instrumented; see the
# suppressions for what that hides.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target batch_tests session_tests window_tests
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tools/tsan.supp"
for program in batch/tests/batch_tests session/tests/session_tests ui/tests/window_tests; do
    echo "-- $program"
    build/tsan/$program >build/tsan/last-run.log 2>&1 || {
        tail -n 80 build/tsan/last-run.log
        echo "ThreadSanitizer run failed: $program" >&2
        exit 1
    }
done
unset TSAN_OPTIONS

echo "== Debian package (built, unpacked and checked, not installed)"
tools/test-package.sh
