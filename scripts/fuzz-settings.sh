#!/usr/bin/env bash
# Fuzzes the readers of settings files: the tagged-form reader, the option-line reader and the
# YAML reader. Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) from the sources into build/fuzz-settings, then runs each for a bounded time on a copy of its
# committed seeds (tests/settings_files/fuzz/), and reads crafted inputs larger than the
# fuzzer builds (crafted_inputs.py) once each. Every input must be read within the time and
# memory limits below. Exit status non-zero when a target fails to build or a run finds a
# crash, a leak, undefined behaviour, a broken round trip, an input read too slowly or one
# that takes too much memory; the input that did it is left in build/fuzz-settings/artifacts.
#   scripts/fuzz-settings.sh [seconds per target, default 60]
# BRENVIK_FUZZ_OUT names another build folder, BRENVIK_FUZZ_JOBS the compile jobs (nproc).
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

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
       -I"$top/src" -I"$top/tests" -Wall -Wextra -Werror
       # The common layer names gnu_printf for mingw's sake; clang only knows printf.
       -Wno-ignored-attributes
       # Debian's toml++ is a compiled library, as its CMake package says.
       -DTOML_HEADER_ONLY=0 -DTOML_SHARED_LIB=1)
libraries=(-lyaml-cpp -ltomlplusplus)

# Everything the readers stand on, as the Linux build has it: with yaml-cpp and toml++, so the
# stand-ins that builds without them take (*_missing.cpp) stay out.
library_sources=()
for source in "$top"/src/common/*.cpp "$top"/src/settings_files/*.cpp; do
    case "$source" in
        *_windows.cpp | */wx_log.cpp | *_missing.cpp) ;;
        *) library_sources+=("$source") ;;
    esac
done
library_sources+=("$seeds/fuzz_properties.cpp" "$seeds/yaml_properties.cpp")

rm -rf "$out/objects" "$out/crafted"
mkdir -p "$out/objects" "$out/artifacts"
python3 "$seeds/crafted_inputs.py" "$out/crafted"
echo "fuzz-settings: compiling ${#library_sources[@]} sources with $clang"
printf '%s\n' "${library_sources[@]}" | xargs -P "$jobs" -I{} sh -c '
    object="$1/objects/$(echo "$2" | md5sum | cut -c1-12)-$(basename "$2" .cpp).o"
    shift 2
    exec "$@" -fsanitize=fuzzer-no-link -c "$0" -o "$object"' {} "$out" "{}" "$clang" "${flags[@]}"

status=0
for target in tagged_reader line_reader yaml_reader; do
    case "$target" in
        tagged_reader) corpus_seeds="$seeds/tagged" crafted="$out/crafted/tagged" dict="$seeds/tagged.dict" ;;
        line_reader) corpus_seeds="$seeds/lines" crafted="$out/crafted/lines" dict="$seeds/tagged.dict" ;;
        yaml_reader) corpus_seeds="$seeds/yaml" crafted="$out/crafted/yaml" dict="$seeds/yaml.dict" ;;
    esac
    "$clang" "${flags[@]}" -fsanitize=fuzzer "$seeds/${target}_fuzz.cpp" "$out"/objects/*.o "${libraries[@]}" \
        -o "$out/${target}_fuzz"

    echo "fuzz-settings: reading the crafted inputs with $target"
    if ! "$out/${target}_fuzz" "${limits[@]}" -artifact_prefix="$out/artifacts/$target-" "$crafted"/* \
        2>"$out/$target-crafted.log"; then
        echo "fuzz-settings: $target FAILED on a crafted input; see $out/$target-crafted.log" >&2
        tail -n 30 "$out/$target-crafted.log" >&2
        status=1
    fi

    # libFuzzer adds what it finds to its first corpus folder: a copy, not the seeds.
    rm -rf "$out/corpus-$target"
    mkdir -p "$out/corpus-$target"
    echo "fuzz-settings: running $target for $seconds s"
    if ! "$out/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 "${limits[@]}" \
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
