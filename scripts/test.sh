#!/usr/bin/env bash
# Installs, builds and runs every test: the native build's tests, the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and the handheld
# build's tests under qemu.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
bash scripts/test_asan.sh
bash scripts/test_mips.sh
