#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and with
# ThreadSanitizer (build-tsan/), and runs them with ctest. The allocation-counting tests are not in
# these builds: they replace malloc and free, which no sanitizer tolerates. Neither is the plug-in
# bundle nor what tests it (the plug-in host and render tool tests), which would compile everything a
# second time. Reports inside ONNX Runtime's prebuilt library (not instrumented) are suppressed by the
# files in scripts/sanitizers, which name that library only.
#
# TALVO_SANITIZERS picks the builds ("address thread" by default), TALVO_SANITIZER_JOBS the parallel
# compile and test jobs (all processors by default).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${TALVO_SANITIZER_JOBS:-$(nproc)}"
sanitizers="${TALVO_SANITIZERS:-address thread}"
suppressions="$here/scripts/sanitizers"

"$here/scripts/setup.sh"

# UI tests that need a display run under a private X server.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  Xvfb :96 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=:96
fi

for sanitizer in $sanitizers; do
  case "$sanitizer" in
    address) build="$here/build-asan" ;;
    thread) build="$here/build-tsan" ;;
    *) echo "test-sanitizers: unknown sanitizer '$sanitizer' (address or thread)" >&2; exit 2 ;;
  esac

  echo "Building the tests with the $sanitizer sanitizer in $build"
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=ON -DTALVO_BUILD_PLUGIN=OFF \
    -DTALVO_SANITIZE="$sanitizer" >/dev/null
  cmake --build "$build" --parallel "$jobs"

  # The first report fails its test; leaks are reported at each program's exit.
  ( cd "$build" && \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
    LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    TSAN_OPTIONS="suppressions=$suppressions/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
    ctest --parallel "$jobs" --output-on-failure --no-tests=error )
done
