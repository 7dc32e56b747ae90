#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for SECONDS (default 60),
# starting from its seed corpus. New inputs go to build/fuzz/work/TARGET, findings to
# build/fuzz/findings. Usage: tools/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
tools/install-deps.sh
tools/install-deps.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/findings
for target in utf8 srt formats rules settings answers chat; do
    work="build/fuzz/work/$target"
    mkdir -p "$work"
    echo "== fuzz_$target for ${seconds} s"
    set +e
    "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix=build/fuzz/findings/"$target"- "$work" "fuzz/corpus/$target" 2>&1 |
        grep -E "^(Done|stat::number_of_executed_units|==|SUMMARY)|fuzz check failed"
    status=${PIPESTATUS[0]}
    set -e
    # The fuzzer's own exit: anything but 0 is a finding (a crash, a leak, a failed check).
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$target failed (exit $status); the input is in build/fuzz/findings" >&2
        exit 1
    fi
done
