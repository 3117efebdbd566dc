# Waiting in the test scripts, for a condition and never for a fixed time.
# Source it: wait_exit must run in the shell that started the process.

# Waits (up to 10 s) until the file holds the text.
wait_for() {
    for _ in $(seq 200); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# Waits up to $2 tenths of a second (default 100: 10 s) for a background process of
# this shell to end; its exit status, or 124 when it still runs.
wait_exit() {
    for _ in $(seq "${2:-100}"); do
        kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
        sleep 0.1
    done
    return 124
}
