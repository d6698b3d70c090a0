#!/usr/bin/env bash
# Times a scan of addresses 0..99 at 115200 baud with three amplifiers on the
# line (the simulator playing 3:1, 3:2 and 5:7), with the default per-address
# time-out of setup.ini.
#
#     bench/scan_line.sh [RUNS] [BIN]     (defaults: 5, build/bin)
#
# Prints the wall time of each run and the fastest, in milliseconds.
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-5}"
bin="${2:-build/bin}"
source bench/ampsim_line.sh scan

start_ampsim "$bin" --baud 115200 --amplifiers 3:1,3:2,5:7

best=""
for ((i = 1; i <= runs; i++)); do
    start=$(date +%s%N)
    found=$("$bin/zentdsp-cli" scan --port "$work/amp" --speed 115200 --settings "$work/setup.ini" 2>/dev/null | wc -l)
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    [[ "$found" == 3 ]] || { echo "run $i found $found amplifiers, not 3" >&2; exit 1; }
    echo "run $i: ${ms} ms"
    [[ -z "$best" || "$ms" -lt "$best" ]] && best=$ms
done
echo "fastest scan of 0..99, 3 amplifiers, 115200 baud: ${best} ms"
