#!/usr/bin/env bash
# scripts/run-ctest.sh against small ctest projects: a test that ran and failed fails the run even when a
# second run would pass it; a test process that died before it printed anything runs once more, alone,
# the log says so, and the run passes only if that second run passes.
#   RunCtestTest.sh RUN_CTEST_SCRIPT
set -euo pipefail
runner="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# The kinds of test: each counts its runs in a file beside it.
write_test() { # folder name kind
  local script="$1/$2.sh"
  cat >"$script" <<SCRIPT
runs=\$((\$(cat "$1/$2.runs" 2>/dev/null || echo 0) + 1))
echo "\$runs" >"$1/$2.runs"
case "$3" in
  passes) echo "fine" ;;
  fails-then-passes) echo "run \$runs"; [ "\$runs" -gt 1 ] ;;
  dies-then-passes) [ "\$runs" -gt 1 ] || kill -9 \$\$; echo "run \$runs" ;;
  dies-twice) kill -9 \$\$ ;;
esac
SCRIPT
  echo "add_test(NAME $2 COMMAND sh \"$script\")" >>"$1/CMakeLists.txt"
}

# A project of the tests given, run through the script: its status, its log and each test's run count.
run_case() { # name expected-status expected-log-line|- test=kind...
  local name="$1" expected="$2" line="$3"
  shift 3
  local folder="$work/$name"
  mkdir -p "$folder"
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(%s NONE)\nenable_testing()\n' "$name" >"$folder/CMakeLists.txt"
  for spec in "$@"; do write_test "$folder" "${spec%%=*}" "${spec#*=}"; done
  cmake -S "$folder" -B "$folder/build" >/dev/null

  local status=0
  bash "$runner" "$folder/build" --parallel 2 >"$folder/log" 2>&1 || status=$?
  local verdict="ok"
  if { [ "$expected" = 0 ] && [ "$status" != 0 ]; } || { [ "$expected" != 0 ] && [ "$status" = 0 ]; }; then
    verdict="exit status $status, expected $( [ "$expected" = 0 ] && echo 0 || echo "not 0")"
  elif [ "$line" != - ] && ! grep -qF -- "$line" "$folder/log"; then
    verdict="the log lacks \"$line\""
  elif [ "$line" = - ] && grep -q "runs once more" "$folder/log"; then
    verdict="a test was run again"
  fi
  if [ "$verdict" != ok ]; then
    failures=$((failures + 1))
    echo "FAILED $name: $verdict; its log:"
    sed 's/^/    /' "$folder/log"
  else
    echo "ok     $name"
  fi
}

runs_of() { cat "$work/$1/$2.runs" 2>/dev/null || echo 0; }

run_case all-pass 0 - one=passes two=passes
run_case failed-test-fails-the-run 1 - one=passes flaky=fails-then-passes
run_case silent-death-runs-once-more 0 "  lost" one=passes lost=dies-then-passes
run_case silent-death-twice-fails-the-run 1 "  gone" one=passes gone=dies-twice
run_case a-failure-beside-a-silent-death-fails-the-run 1 - flaky=fails-then-passes lost=dies-then-passes

# Once more means once, and only the test that died.
for check in "silent-death-runs-once-more lost 2" "silent-death-runs-once-more one 1" "silent-death-twice-fails-the-run gone 2" \
             "failed-test-fails-the-run flaky 1"; do
  set -- $check
  if [ "$(runs_of "$1" "$2")" != "$3" ]; then
    failures=$((failures + 1))
    echo "FAILED $1: $2 ran $(runs_of "$1" "$2") times, expected $3"
  fi
done

[ "$failures" = 0 ]
