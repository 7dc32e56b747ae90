#!/usr/bin/env bash
# clang-tidy (.clang-tidy: the project's naming and a few bug-prone checks) over every source file
# outside the tests, benchmarks and fuzzers, with the asan build's compile commands. The Windows
# files are left to the Windows build.
set -euo pipefail
cd "$(dirname "$0")/.."
db=build/asan
[ -f "$db/compile_commands.json" ] || cmake --preset asan >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
git ls-files '*.cpp' | grep -vE '(^|/)(tests|bench|fuzz)/|_windows\.cpp$|http_winhttp\.cpp$' |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$db" --quiet >"$out" 2>&1 || status=$?
if grep -E ': (warning|error): ' "$out"; then
    echo "lint: findings above" >&2
    exit 1
fi
# A clang-tidy that failed or crashed without a finding checked nothing.
if [ "$status" -ne 0 ]; then
    cat "$out" >&2
    echo "lint: clang-tidy failed (exit $status)" >&2
    exit 1
fi
echo "lint: clean"
