#!/usr/bin/env bash
# Kills saves at random moments and checks what is left: the target must be
# the complete old or the complete new file every time, and the temporary
# files of killed saves must be gone after the next save that succeeds.
#
#     bench/killed_saves.sh [SAVES] [CLI]     (defaults: 200, build/bin/zentdsp-cli)
#
# Each save is "zentdsp-cli import X.json -o target.dsp", alternating between
# two designs, killed with SIGKILL after a random delay of 0 to about twice
# its usual run time. Every tenth save is left to finish. Exits non-zero on
# the first fault.
set -euo pipefail
cd "$(dirname "$0")/.."

saves="${1:-200}"
cli="${2:-build/bin/zentdsp-cli}"
work="$(mktemp -d "${TMPDIR:-/tmp}/zentdsp-killed-saves-XXXXXX")"
trap 'rm -rf "$work"' EXIT

printf '{"outputs": {"main_left": {"gain_dB": -3}}}\n' > "$work/a.json"
printf '{"outputs": {"main_left": {"gain_dB": 4}}, "crossovers": {"main": {"frequency_Hz": 1500}}}\n' > "$work/b.json"
"$cli" import "$work/a.json" -o "$work/ref-a.dsp"
"$cli" import "$work/b.json" -o "$work/ref-b.dsp"
cp "$work/ref-a.dsp" "$work/target.dsp"

# The usual run time of one save, in microseconds.
start=$(date +%s%N)
"$cli" import "$work/b.json" -o "$work/probe.dsp"
run_us=$(( ($(date +%s%N) - start) / 1000 ))
rm -f "$work/probe.dsp"

leftovers() { find "$work" -maxdepth 1 -name '.target.dsp.??????' | wc -l; }
check_target() {
  if ! cmp -s "$work/target.dsp" "$work/ref-a.dsp" && ! cmp -s "$work/target.dsp" "$work/ref-b.dsp"; then
    echo "FAULT after save $1: the target is neither the old nor the new file" >&2
    exit 1
  fi
}

killed=0 changed=0 good=0 left_max=0 cleared=0
for ((i = 1; i <= saves; i++)); do
  json="$work/a.json"; (( i % 2 )) && json="$work/b.json"
  before=$(md5sum < "$work/target.dsp")
  if (( i % 10 == 0 )); then
    had=$(leftovers)
    "$cli" import "$json" -o "$work/target.dsp"
    good=$((good + 1))
    check_target "$i"
    if (( $(leftovers) != 0 )); then
      echo "FAULT after save $i: $(leftovers) temporary files left after a good save" >&2
      exit 1
    fi
    cleared=$((cleared + had))
    continue
  fi
  "$cli" import "$json" -o "$work/target.dsp" &
  pid=$!
  delay_us=$(( (RANDOM * 32768 + RANDOM) % (2 * run_us + 1) ))
  sleep "$(printf '0.%06d' "$delay_us")"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  killed=$((killed + 1))
  check_target "$i"
  [[ "$(md5sum < "$work/target.dsp")" != "$before" ]] && changed=$((changed + 1))
  n=$(leftovers)
  (( n > left_max )) && left_max=$n
done
# A last good save clears what the last killed ones left.
had=$(leftovers)
"$cli" import "$work/a.json" -o "$work/target.dsp"
cleared=$((cleared + had))
check_target end

echo "saves: $saves (killed $killed, finished $good); one save takes about $((run_us / 1000)) ms"
echo "killed saves that had already replaced the target: $changed"
echo "target complete (old or new) after every save: yes"
echo "temporary files removed by the good saves: $cleared (most at once: $left_max); left at the end: $(leftovers)"
(( $(leftovers) == 0 ))
