#!/usr/bin/env bash
# Builds everything with its tests and runs them all, the Windows bundle's under Wine. Sets the machine up
# first (needs root there).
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

( cd "$build" && ctest --parallel "$jobs" --output-on-failure --no-tests=error )

# The Windows x64 bundle, cross-built in build-win/ and tested under Wine (TALVO_WINDOWS=0 leaves it out).
if [ "${TALVO_WINDOWS:-1}" = 1 ]; then
  "$here/scripts/test-windows.sh"
fi

# The state-chunk fuzzer, for a bounded time: clang with libFuzzer and AddressSanitizer, in a build
# folder of its own. Its corpus starts from this build's own chunks and grows from run to run.
fuzz_build="${TALVO_FUZZ_BUILD_DIR:-$here/build-fuzz}"
cmake -S "$here" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTALVO_BUILD_FUZZERS=ON -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_PLUGIN=OFF >/dev/null
cmake --build "$fuzz_build" --parallel "$jobs" --target state_chunk_fuzzer
corpus="$fuzz_build/corpus/state-chunk"
mkdir -p "$corpus"
echo "Fuzzing the state chunk for ${TALVO_FUZZ_SECONDS:-60} s"
if ! TALVO_FUZZ_SEEDS="$corpus" "$fuzz_build/fuzz/state_chunk_fuzzer" -max_total_time="${TALVO_FUZZ_SECONDS:-60}" \
     -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$fuzz_build/" "$corpus" >"$fuzz_build/fuzz.log" 2>&1; then
  tail -n 60 "$fuzz_build/fuzz.log"
  echo "The state-chunk fuzzer failed; the input that did it is in $fuzz_build" >&2
  exit 1
fi
tail -n 1 "$fuzz_build/fuzz.log"
