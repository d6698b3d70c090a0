#!/usr/bin/env bash
# Times `zentdsp-cli deploy` of a venue at 115200 baud: three amplifiers of
# two products (the simulator playing 2:1, 2:2 and 3:7) and one absent
# address, against the wire time of everything that went over the line.
#
#     bench/deploy_venue.sh [BIN]     (default: build/bin)
#
# The wire time counts every frame the simulator received plus its reply
# (25 bytes for a status request, 3 for a release request, 2 for every
# other frame), 10 bits a byte.
set -euo pipefail
cd "$(dirname "$0")/.."

bin="${1:-build/bin}"
source bench/ampsim_line.sh deploy

cp examples/default.dsp examples/edited.dsp "$work/"
cat > "$work/venue.json" <<'VENUE'
{"amplifiers": [
  {"address": 1, "name": "Stage left top", "setup": "default.dsp"},
  {"address": 2, "name": "Stage right top", "setup": "edited.dsp", "product": 2},
  {"address": 7, "name": "Sub", "setup": "edited.dsp", "preset": 3, "product": 3},
  {"address": 9, "name": "Balcony", "setup": "default.dsp"}
]}
VENUE

start_ampsim "$bin" --baud 115200 --amplifiers 2:1,2:2,3:7 --record "$work/record.txt"

start=$(date +%s%N)
"$bin/zentdsp-cli" deploy "$work/venue.json" --port "$work/amp" --speed 115200 --settings "$work/setup.ini" \
    2>/dev/null || true
wall_ms=$(( ($(date +%s%N) - start) / 1000000 ))
cat "$work/venue.report.txt"

wire_ms=$(awk '{ n = NF; code = $4; r = (code == "C8") ? 25 : (code == "44") ? 3 : 2; bytes += n + r }
               END { printf "%d", bytes * 10 * 1000 / 115200 }' "$work/record.txt")
echo "deploy wall time: ${wall_ms} ms; wire time of every frame and reply: ${wire_ms} ms"
