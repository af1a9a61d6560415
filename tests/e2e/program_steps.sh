# Steps that the end-to-end scenarios share, sourced by program_linux.sh and program_wine.sh.
# The caller sets `scenario`, and `pid` once it has started the program.

skip=77

# Exits with the skip status when this machine gives no private mount namespace.
require_mount_namespace() {
    if ! unshare -m --propagation private true 2>/dev/null; then
        echo "SKIPPED: no private mount namespace here (unshare -m needs root or user namespaces)"
        exit $skip
    fi
}

stop_program() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}

fail() {
    echo "FAILED ($scenario): $*"
    exit 1
}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false after SECONDS.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    while ! "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

program_ended() {
    ! kill -0 "$pid" 2>/dev/null
}

# expect_exit_status SECONDS STATUS: the program ends within SECONDS with STATUS.
expect_exit_status() {
    wait_for "$1" program_ended || fail "the program did not end"
    local status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq "$2" ] || fail "exit status $status, expected $2"
}
