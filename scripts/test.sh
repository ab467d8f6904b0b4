#!/usr/bin/env bash
# Installs, builds and runs every test: the native build's tests, then the
# handheld build's under qemu.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
bash scripts/test_mips.sh
