#!/usr/bin/env bash
# program_wine.sh SCENARIO PROGRAM POST_HOTKEY SOURCE_DIR LAUNCHER...
# The Windows program under Wine, started as a user would in a fresh working folder holding
# the cue sounds, with a fake battery and charger in a private mount namespace: Wine's
# GetSystemPowerStatus reads the same /sys/class/power_supply. LAUNCHER runs a Windows program
# (cmake/wine-run with the session's prefix). ALSA's null device lets MCI play without a card.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
skip=77

if [ "${1:-}" != --inside ]; then
    if ! unshare -m --propagation private true 2>/dev/null; then
        echo "SKIPPED: no private mount namespace here (unshare -m needs root or user namespaces)"
        exit $skip
    fi
    work=$(mktemp -d "${TMPDIR:-/tmp}/brenvik-e2e-wine.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/run" "$work/home"
    cp "$4"/sounds/*.wav "$work/run/"
    printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/home/.asoundrc"
    set +e
    HOME="$work/home" unshare -m --propagation private bash "$0" --inside "$work" "$@"
    status=$?
    set -e
    if [ $status -ne 0 ]; then
        echo "--- program stderr:"; cat "$work/stderr.txt" 2>/dev/null || true
    fi
    exit $status
fi

work=$2 scenario=$3 program=$4 post_hotkey=$5
shift 6
launcher=("$@")
run="$work/run"
pid=
# shellcheck source=fake_power_supply.sh
. "$here/fake_power_supply.sh"

stop_program() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}
trap stop_program EXIT

fail() {
    echo "FAILED ($scenario): $*"
    exit 1
}

wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    while ! "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

start_program() {
    started_at=$SECONDS
    (cd "$run" && exec "${launcher[@]}" "$program") </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt" &
    pid=$!
}

program_ended() {
    ! kill -0 "$pid" 2>/dev/null
}

expect_exit_status() {
    wait_for "$1" program_ended || fail "the program did not end"
    local status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq "$2" ] || fail "exit status $status, expected $2"
}

# expect_file NAME LINE...: the file holds exactly these lines, each ended by CR LF.
expect_file() {
    local name=$1 expected
    shift
    expected=$(printf '%s\r\n' "$@" | od -An -c)
    [ -f "$run/$name" ] && [ "$(od -An -c <"$run/$name")" = "$expected" ] ||
        fail "$name holds $(od -c "$run/$name" 2>/dev/null | head -5)"
}

files_exist() {
    [ -f "$run/opts.ini" ] && [ -f "$run/keys.ini" ]
}

cover_power_supplies

case $scenario in
no_battery)
    fake_charger 1
    start_program
    expect_exit_status 30 0
    [ $((SECONDS - started_at)) -ge 3 ] || fail "ended without waiting 3.5 s"
    expect_file opts.ini "# Configuration" "charge_monitor=off"
    expect_file keys.ini "# Configuration" "toggle_charge_monitor=shift+win+c" "quit=shift+win+q"
    ;;
first_start_and_quit_by_hot_key)
    fake_battery 50
    fake_charger 1
    start_program
    wait_for 30 files_exist || fail "the settings files were not made"
    expect_file opts.ini "# Configuration" "charge_monitor=off"
    expect_file keys.ini "# Configuration" "toggle_charge_monitor=shift+win+c" "quit=shift+win+q"
    # With a battery the program stays: past the no-battery wait it is still running.
    sleep 4
    program_ended && fail "the program ended on its own"
    # Quit was registered second, so it holds hot-key id 2. Posted until the program ends,
    # since a press that comes before the registration has run finds no handler.
    for _ in $(seq 15); do
        "${launcher[@]}" "$post_hotkey" 2 >/dev/null 2>&1 || true
        wait_for 1 program_ended && break
    done
    expect_exit_status 10 0
    # Quit reports a failure of "exit.wav" there, and goes on.
    ! grep -q "Error in" "$work/stderr.txt" || fail "a check or action failed"
    ;;
*)
    fail "no such scenario"
    ;;
esac
echo "passed: $scenario"
