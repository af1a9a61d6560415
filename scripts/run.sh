#!/usr/bin/env bash
# Builds the Linux program and starts it, as a user would, in a working folder that holds
# the cue sounds (default build/run; BRENVIK_WORKDIR chooses another). Without an X display
# it runs inside a private Xvfb. When the program ends, one line says how; the exit status is
# the program's.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh" linux

cd "$top"
cmake --preset linux >/dev/null
cmake --build --preset linux --target brenvik

workdir=${BRENVIK_WORKDIR:-$top/build/run}
mkdir -p "$workdir"
cp "$top"/sounds/*.wav "$workdir"/
cd "$workdir"

# Whether the program finds a battery: a supply of the type Battery that is present and is
# not some device's own (a mouse's, say), read as the program reads /sys/class/power_supply.
has_battery() {
    local supply
    for supply in /sys/class/power_supply/*; do
        [ "$(cat "$supply/type" 2>/dev/null)" = Battery ] || continue
        [ "$(cat "$supply/scope" 2>/dev/null)" = Device ] && continue
        [ "$(cat "$supply/present" 2>/dev/null || echo 1)" = 0 ] && continue
        return 0
    done
    return 1
}

echo "run: starting brenvik in $workdir"
status=0
"$top/cmake/with-display" "$top/build/linux/src/brenvik/brenvik" || status=$?
if [ "$status" -eq 0 ] && ! has_battery; then
    echo "run: brenvik ended with status 0: this machine has no battery, so it said" \
        "\"No system battery detected. Exiting program.\" and ended, as it should"
elif [ "$status" -eq 0 ]; then
    echo "run: brenvik ended with status 0: it was quit"
elif [ "$status" -eq 1 ]; then
    echo "run: brenvik ended with status 1: its start-up failed (its report is above)"
elif [ "$status" -gt 128 ]; then
    echo "run: brenvik ended with status $status: it was stopped by signal $((status - 128))"
else
    echo "run: brenvik ended with status $status"
fi
exit "$status"
