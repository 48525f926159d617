#!/usr/bin/env bash
# The main job: sets the machine up (needs root there), builds everything, then renders the demo mix
# (or the WAV file given) through the built plug-in and prints where the results went.
#   ./scripts/run.sh [input.wav] [talvo-render options, see --help]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TALVO_BUILD_DIR:-$here/build}"

"$here/scripts/setup.sh"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)"
echo "Built in $build; the plug-in is $build/source/TalvoSplit2_artefacts/Release/VST3/TALVO SPLIT 2.vst3"

exec "$build/tools/render/talvo-render" "$@"
