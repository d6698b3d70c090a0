# Sourced by the bench scripts that talk to the simulator: a work folder in
# $work, removed on exit together with the simulator that start_ampsim started.
#
#     source bench/ampsim_line.sh NAME     # work folder zentdsp-NAME-XXXXXX
#     start_ampsim BIN ARGS...             # link "$work/amp"; returns once it is ready
work="$(mktemp -d "${TMPDIR:-/tmp}/zentdsp-$1-XXXXXX")"
sim_pid=""
cleanup() {
    [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_ampsim() {
    local bin="$1"
    shift
    mkfifo "$work/ready"
    "$bin/zentdsp-ampsim" --link "$work/amp" "$@" > "$work/ready" &
    sim_pid=$!
    read -r _ < "$work/ready"
}
