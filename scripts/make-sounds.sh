#!/usr/bin/env bash
# Regenerates Brenvik's cue sounds with sox.
# Usage: scripts/make-sounds.sh [OUTDIR]    (default: sounds/ at the repository root)
#
# The output depends only on this script: no dither, no noise, no timestamps. The
# committed WAVs therefore change in git only when a sound is deliberately redesigned.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$top/sounds}
mkdir -p "$out"

RATE=44100
PEAK_DB=-3      # every cue peaks at the same level, with headroom so playback never clips
CHIME_HZ=1319   # E6: bright enough to stand out over speech, not shrill
CHIME_LEN=0.15
CHIME_GAP=0.10  # long enough that the chimes can be counted, even with fast speech going on

# render NAME PARTIALS EFFECT...
# Synthesises PARTIALS channels (one per tone), which the effects must fold down to
# one with remix; then writes 16-bit mono PCM, levelled to PEAK_DB.
# -D: dither would add noise to the quiet fade tails for no audible gain.
# -R: keep anything sox might randomise on a fixed seed.
render() {
    local name=$1 partials=$2
    shift 2
    sox -R -D -r "$RATE" -c "$partials" -n \
        -b 16 -e signed-integer -c 1 -t wav "$out/$name" \
        "$@" gain -n "$PEAK_DB"
}

# A gliding tone with a soft octave above it; the direction carries the meaning.
sweep() { # NAME FROM_HZ TO_HZ
    render "$1" 2 \
        synth 0.4 sine "$2:$3" sine "$(($2 * 2)):$(($3 * 2))" \
        fade h 0.01 0.4 0.15 \
        remix 1v0.8,2v0.2
}

# COUNT identical bell strikes: a near-instant attack and a decaying tail, with a quiet
# octave and twelfth for the metallic colour. Being the same pitch, only the count differs.
# The decay (here and in the chord) is two whole-length linear fades, which multiply into
# (1-t)^2: it falls fast and then lingers softly, near enough to a struck bell. sox's own
# "l" fade is far steeper and would leave each 150 ms chime audible for only ~50 ms.
chimes() { # NAME COUNT
    local total
    total=$(awk -v n="$2" -v len="$CHIME_LEN" -v gap="$CHIME_GAP" \
        'BEGIN { printf "%.3f", n * len + (n - 1) * gap }')
    render "$1" 3 \
        synth "$CHIME_LEN" sine "$CHIME_HZ" sine $((CHIME_HZ * 2)) sine $((CHIME_HZ * 3)) \
        fade h 0.003 \
        fade t 0 "$CHIME_LEN" "$CHIME_LEN" fade t 0 "$CHIME_LEN" "$CHIME_LEN" \
        remix 1v0.7,2v0.2,3v0.1 \
        pad 0 "$CHIME_GAP" repeat $(($2 - 1)) \
        trim 0 "$total"
}

# A major triad, lightly strummed upwards, that dies away: "Brenvik is done".
closing_chord() { # NAME
    render "$1" 3 \
        synth 0.64 sine 523 sine 659 sine 784 \
        fade h 0.005 \
        fade t 0 0.64 0.64 fade t 0 0.64 0.64 \
        delay 0 0.03 0.06 \
        remix 1v0.34,2v0.33,3v0.33
}

sweep plugin.wav 520 1040
sweep plugout.wav 1040 520
chimes quartercharge.wav 1
chimes halfcharge.wav 2
chimes nearfullcharge.wav 3
chimes fullcharge.wav 4
closing_chord exit.wav
