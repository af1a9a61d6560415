#!/usr/bin/env python3
"""Writes crafted inputs for the settings readers, at full size or small enough to be seeds.

    crafted_inputs.py FOLDER [--small]

FOLDER/tagged gets tagged forms, FOLDER/lines option lines holding the same forms, FOLDER/yaml
YAML documents that test the YAML reader's limits and its mappings' speed. Full
size, they are larger than the fuzzer's -max_len lets it build: the fuzz run reads them once
each under its time and memory limits. Small, they are the committed seeds of those shapes.
"""
import os
import sys

# The bucket counts GCC's hash tables reach after 100,000 and 24,000 insertions: numbers
# that are multiples of them all land in one bucket when a number is its own hash.
MAP_BUCKETS = 172933
MEMO_BUCKETS = 42043


def shapes(small):
    size = 1000 if small else 1 << 20
    copies = 100 if small else 5000
    keys = 60 if small else 100000
    map_copies = 100 if small else 100000
    text = "x" * size
    return {
        "dup_text": "V" + text + "\n" + "2" * copies + ".",
        "put_get_text": "V" + text + "\np0\n" + "g0\n" * copies + ".",
        "recalled_texts": "(lp0\nV" + text + "\np1\na" + "g1\na" * copies + ".",
        "recalled_map_key": "(lp0\n(dp1\nV" + text[: size // 16] + "\np2\nNsa" + "g1\na" * map_copies + ".",
        "colliding_keys": "(dp0\n" + "".join("I%d\nNs" % (k * MAP_BUCKETS) for k in range(1, keys + 1)) + ".",
        "colliding_memo": "N" + "".join("p%d\n" % (k * MEMO_BUCKETS) for k in range(1, min(keys, 24000) + 1)) + ".",
        "deep_lists": "(l" * (keys * 2) + "a" * (keys * 2 - 1) + ".",
    }


def yaml_shapes(small):
    size = 1000 if small else 1 << 20
    # yaml-cpp reads some 150,000 keys a second here, a few times slower under the sanitizers.
    keys = 60 if small else 30000
    depth = 300 if small else 100000
    levels, leaves = (20, 50) if small else (250, 5000)
    laugh_levels = 4 if small else 9
    text_copies = 100 if small else 1000
    laughs = "a0: &a0 [" + ", ".join(["x"] * 10) + "]\n"
    for level in range(1, laugh_levels):
        laughs += "a%d: &a%d [%s]\n" % (level, level, ", ".join(["*a%d" % (level - 1)] * 10))
    return {
        "long_text": "k: " + "x" * size + "\n",
        "colliding_keys": "".join("%d: ~\n" % (k * MAP_BUCKETS) for k in range(1, keys + 1)),
        "deep_flow": "k: " + "[" * depth + "]" * depth + "\n",
        "billion_laughs": laughs,
        "repeated_text": "t: &t " + "x" * size + "\nk: [" + ", ".join(["*t"] * text_copies) + "]\n",
        "anchored_levels": "v: " + "".join("&a%d [" % level for level in range(levels)) + "x, " * leaves + "x"
        + "]" * levels + "\n",
    }


def main():
    folder = sys.argv[1]
    small = "--small" in sys.argv[2:]
    for kind in ("tagged", "lines", "yaml"):
        os.makedirs(os.path.join(folder, kind), exist_ok=True)
    for name, form in shapes(small).items():
        with open(os.path.join(folder, "tagged", "crafted_" + name), "w", encoding="latin-1", newline="") as out:
            out.write(form)
        with open(os.path.join(folder, "lines", "crafted_" + name), "w", encoding="latin-1", newline="") as out:
            out.write("# Configuration\na=" + form.replace("\n", "(ls_nl)") + "\nb=off\n")
    for name, document in yaml_shapes(small).items():
        with open(os.path.join(folder, "yaml", "crafted_" + name), "w", encoding="utf-8", newline="") as out:
            out.write(document)


if __name__ == "__main__":
    main()
