#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window on a running render.
#
# Usage: scripts/run.sh [host options]; --help lists them.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")

if [[ -z ${DISPLAY:-}${QT_QPA_PLATFORM:-} && " $* " != *" --no-window "* && " $* " != *" --help "* ]]; then
    echo "There is no display: put xvfb-run in front of this command, or pass --no-window." >&2
    exit 1
fi

"$root/scripts/setup.sh" run
if [[ ! -f $root/build/release/build.ninja ]]; then
    cmake -S "$root" --preset release -DKELM_BUILD_TESTS=OFF
fi
cmake --build "$root/build/release" --target kelm_host
exec "$root/build/release/bin/kelm_host" "$@"
