# Shell tests wait for a condition, never for a fixed time. Source this file.
# eventually SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; fails
# once SECONDS have passed without that.
eventually() {
    local tries=$(($1 * 20))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
