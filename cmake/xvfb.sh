# Sourced by cmake/with-display, cmake/wine-session and scripts/test.sh (POSIX sh).
#
# start_xvfb [--detached]
# Starts a private Xvfb and waits until it serves. Xvfb picks a free display number itself
# (-displayfd), so servers started side by side never race for one, as they do with xvfb-run.
# Sets xvfb_display (":N") and xvfb_pid; answers 1, having said so on stderr, when it does not
# start. --detached starts it in a session of its own, so it outlives the caller's process
# group (CTest waits for the whole group of a test).
start_xvfb() {
    xvfb_number_file=$(mktemp)
    if [ "${1:-}" = --detached ]; then
        setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$xvfb_number_file" >/dev/null 2>&1 &
    else
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$xvfb_number_file" >/dev/null 2>&1 &
    fi
    xvfb_pid=$!
    xvfb_tries=0
    while [ ! -s "$xvfb_number_file" ] && [ "$xvfb_tries" -lt 100 ]; do
        sleep 0.1
        xvfb_tries=$((xvfb_tries + 1))
    done
    if [ ! -s "$xvfb_number_file" ]; then
        kill "$xvfb_pid" 2>/dev/null
        rm -f "$xvfb_number_file"
        echo "Xvfb did not start" >&2
        return 1
    fi
    xvfb_display=":$(head -n1 "$xvfb_number_file")"
    rm -f "$xvfb_number_file"
}
