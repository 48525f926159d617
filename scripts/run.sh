#!/usr/bin/env bash
# The main job: sets the machine up (needs root there), builds everything, then renders the demo mix
# (or the WAV file given) through the built plug-in and prints where the results went.
#   ./scripts/run.sh [input.wav] [talvo-render options, see --help]
# With --screenshot it writes a PNG picture of the plug-in's editor playing the demo mix instead, on the
# display $DISPLAY or, without one, on a private X server:
#   ./scripts/run.sh --screenshot FILE.png [talvo-screenshot options, see --help]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TALVO_BUILD_DIR:-$here/build}"

"$here/scripts/setup.sh"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)"
echo "Built in $build; the plug-in is $build/source/TalvoSplit2_artefacts/Release/VST3/TALVO SPLIT 2.vst3"

if [ "${1:-}" = --screenshot ]; then
  shift
  if [ -z "${DISPLAY:-}" ]; then
    # A display number of its own, free on this machine.
    display=98
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    export DISPLAY=":$display"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  fi
  "$build/tools/screenshot/talvo-screenshot" "$@"
  exit
fi

exec "$build/tools/render/talvo-render" "$@"
