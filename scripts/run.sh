#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it with a simulated
# amplifier on the selected port, so that Connect and "DSP Update" work at
# once. With a real amplifier, start build/bin/zentdsp instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target zentdsp zentdsp-ampsim zentdsp-cli
exec build/bin/zentdsp --simulator "$@"
