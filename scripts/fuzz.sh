#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one for
# a short time (FUZZ_SECONDS, default 20) from its seed corpus in fuzz/corpus/.
# Exits non-zero when a target crashes; the input that did it is kept in
# build-fuzz/ (crash-*, leak-*, timeout-*).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
targets=(setup_file measurement ini setup_json filters)

cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++-14}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZENT_BUILD_FUZZ=ON -DZENT_BUILD_GUI=OFF -DZENT_BUILD_TESTS=OFF -DZENT_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "${FUZZ_JOBS:-2}" --target "${targets[@]/#/fuzz_}"

for name in "${targets[@]}"; do
  # New inputs go to a work folder; the seeds in the repository stay as they are.
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  echo "== fuzz_$name for ${seconds}s"
  "build-fuzz/bin/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="build-fuzz/" -print_final_stats=1 "$work" "fuzz/corpus/$name"
done
echo "fuzzing: no crash"
