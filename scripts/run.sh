#!/usr/bin/env bash
# Builds the Linux program and starts it, as a user would, in a working folder that holds
# the cue sounds (default build/run; BRENVIK_WORKDIR chooses another). Without an X display
# it runs inside a private Xvfb. Its exit status is the program's.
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
echo "run: starting brenvik in $workdir"
exec "$top/cmake/with-display" "$top/build/linux/src/brenvik/brenvik"
