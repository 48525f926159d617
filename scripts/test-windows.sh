#!/usr/bin/env bash
# Cross-builds the Windows x64 bundle with its tests in build-win/ (mingw-w64) and runs the tests under
# Wine, in a prefix of the build's own. Sets the machine up first (needs root there).
#   ./scripts/test-windows.sh             build and test
#   ./scripts/test-windows.sh --build     build the bundle alone (no tests)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TALVO_WIN_BUILD_DIR:-$here/build-win}"
jobs="$(nproc)"

TALVO_WINDOWS=1 "$here/scripts/setup.sh"

configure() {
  cmake -S "$here" -B "$build" --toolchain "$here/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

if [ "${1:-}" = "--build" ]; then
  configure -DTALVO_BUILD_TESTS=OFF
  cmake --build "$build" --parallel "$jobs" --target TalvoSplit2_VST3
  echo "Built $build/source/TalvoSplit2_artefacts/Release/VST3/TALVO SPLIT 2.vst3"
  exit 0
fi

configure -DTALVO_BUILD_TESTS=ON
cmake --build "$build" --parallel "$jobs"

# Every Wine program runs in one X server and with one Wine server kept running for the whole run, in a
# prefix of the build's own: no Mono or Gecko installers, no crash debugger (a crashing test fails
# instead of waiting), and the stand-ins for what Wine lacks.
export WINEPREFIX="$build/wine-prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  set -e
  build="$1" jobs="$2" here="$3"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver -w
  fi
  wineserver -p || true # one may be running for this prefix already
  trap "wineserver -k || true" EXIT
  wine reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" /v Auto /t REG_SZ /d 0 /f >/dev/null 2>&1
  wine reg delete "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" /v Debugger /f >/dev/null 2>&1 || true
  cp "$build/wine/dxcore.dll" "$WINEPREFIX/drive_c/windows/system32/dxcore.dll"
  # A test that ran and failed fails the leg. A Wine process now and then dies before it has written
  # a line (seen once in hundreds of runs on a loaded machine): such a test alone runs once more, by
  # itself, the log says so, and it must pass then.
  "$here/scripts/run-ctest.sh" "$build" --parallel "$jobs"
' run-windows-tests "$build" "$jobs" "$here"
