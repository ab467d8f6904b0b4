#!/usr/bin/env bash
# Installs, builds and runs the default cartridge in the headless runner,
# writing its last frame to build/run/default.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build/run
../tools/zenrun --frames 120 --png default.png default.a78
echo "Picture written to build/run/default.png"
