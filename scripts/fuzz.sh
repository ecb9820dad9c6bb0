#!/usr/bin/env bash
# Feeds damaged input to the readers under AddressSanitizer and UndefinedBehaviorSanitizer.
#
# Usage: scripts/fuzz.sh SECONDS [reader...]
# Each reader, or all of them, runs for SECONDS, and JOBS of them at once. With 0 a reader takes
# each input that it starts from once, and changes none. KELM_TEST_CORPUS adds seeds.
# build/fuzz/work/READER keeps the log, the findings and the inputs that the next run starts from.
# To see a finding again: build/fuzz/bin/kelm_fuzz --reader=READER FILE
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ! ${1:-} =~ ^(0|[1-9][0-9]*)$ ]]; then
    echo "Usage: scripts/fuzz.sh SECONDS [reader...]" >&2
    exit 2
fi

export fuzzer=$PWD/build/fuzz/bin/kelm_fuzz
if (($1)); then
    export duration="-max_total_time=$1"
else
    export duration=-runs=0
fi
readers=("${@:2}")
jobs=${JOBS:-$(nproc)}

scripts/setup.sh test fuzz
cmake --preset fuzz
cmake --build --preset fuzz --parallel "$jobs"
((${#readers[@]})) || mapfile -t readers < <("$fuzzer" --list)

export ASAN_OPTIONS=allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="print_suppressions=0 suppressions=$PWD/tests/lsan.supp"

# Every input passes through a file.
[[ ! -w /dev/shm ]] || export TMPDIR=/dev/shm

fuzz() {
    local work=build/fuzz/work/$1
    mkdir -p "$work/inputs"

    if "$fuzzer" --reader="$1" --seed="$work/inputs" 2>"$work/log" &&
        "$fuzzer" --reader="$1" "$duration" -max_len=32768 -len_control=100 \
            -timeout=10 -malloc_limit_mb=512 -rss_limit_mb=2048 -artifact_prefix="$work/" \
            "$work/inputs" &>"$work/log"; then
        echo "$1: $(tail -n 1 "$work/log")"
    else
        echo "$1: FAILED, see $work/log"
        return 1
    fi
}
export -f fuzz

printf '%s\n' "${readers[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz "$1"' - {}
