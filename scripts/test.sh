#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. No display is needed.
#
# Usage: scripts/test.sh [release|debug|asan|tsan] [CMake options]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-release}

scripts/setup.sh test
cmake --preset "$preset" -DKELM_BUILD_TESTS=ON "${@:2}"
cmake --build --preset "$preset"
ctest --preset "$preset" --parallel "$(nproc)"
