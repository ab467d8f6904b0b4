#!/usr/bin/env bash
# Installs, builds and starts the program on its built-in default cartridge.
# Without a display it runs the cartridge in the headless runner instead and
# writes the last frame to build/run/default.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build/run
if [ -n "${DISPLAY:-}" ]; then
  exec ./zenthorix
fi
echo "No display: running the default cartridge headless."
../tools/zenrun --frames 120 --png default.png default.a78
echo "Picture written to build/run/default.png"
