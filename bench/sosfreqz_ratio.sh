#!/bin/sh
# The level of one 8-section cascade over the 429-point sweep: the response
# engine (redraw_bench) against scipy's sosfreqz on the same sections, both
# measured in this run, and the ratio. Without scipy only the engine's time
# is printed.
#   bench/sosfreqz_ratio.sh [BUILD_DIR]      (default: build)
set -eu
build=${1:-build}
bench="$build/bin/redraw_bench"
cli="$build/bin/zentdsp-cli"
[ -x "$bench" ] && [ -x "$cli" ] || { echo "build redraw_bench and zentdsp-cli first (cmake --build $build --target redraw_bench zentdsp-cli)" >&2; exit 1; }

engine_us=$("$bench" --benchmark_filter='^BM_OneCascadeOverTheSweep$' --benchmark_min_time=0.5 \
    --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["cpu_time"] * {"us":1,"ns":1e-3,"ms":1e3}[b["time_unit"]])')
echo "engine:   $engine_us us per cascade (processor time)"

# The first Python on the path that has scipy (a private Python may hide
# the system's).
py=
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import scipy' 2>/dev/null; then py=$candidate; break; fi
done
if [ -z "$py" ]; then
    echo "scipy:    not installed (apt-get install python3-scipy); no ratio"
    exit 0
fi

# The same eight sections as the benchmark, designed by the command line.
sections=$(for s in 0 1 2 3 4 5 6 7; do
    gain=3; [ $((s % 2)) -eq 1 ] && gain=-4
    "$cli" section 1 $((50 * (s + 1) * (s + 1))) $gain 1.2
done)

SECTIONS="$sections" ENGINE_US="$engine_us" "$py" - <<'PY'
import os, time, timeit
import numpy as np
from scipy.signal import sosfreqz
fs = 103760.0
rows = [list(map(float, l.split())) for l in os.environ["SECTIONS"].splitlines() if l.strip()]
# b2 b1 b0 a2 a1 -> b0 b1 b2 1 a1 a2
sos = np.array([[b0, b1, b2, 1.0, a1, a2] for b2, b1, b0, a2, a1 in rows])
f = [10.0]
while f[-1] * 1.02 < 48000.0:
    f.append(f[-1] * 1.02)
w = np.pi * np.array(f) / (fs / 2)
def run():
    _, h = sosfreqz(sos, worN=w)
    return 20 * np.log10(np.abs(h))
# Processor time on both sides, so that other load on the machine counts
# for neither.
timer = timeit.Timer(run, timer=time.process_time)
n, _ = timer.autorange()
best = min(timer.repeat(5, n)) / n * 1e6
engine = float(os.environ["ENGINE_US"])
print(f"scipy:    {best:.1f} us per cascade (sosfreqz, {len(f)} points, {len(rows)} sections)")
print(f"ratio:    {best / engine:.0f} x")
PY
