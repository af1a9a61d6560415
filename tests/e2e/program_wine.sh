#!/usr/bin/env bash
# program_wine.sh SCENARIO PROGRAM POST_HOTKEY FAKE_VOICE FAKE_NVDA SOURCE_DIR LAUNCHER...
# The Windows program under Wine, started as a user would in a fresh working folder holding
# the cue sounds, with a fake battery and charger in a private mount namespace: Wine's
# GetSystemPowerStatus reads the same /sys/class/power_supply. LAUNCHER runs a Windows program
# (cmake/wine-run with the session's prefix). ALSA's null device lets MCI play without a card.
# FAKE_VOICE is the fake automation server of tests/native_libs, which the scenarios that listen
# register as "SAPI.SPVoice" for their run. FAKE_NVDA is the fake screen-reader client of
# tests/speech_output, which nvda_half_charge_mark lays out as NVDA's controller client.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=program_steps.sh
. "$here/program_steps.sh"

if [ "${1:-}" != --inside ]; then
    require_mount_namespace
    work=$(mktemp -d "${TMPDIR:-/tmp}/brenvik-e2e-wine.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/run" "$work/home"
    cp "$6"/sounds/*.wav "$work/run/"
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

work=$2 scenario=$3 program=$4 post_hotkey=$5 fake_voice=$6 fake_nvda=$7
shift 8
launcher=("$@")
run="$work/run"
pid=
fake_voice_registered=
previous_voice=
# shellcheck source=fake_power_supply.sh
. "$here/fake_power_supply.sh"

# The program goes first: it holds the fake voice loaded.
trap 'stop_program; unregister_fake_voice' EXIT

start_program() {
    started_at=$SECONDS
    (cd "$run" && exec "${launcher[@]}" "$program") </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt" &
    pid=$!
}

wine_reg() {
    "${launcher[@]}" reg "$@" </dev/null 2>/dev/null
}

# class_in KEY /ve | /v NAME: the class identifier held there, or nothing.
class_in() {
    { wine_reg query "$@" || true; } | grep -o '{[0-9A-Fa-f-]*}' | head -n1 || true
}

windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}

fake_voice_class='{6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}'
voice_key='HKCR\SAPI.SPVoice\CLSID'
fake_voice_key="HKCR\\CLSID\\$fake_voice_class"
# The class the fake replaced is kept in the prefix beside it (as the speech tests keep it), so a
# run killed before its clean-up is mended by the next one.
backup_value=BrenvikTestPreviousClass

# Unregistered by the exit trap, also when the test fails half-way: every later test of the
# prefix would otherwise get the fake voice, or none, in place of Wine's own.
register_fake_voice() {
    cp "$fake_voice" "$work/fake_automation_server.dll"
    previous_voice=$(class_in "$voice_key" /v $backup_value)
    if [ -z "$previous_voice" ]; then
        previous_voice=$(class_in "$voice_key" /ve)
        [ "${previous_voice^^}" != "$fake_voice_class" ] || previous_voice=
    fi
    fake_voice_registered=yes
    if [ -n "$previous_voice" ]; then
        wine_reg add "$voice_key" /v $backup_value /d "$previous_voice" /f >/dev/null
    fi
    wine_reg add "$fake_voice_key\\InprocServer32" /ve /d "$(windows_path "$work/fake_automation_server.dll")" /f \
        >/dev/null || fail "cannot register the fake voice"
    wine_reg add "$fake_voice_key\\InprocServer32" /v ThreadingModel /d Apartment /f >/dev/null
    wine_reg add "$voice_key" /ve /d "$fake_voice_class" /f >/dev/null || fail "cannot register the fake voice"
}

unregister_fake_voice() {
    [ -n "$fake_voice_registered" ] || return 0
    fake_voice_registered=
    if [ -n "$previous_voice" ]; then
        wine_reg add "$voice_key" /ve /d "$previous_voice" /f >/dev/null || true
        wine_reg delete "$voice_key" /v $backup_value /f >/dev/null || true
    else
        wine_reg delete 'HKCR\SAPI.SPVoice' /f >/dev/null || true
    fi
    wine_reg delete "$fake_voice_key" /f >/dev/null || true
}

voice_spoke() {
    grep -qF "$1" "$work/voice.log" 2>/dev/null
}

nvda_heard() {
    grep -qF "$1" "$work/nvda.log" 2>/dev/null
}

# Quit was registered second, so it holds hot-key id 2. Posted until the program ends, since a
# press that comes before the registration has run finds no handler.
quit_by_hot_key() {
    for _ in $(seq 15); do
        "${launcher[@]}" "$post_hotkey" 2 >/dev/null 2>&1 || true
        wait_for 1 program_ended && break
    done
    expect_exit_status 10 0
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
    quit_by_hot_key
    # Quit reports a failure of "exit.wav" there, and goes on.
    ! grep -q "Error in" "$work/stderr.txt" || fail "a check or action failed"
    ;;
half_charge_mark)
    register_fake_voice
    export BRENVIK_FAKE_VOICE_LOG
    BRENVIK_FAKE_VOICE_LOG=$(windows_path "$work/voice.log")
    printf '# Configuration\r\ncharge_monitor=on\r\n' >"$run/opts.ini"
    fake_battery 50
    fake_charger 1
    start_program
    wait_for 30 voice_spoke "Battery half charged." ||
        fail "the voice heard $(cat "$work/voice.log" 2>/dev/null || echo nothing)"
    quit_by_hot_key
    ! grep -q "Error in" "$work/stderr.txt" || fail "a check or action failed"
    ;;
nvda_half_charge_mark)
    # The program in a folder of its own with NVDA's client where the packaged program carries
    # it, and the fake voice standing by as SAPI 5: NVDA, asked first, takes the sentence.
    register_fake_voice
    export BRENVIK_FAKE_VOICE_LOG BRENVIK_FAKE_CLIENT_LOG
    BRENVIK_FAKE_VOICE_LOG=$(windows_path "$work/voice.log")
    BRENVIK_FAKE_CLIENT_LOG=$(windows_path "$work/nvda.log")
    cp "$program" "$run/"
    program="$run/$(basename "$program")"
    mkdir -p "$run/speech_output/lib"
    cp "$fake_nvda" "$run/speech_output/lib/nvdaControllerClient64.dll"
    printf '# Configuration\r\ncharge_monitor=on\r\n' >"$run/opts.ini"
    fake_battery 50
    fake_charger 1
    start_program
    wait_for 30 nvda_heard 'nvdaController_speakText(u"Battery half charged.")' ||
        fail "NVDA heard $(cat "$work/nvda.log" 2>/dev/null || echo nothing)"
    quit_by_hot_key
    ! voice_spoke "Battery half charged." || fail "SAPI 5 spoke the sentence too"
    ! grep -q "Error in" "$work/stderr.txt" || fail "a check or action failed"
    ;;
*)
    fail "no such scenario"
    ;;
esac
echo "passed: $scenario"
