#!/usr/bin/env bash
# The main job: sets the machine up (needs root there) and builds the plug-in.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TALVO_BUILD_DIR:-$here/build}"

"$here/scripts/setup.sh"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)"
echo "Built in $build"
