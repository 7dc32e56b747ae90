#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors, and runs every test (GUI tests headless).
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/stages.sh
trap 'stage ""' EXIT

stage "dependencies"
tools/install-deps.sh

stage "clang-format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

stage "build and test without the client and the window (the Qt-free boundary, the unavailable client)"
cmake --preset noclient >/dev/null
cmake --build --preset noclient
ctest --preset noclient

stage "build (asan)"
cmake --preset asan >/dev/null
cmake --build --preset asan

stage "lint (clang-tidy)"
tools/lint.sh

stage "tests"
export QT_QPA_PLATFORM=offscreen
ctest --preset asan

stage "the window's fonts with and without fonts-noto-mono"
tools/check-fonts.sh build/asan/ui/tests/window_tests

stage "a report page in headless Chromium, offline"
tools/check-report.sh build/asan/cli/velmoro-srt-batch

stage "the batch core, the client, the session, requests in flight and the window under ThreadSanitizer"
# Each test program runs whole, but for the command line's, of which the language models'
# requests in flight are run; the count of tests passed is checked, so the filter cannot pick
# nothing. Qt is not instrumented; see the suppressions for what that hides.
cmake --preset tsan >/dev/null
# The benchmarks are built here only to prove they compile; tools/bench.sh runs them.
cmake --build --preset tsan --target batch_tests session_tests window_tests client_tests chat_client_tests \
    end_to_end_tests cli_tests velmoro-srt-batch benchmarks
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tools/tsan.supp"
tsan_run() {
    echo "-- $*"
    "build/tsan/$1" "${@:2}" >build/tsan/last-run.log 2>&1 || {
        tail -n 80 build/tsan/last-run.log
        echo "ThreadSanitizer run failed: $*" >&2
        exit 1
    }
}
for program in batch/tests/batch_tests session/tests/session_tests ui/tests/window_tests \
    translation_client/tests/client_tests translation_client/chat/tests/chat_client_tests tests/end_to_end_tests; do
    tsan_run "$program"
done
tsan_run cli/cli_tests --gtest_filter='ModelAnswers.*:ChatEngines.*'
if ! grep -Eq '^\[  PASSED  \] [1-9][0-9]* tests?\.' build/tsan/last-run.log; then
    echo "ThreadSanitizer: the command line's model tests ran no test" >&2
    exit 1
fi
unset TSAN_OPTIONS

stage "Debian package (built, unpacked and checked, not installed)"
tools/test-package.sh
