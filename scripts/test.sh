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
# Runs ctest with the given arguments and adds its counts to the totals.
run_tests() {
    local log status=0
    log=$(mktemp)
    ctest "$@" --parallel "$jobs" 2>&1 | tee "$log" || status=1
    local line
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1 || true)
    if [ -n "$line" ]; then
        local failures total
        failures=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
        total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
        passed=$((passed + total - failures))
        failed=$((failed + failures))
    else
        failed=$((failed + 1))
    fi
    rm -f "$log"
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
