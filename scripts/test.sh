#!/usr/bin/env bash
# Installs what is missing, builds every preset (linux, win64, win32) and runs every test:
# the Linux tests natively, the Windows tests under wine64, all windowed ones in one Xvfb.
# win32 is the shipped program: it is built and linked, never run (no 32-bit Wine here).
# A settings-only Linux build without TOML and YAML checks the stores' import failures.
# Exit status 0 only when every build and every test passed.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs=$(nproc)

timings=()
phase_start=$SECONDS
end_phase() {
    timings+=("$1 $((SECONDS - phase_start)) s")
    phase_start=$SECONDS
}

xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

start_display() {
    # shellcheck source=../cmake/xvfb.sh
    . "$top/cmake/xvfb.sh"
    start_xvfb || exit 1
    export DISPLAY=$xvfb_display
}

passed=0
failed=0
# Runs ctest with the given arguments and adds its counts, read from its JUnit report, to the
# totals. A run that leaves no report counts as one failure.
run_tests() {
    local report status=0 counts
    report=$(mktemp)
    ctest "$@" --parallel "$jobs" --output-junit "$report" || status=1
    if counts=$(python3 - "$report" 2>/dev/null <<'COUNT'
import sys
import xml.etree.ElementTree as tree
# A test that ran and passed, or skipped itself (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION),
# passed; one that failed, or could not run, failed, as CTest's own summary counts them.
def passed(case):
    skipped = case.find("skipped")
    return case.get("status") == "run" or (
        skipped is not None and skipped.get("message", "").startswith("SKIP_"))
cases = tree.parse(sys.argv[1]).getroot().findall("testcase")
good = sum(1 for case in cases if passed(case))
print(good, len(cases) - good)
COUNT
    ); then
        passed=$((passed + ${counts% *}))
        failed=$((failed + ${counts#* }))
    else
        failed=$((failed + 1))
    fi
    rm -f "$report"
    return $status
}

"$top/scripts/setup.sh" all
end_phase setup

for preset in linux win64 win32; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --parallel "$jobs"
    end_phase "build-$preset"
done

start_display
status=0
run_tests --preset linux || status=1
end_phase test-linux
# A Linux build without the optional format libraries, settings only: the TOML and YAML
# stores fail with their import failure, and the rest of the settings package still works.
no_formats="$top/build/linux-no-formats"
cmake --preset linux -B "$no_formats" -DBRENVIK_WITH_TOML=OFF -DBRENVIK_WITH_YAML=OFF >/dev/null
cmake --build "$no_formats" --parallel "$jobs" --target settings_files_tests
run_tests --test-dir "$no_formats" -R '^settings_files_tests\.' --output-on-failure --no-tests=error || status=1
end_phase test-no-formats
# The settings readers take text a person may have edited: fuzz them for a bounded time.
"$top/scripts/fuzz-settings.sh" 60 || status=1
end_phase fuzz-settings
run_tests --preset win64 || status=1
end_phase test-win64

joined=$(printf '%s, ' "${timings[@]}")
echo "time: ${joined%, }"
echo "total: $passed passed, $failed failed"
exit $status
