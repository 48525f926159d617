#!/usr/bin/env bash
# Builds everything with its tests and runs them all. Sets the machine up first (needs root there).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TALVO_BUILD_DIR:-$here/build}"
jobs="$(nproc)"

"$here/scripts/setup.sh"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$jobs"

# UI tests that need a display run under a private X server.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=:97
fi

cd "$build"
ctest --parallel "$jobs" --output-on-failure --no-tests=error
