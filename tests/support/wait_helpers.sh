# Waiting in the test scripts, for a condition and never for a fixed time.
# Source it: wait_exit must run in the shell that started the process.

# Runs the command every 50 ms until it succeeds; fails once $1 seconds have passed
# without that.
eventually() {
    local tries=$(($1 * 20))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Waits up to $3 seconds (default 10) until the file $1 holds the text $2.
wait_for() { eventually "${3:-10}" grep -qsF -- "$2" "$1"; }

# Waits up to $2 tenths of a second (default 100: 10 s) for a background process of
# this shell to end; its exit status, or 124 when it still runs.
wait_exit() {
    for _ in $(seq "${2:-100}"); do
        kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
        sleep 0.1
    done
    return 124
}
