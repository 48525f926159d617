#!/usr/bin/env bash
# Runs the tests of a build folder with ctest (further arguments go to ctest). A test that ran and failed
# fails the run. A test process that died before it printed anything at all (Wine now and then loses a
# process at its start on a loaded machine, before the program ran) is run once more, alone, and the log
# says so; it must pass then.
#   scripts/run-ctest.sh BUILD_DIR [CTEST_ARGUMENTS...]
set -euo pipefail
build="$1"
shift
results="$build/Testing/Temporary/run-ctest-results.xml"

cd "$build"
rm -f "$results"

if ctest --output-on-failure --no-tests=error --output-junit "$results" "$@"; then
  exit 0
fi

# The failed tests that printed nothing, one a line; the status is 1 when any other test failed (a test
# that printed, a test not run for want of its program) or the report is missing.
if ! silent="$(python3 - "$results" <<'PYTHON'
import sys
import xml.etree.ElementTree as ElementTree

def failed(case):
    if case.get("status") == "fail":
        return True
    # Not run: a skip asked for by the test is none; a missing program is.
    skipped = case.find("skipped")
    return case.get("status") == "notrun" and not (skipped is not None and skipped.get("message", "").startswith("SKIP_"))

cases = [case for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase") if failed(case)]
silent = [case for case in cases if case.get("status") == "fail" and not (case.findtext("system-out") or "").strip()]

for case in silent:
    print(case.get("name"))

sys.exit(0 if cases and len(silent) == len(cases) else 1)
PYTHON
)"; then
  echo "run-ctest: tests ran and failed; no test is run again" >&2
  exit 1
fi

echo "run-ctest: these test processes died before they printed anything, so each runs once more, alone:"
while IFS= read -r name; do echo "  $name"; done <<<"$silent"
ctest --rerun-failed --output-on-failure
echo "run-ctest: the tests run once more passed"
