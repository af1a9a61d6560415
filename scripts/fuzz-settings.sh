#!/usr/bin/env bash
# Fuzzes the readers of settings files: the tagged-form reader, the option-line reader and the
# YAML reader. Builds the libFuzzer targets through CMake's fuzz preset (clang, address and
# undefined-behaviour sanitizers, linking the settings_files and common libraries of the main
# build) into build/fuzz-settings, then runs each for a bounded time on a copy of its
# committed seeds (tests/settings_files/fuzz/), and reads crafted inputs larger than the
# fuzzer builds (crafted_inputs.py) once each. Every input must be read within the time and
# memory limits below. Exit status non-zero when a target fails to build or a run finds a
# crash, a leak, undefined behaviour, a broken round trip, an input read too slowly or one
# that takes too much memory; the input that did it is left in build/fuzz-settings/artifacts.
#   scripts/fuzz-settings.sh [seconds per target, default 60]
# BRENVIK_FUZZ_OUT names another build folder, BRENVIK_FUZZ_JOBS the compile jobs (nproc),
# BRENVIK_FUZZ_CXX the clang++ to build with.
# Needs Debian's clang and libclang-rt-14-dev (libFuzzer and the sanitizer run times).
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
out=${BRENVIK_FUZZ_OUT:-$top/build/fuzz-settings}
jobs=${BRENVIK_FUZZ_JOBS:-$(nproc)}
seeds="$top/tests/settings_files/fuzz"
clang=${BRENVIK_FUZZ_CXX:-clang++}
# Per input, sanitizers included: a reader linear in its input reads the largest crafted
# input well within these.
limits=(-timeout=10 -rss_limit_mb=2048)

if ! command -v "$clang" >/dev/null; then
    echo "fuzz-settings: $clang not found (install clang and libclang-rt-14-dev)" >&2
    exit 1
fi

targets=(tagged_reader line_reader yaml_reader)

rm -rf "$out/crafted"
mkdir -p "$out/artifacts"
# CMake configures from the top folder: a relative out folder must not move with it.
out=$(cd "$out" && pwd)
python3 "$seeds/crafted_inputs.py" "$out/crafted"
# The CMake build folder lives on between runs, but not across compilers: CMake drops the
# preset's settings when it starts a configured folder afresh for another compiler.
build="$out/cmake"
if [ "$(cat "$build/fuzz-compiler" 2>/dev/null)" != "$clang" ]; then
    rm -rf "$build"
    mkdir -p "$build"
    echo "$clang" >"$build/fuzz-compiler"
fi
echo "fuzz-settings: building the targets with $clang"
if ! (cd "$top" && cmake --preset fuzz -B "$build" -DCMAKE_CXX_COMPILER="$clang") >"$out/configure.log" 2>&1; then
    echo "fuzz-settings: configuring FAILED; see $out/configure.log" >&2
    tail -n 30 "$out/configure.log" >&2
    exit 1
fi
if ! cmake --build "$build" --parallel "$jobs" --target "${targets[@]/%/_fuzz}" >"$out/build.log" 2>&1; then
    echo "fuzz-settings: building FAILED; see $out/build.log" >&2
    tail -n 40 "$out/build.log" >&2
    exit 1
fi

status=0
for target in "${targets[@]}"; do
    case "$target" in
        tagged_reader) corpus_seeds="$seeds/tagged" crafted="$out/crafted/tagged" dict="$seeds/tagged.dict" ;;
        line_reader) corpus_seeds="$seeds/lines" crafted="$out/crafted/lines" dict="$seeds/tagged.dict" ;;
        yaml_reader) corpus_seeds="$seeds/yaml" crafted="$out/crafted/yaml" dict="$seeds/yaml.dict" ;;
    esac
    program="$build/tests/settings_files/fuzz/${target}_fuzz"

    echo "fuzz-settings: reading the crafted inputs with $target"
    if ! "$program" "${limits[@]}" -artifact_prefix="$out/artifacts/$target-" "$crafted"/* \
        2>"$out/$target-crafted.log"; then
        echo "fuzz-settings: $target FAILED on a crafted input; see $out/$target-crafted.log" >&2
        tail -n 30 "$out/$target-crafted.log" >&2
        status=1
    fi

    # libFuzzer adds what it finds to its first corpus folder: a copy, not the seeds.
    rm -rf "$out/corpus-$target"
    mkdir -p "$out/corpus-$target"
    echo "fuzz-settings: running $target for $seconds s"
    if ! "$program" -max_total_time="$seconds" -max_len=4096 "${limits[@]}" \
        -dict="$dict" -artifact_prefix="$out/artifacts/$target-" -print_final_stats=1 \
        "$out/corpus-$target" "$corpus_seeds" 2>"$out/$target.log"; then
        echo "fuzz-settings: $target FAILED; see $out/$target.log and $out/artifacts" >&2
        tail -n 30 "$out/$target.log" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units|^Done' "$out/$target.log" || true
    fi
done
exit $status
