#!/usr/bin/env bash
# program_linux.sh SCENARIO PROGRAM SOURCE_DIR
# The Linux program started as a user would: in a fresh working folder holding the cue sounds,
# with a fake battery and charger in a private mount namespace, on a private X display, its
# speech caught by a private Speech Dispatcher (tests/support/speechd-capture), the sounds it
# opens and stops read from GStreamer's own debug log and what it plays heard by a private
# PulseAudio server (tests/support/pulseaudio-capture).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=program_steps.sh
. "$here/program_steps.sh"

if [ "${1:-}" != --inside ]; then
    scenario=$1 program=$2 source_dir=$3
    require_mount_namespace
    work=$(mktemp -d "${TMPDIR:-/tmp}/brenvik-e2e.XXXXXX")
    capture="$work/speech"
    sound_server="$work/sound"
    cleanup() {
        "$source_dir/tests/support/speechd-capture" stop "$capture" >/dev/null 2>&1 || true
        "$source_dir/tests/support/pulseaudio-capture" stop "$sound_server" >/dev/null 2>&1 || true
        rm -rf "$work"
    }
    trap cleanup EXIT
    mkdir "$work/run"
    cp "$source_dir"/sounds/*.wav "$work/run/"
    address=$("$source_dir/tests/support/speechd-capture" start "$capture")
    sound_settings=$("$source_dir/tests/support/pulseaudio-capture" start "$sound_server") ||
        fail "the private sound server did not start"
    while IFS= read -r setting; do
        export "${setting?}"
    done <<<"$sound_settings"
    # A display of our own: the hot keys are grabs that another program on a shared display
    # could hold.
    set +e
    env -u DISPLAY "$source_dir/cmake/with-display" \
        unshare -m --propagation private bash "$0" --inside "$scenario" "$program" "$work" "$address"
    status=$?
    set -e
    if [ $status -ne 0 ]; then
        echo "--- program stderr:"; cat "$work/stderr.txt" 2>/dev/null || true
        echo "--- spoken:"; cat "$capture/spoken.txt" 2>/dev/null || true
        echo "--- played:"; grep -o 'opening file .*' "$work/gst.log" 2>/dev/null || true
    fi
    exit $status
fi

shift
scenario=$1 program=$2 work=$3 address=$4
run="$work/run"
spoken="$work/speech/spoken.txt"
gst_log="$work/gst.log"
played="$work/sound/played.raw"
pid=
# shellcheck source=fake_power_supply.sh
. "$here/fake_power_supply.sh"

trap stop_program EXIT

start_program() {
    : >"$gst_log"
    started_at=$SECONDS
    heard_at_start=$(heard_mark)
    (
        cd "$run"
        export SPEECHD_ADDRESS="$address" XDG_CONFIG_HOME="$work/speech"
        GST_DEBUG=filesrc:4,GST_STATES:4 GST_DEBUG_FILE="$gst_log" GST_DEBUG_NO_COLOR=1 exec "${run_as[@]}" "$program"
    ) </dev/null >"$work/stdout.txt" 2>"$work/stderr.txt" &
    pid=$!
}

# Makes start_program run the program as an ordinary user, for whom the permission bits of its
# files count (they do not for root); skips where no such user can be had.
run_as=()
use_ordinary_user() {
    if [ "$(id -u)" -ne 0 ]; then
        return
    fi
    if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
        echo "SKIPPED: running as root without setpriv or the user nobody to run the program as an ordinary user"
        exit $skip
    fi
    run_as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    # The build folder may sit where that user cannot go (a checkout in /root): the program, and
    # the GStreamer plugin set and registry it plays with, are copied into this test's folder.
    mkdir "$work/bin" "$work/gstreamer" "$work/gstreamer/plugins"
    cp "$program" "$work/bin/"
    program="$work/bin/$(basename "$program")"
    cp -P "$GST_PLUGIN_SYSTEM_PATH"/* "$work/gstreamer/plugins/"
    export GST_PLUGIN_SYSTEM_PATH="$work/gstreamer/plugins" GST_REGISTRY="$work/gstreamer/registry.bin"
    chown nobody "$work/gstreamer"
    # What the program reads or writes besides its working folder: the speech daemon's
    # configuration and socket, the sound server's, and the debug log that shows the sounds
    # opened.
    chmod 755 "$work" "$work/speech" "$work/sound"
    chmod 666 "$work/speech/speechd.sock"
    chown nobody "$run" "$run"/*
    : >"$gst_log"
    chown nobody "$gst_log"
    local world=("x:$program" "x:$GST_PLUGIN_SYSTEM_PATH" "w:$work/gstreamer"
        "r:$work/speech/speech-dispatcher/speechd.conf" "w:$work/speech/speechd.sock"
        "w:${PULSE_SERVER#unix:}" "r:$PULSE_CLIENTCONFIG" "r:$PULSE_COOKIE" "w:$run" "w:$gst_log")
    local plugin
    for plugin in "$GST_PLUGIN_SYSTEM_PATH"/*; do
        world+=("r:$plugin")
    done
    expect_reachable_by_user "${world[@]}"
}

# expect_reachable_by_user r:PATH|w:PATH|x:PATH...: the user of run_as may read, write or
# run each. A program that missed a piece of its world would run without it, and a sound it
# could not play would pass for one it never tried.
expect_reachable_by_user() {
    local unreachable
    unreachable=$("${run_as[@]}" sh -c 'for entry; do [ -"${entry%%:*}" "${entry#*:}" ] || echo "$entry"; done' \
        sh "$@")
    [ -z "$unreachable" ] || fail "the user $("${run_as[@]}" id -un) cannot reach" $unreachable
}

# Lines of the debug log so far: a mark to look for plays after.
log_mark() {
    wc -l <"$gst_log"
}

# played_since MARK SOUND: GStreamer opened the sound of the working folder after MARK. grep
# reads the log to its end: stopping at the first match would leave tail writing into a closed
# pipe, which fails the pipeline once the log is long.
played_since() {
    [ "$(tail -n +"$(($1 + 1))" "$gst_log" | grep -c "opening file $run/$2\$")" -gt 0 ]
}

expect_played() {
    wait_for "${3:-5}" played_since "$1" "$2" || fail "$2 was not played"
}

# Every sound pipeline of the program had stopped when it ended: the debug log shows each
# leave the stopped state and come back to it. One left running may load a plugin, or log,
# while the process finalises its libraries.
expect_no_sound_left_running() {
    local started stopped
    started=$(grep -c '<playbin> notifying about state-changed NULL to READY' "$gst_log" || true)
    stopped=$(grep -c '<playbin> notifying about state-changed READY to NULL' "$gst_log" || true)
    [ "$started" -gt 0 ] || fail "the debug log shows no sound pipeline starting"
    [ "$stopped" -eq "$started" ] ||
        fail "$((started - stopped)) of the program's $started sound pipelines still ran when it ended"
}

# The daemon may hand a text on sentence by sentence, one line each.
said() {
    [ -f "$spoken" ] && tr -d '\n' <"$spoken" | grep -qF "$1"
}

expect_said() {
    wait_for 10 said "$1" || fail "\"$1\" was not spoken"
}

expect_file() {
    local expected
    expected=$(printf "$2")
    [ -f "$run/$1" ] && [ "$(cat "$run/$1"; echo .)" = "$expected
." ] || fail "$1 holds $(od -c "$run/$1" 2>/dev/null | head -5)"
}

file_holds() {
    [ "$(cat "$run/$1" 2>/dev/null; echo .)" = "$(printf "$2"; echo .)" ]
}

press() {
    xdotool key "$1"
}

# Bytes the sound server has recorded so far: a mark to listen after.
heard_mark() {
    stat -c %s "$played"
}

# heard_since MARK: the sound server played something other than silence after MARK.
heard_since() {
    [ -n "$(tail -c +"$(($1 + 1))" "$played" | tr -d '\0' | head -c 1)" ]
}

# The first charger cue comes from the first tick, so the event loop runs and the hot keys
# queued before it are registered. It must be heard: the program reaches its sound server.
wait_until_running() {
    expect_played 0 "$1" 20
    wait_for 5 heard_since "$heard_at_start" || fail "$1 was opened, but nothing reached the sound server"
}

cover_power_supplies

case $scenario in
first_start_charger_cues_and_quit)
    fake_battery 40
    fake_charger 0
    start_program
    wait_until_running plugout.wav
    expect_file opts.ini '# Configuration\ncharge_monitor=off'
    expect_file keys.ini '# Configuration\ntoggle_charge_monitor=shift+win+c\nquit=shift+win+q'
    mark=$(log_mark)
    set_charger 1
    expect_played "$mark" plugin.wav
    mark=$(log_mark)
    set_charger 0
    expect_played "$mark" plugout.wav
    mark=$(log_mark)
    press shift+super+q
    expect_exit_status 10 0
    played_since "$mark" exit.wav || fail "exit.wav was not played"
    ! grep -q "Error in" "$work/stderr.txt" || fail "a check or action failed"
    ;;
half_charge_mark)
    printf '# Configuration\ncharge_monitor=on\n' >"$run/opts.ini"
    fake_battery 40
    fake_charger 1
    start_program
    wait_until_running plugin.wav
    mark=$(log_mark)
    set_capacity 50
    expect_played "$mark" halfcharge.wav
    expect_said "Battery half charged."
    expect_file opts.ini '# Configuration\ncharge_monitor=on'
    press shift+super+q
    expect_exit_status 10 0
    ;;
toggle_charge_monitor)
    fake_battery 40
    fake_charger 0
    start_program
    wait_until_running plugout.wav
    set_capacity 50
    sleep 2.5
    ! played_since 0 halfcharge.wav || fail "the monitor is off, yet halfcharge.wav was played"
    mark=$(log_mark)
    press shift+super+c
    wait_for 5 file_holds opts.ini '# Configuration\ncharge_monitor=on\n' || fail "opts.ini was not switched on"
    expect_said "Charge monitor enabled."
    # The level seen now is new to the monitor.
    expect_played "$mark" halfcharge.wav
    expect_said "Battery half charged."
    press shift+super+c
    wait_for 5 file_holds opts.ini '# Configuration\ncharge_monitor=off\n' || fail "opts.ini was not switched off"
    expect_said "Charge monitor disabled."
    order=$(grep -xF -e "Charge monitor enabled." -e "Charge monitor disabled." "$spoken" | tr '\n' '|')
    [ "$order" = "Charge monitor enabled.|Charge monitor disabled.|" ] || fail "spoken in the order $order"
    press shift+super+q
    expect_exit_status 10 0
    ;;
battery_disappears_without_exit_wav)
    # Quit must still end the program when its sound fails, or the no-battery sentence
    # would come back every second for ever.
    rm "$run/exit.wav"
    fake_battery 60
    fake_charger 1
    start_program
    wait_until_running plugin.wav
    rm -r "$supplies/BAT0"
    expect_exit_status 10 0
    grep -q "Error in quit" "$work/stderr.txt" || fail "the failing exit.wav was not reported"
    expect_said "No system battery detected. Exiting program."
    ;;
no_battery)
    fake_charger 1
    start_program
    expect_exit_status 15 0
    [ $((SECONDS - started_at)) -ge 3 ] || fail "ended without waiting 3.5 s"
    expect_file opts.ini '# Configuration\ncharge_monitor=off'
    expect_file keys.ini '# Configuration\ntoggle_charge_monitor=shift+win+c\nquit=shift+win+q'
    ! grep -q 'opening file' "$gst_log" || fail "a sound was played"
    expect_said "No system battery detected. Exiting program."
    ;;
speech_daemon_killed)
    # eSpeak plays through ALSA's default device, here a file of its samples.
    printf '</usr/share/alsa/alsa.conf>\npcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n' \
        "$work/espeak.raw" >"$work/alsa.conf"
    # eSpeak would play to a PulseAudio server it finds, so it is given none, and neither is the
    # program's GStreamer: its cues go to the automatic sink's stand-in.
    export ALSA_CONFIG_PATH="$work/alsa.conf" PULSE_SERVER="unix:$work/no-pulse"
    espeak_spoke() {
        [ -s "$work/espeak.raw" ]
    }
    played_count_since() {
        tail -n +"$(($1 + 1))" "$gst_log" | grep -c "opening file $run/$2\$" || true
    }
    printf '# Configuration\ncharge_monitor=on\n' >"$run/opts.ini"
    fake_battery 40
    fake_charger 1
    start_program
    expect_played 0 plugin.wav 20
    set_capacity 50
    expect_said "Battery half charged."
    kill -KILL "$(cat "$work/speech/speechd.pid")"
    mark=$(log_mark)
    set_capacity 75
    expect_played "$mark" nearfullcharge.wav
    wait_for 10 espeak_spoke || fail "eSpeak did not take over from the killed daemon"
    sleep 3
    # GStreamer writes a few lines for each sound it opens: halfcharge.wav was played once.
    once=$(played_count_since 0 halfcharge.wav)
    plays=$(played_count_since "$mark" nearfullcharge.wav)
    [ "$once" -gt 0 ] && [ "$plays" -le $((2 * once)) ] ||
        fail "nearfullcharge.wav was played more than twice ($plays lines, $once for one play)"
    ! said "Battery 3 quarters charged." || fail "the killed daemon spoke"
    # The program tried to reconnect more than a few seconds ago: the next mark finds the
    # daemon back.
    "$here/../support/speechd-capture" start "$work/speech" >/dev/null
    set_capacity 100
    expect_said "Battery fully charged!"
    press shift+super+q
    expect_exit_status 10 0
    ;;
quit_while_a_mark_plays)
    # "fullcharge.wav" (0.9 s) starts, then the quit key: "exit.wav" (0.7 s) ends, and the
    # program with it, while the mark's sound is still playing, or just as it ends.
    printf '# Configuration\ncharge_monitor=on\n' >"$run/opts.ini"
    fake_battery 40
    fake_charger 1
    for delay in 0 0.1 0.15 0.2 0.25 0.3; do
        set_capacity 40
        start_program
        wait_until_running plugin.wav
        set_capacity 100
        expect_played 0 fullcharge.wav
        sleep "$delay"
        press shift+super+q
        expect_exit_status 10 0
        played_since 0 exit.wav || fail "exit.wav was not played"
        expect_no_sound_left_running
        ! grep -q "Error in" "$work/stderr.txt" || fail "a check or action failed: $(cat "$work/stderr.txt")"
    done
    ;;
opts_ini_folder)
    mkdir "$run/opts.ini"
    fake_battery 40
    fake_charger 1
    start_program
    expect_exit_status 15 1
    [ "$(wc -l <"$work/stderr.txt")" -eq 1 ] && grep -q "^Brenvik could not start: " "$work/stderr.txt" ||
        fail "stderr is not the one-line report: $(cat "$work/stderr.txt")"
    [ ! -e "$run/keys.ini" ] || fail "keys.ini was made after opts.ini failed"
    ;;
read_only_opts_ini)
    # The toggle's save fails: the file keeps its value and nothing is announced, while the
    # value in memory changes, so the charge-level check runs from then on.
    printf '# Configuration\ncharge_monitor=off\n' >"$run/opts.ini"
    chmod 444 "$run/opts.ini"
    use_ordinary_user
    fake_battery 40
    fake_charger 0
    start_program
    wait_until_running plugout.wav
    set_capacity 50
    mark=$(log_mark)
    press shift+super+c
    expect_played "$mark" halfcharge.wav
    expect_said "Battery half charged."
    expect_file opts.ini '# Configuration\ncharge_monitor=off'
    [ "$(stat -c %a "$run/opts.ini")" = 444 ] || fail "opts.ini is now of mode $(stat -c %a "$run/opts.ini")"
    ! said "Charge monitor enabled." || fail "the failed toggle was announced"
    grep -q "Error in .*Permission denied: 'opts.ini'" "$work/stderr.txt" || fail "the failed save was not reported"
    press shift+super+q
    expect_exit_status 10 0
    ;;
dangling_keys_ini_link)
    # A link to a file not made yet is no file: the defaults go through it and the link stays.
    mkdir "$run/settings"
    ln -s settings/keys.ini "$run/keys.ini"
    fake_battery 40
    fake_charger 1
    start_program
    wait_until_running plugin.wav
    [ "$(readlink "$run/keys.ini")" = settings/keys.ini ] || fail "keys.ini is no longer the link"
    expect_file settings/keys.ini '# Configuration\ntoggle_charge_monitor=shift+win+c\nquit=shift+win+q'
    press shift+super+q
    expect_exit_status 10 0
    ;;
*)
    fail "no such scenario"
    ;;
esac

echo "passed: $scenario"
