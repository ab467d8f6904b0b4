#!/usr/bin/env bash
# x86 instructions per emulated frame, counted by callgrind on the headless
# runner: the totals of a 100-frame and a 400-frame run differ by 300 frames
# and nothing else, so loading and start-up cancel out.
#   bench/count_instructions.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
ZENRUN="$BUILD_DIR/tools/zenrun"

command -v valgrind > /dev/null || bash scripts/setup.sh
if [ ! -x "$ZENRUN" ]; then
  echo "no $ZENRUN: build first (scripts/build.sh)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

total() {  # frames, cartridge
  valgrind --tool=callgrind --callgrind-out-file="$work/out.%p" \
    "$ZENRUN" --frames "$1" "$2" 2>&1 > /dev/null |
    sed -n 's/.*Collected : \([0-9][0-9]*\).*/\1/p'
}

for rom in "$BUILD_DIR/run/default.a78" "$BUILD_DIR/bench_roms/bench_dma.a78"; do
  short="$(total 100 "$rom")"
  long="$(total 400 "$rom")"
  if [ -z "$short" ] || [ -z "$long" ]; then
    echo "callgrind gave no total for $rom" >&2
    exit 1
  fi
  echo "$(basename "$rom"): $(( (long - short) / 300 )) instructions per frame"
done
