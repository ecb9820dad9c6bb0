#!/usr/bin/env bash
# Builds the benchmarks and prints "name ratio limit" for each; docs/performance.md has the names.
# Everything else goes to standard error. No display is needed.
#
# Usage: scripts/bench.sh [name...]
set -euo pipefail
cd "$(dirname "$0")/.."

{
    scripts/setup.sh test bench
    cmake --preset release -DKELM_BUILD_TESTS=ON -DKELM_BUILD_BENCHMARKS=ON
    cmake --build --preset release --target kelm_bench
} >&2
exec build/release/bin/kelm_bench "$@"
