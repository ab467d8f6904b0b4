#!/usr/bin/env bash
# x86 instructions per emulated frame, counted by callgrind: the totals of a
# 100-frame and a 400-frame run differ by 300 frames and nothing else, so loading
# and start-up cancel out. Two figures per cartridge: the core alone (the headless
# runner) and the whole frame as the program's loop runs it (core, audio fill,
# presentation; bench/whole_frame.cpp on SDL's dummy drivers).
#   bench/count_instructions.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
ZENRUN="$BUILD_DIR/tools/zenrun"
WHOLE="$BUILD_DIR/bench/bench_whole_frame"

command -v valgrind > /dev/null || bash scripts/setup.sh
for program in "$ZENRUN" "$WHOLE"; do
  if [ ! -x "$program" ]; then
    echo "no $program: build first (scripts/build.sh)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

total() {  # frames, program and its arguments up to the frame count
  local frames="$1"
  shift
  if [ "$1" = "$ZENRUN" ]; then set -- "$1" --frames "$frames" "${@:2}"; else set -- "$1" "$frames" "${@:2}"; fi
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy valgrind --tool=callgrind \
    --callgrind-out-file="$work/out.%p" "$@" 2>&1 > /dev/null |
    sed -n 's/.*Collected : \([0-9][0-9]*\).*/\1/p'
}

per_frame() {  # program, cartridge
  local short long
  short="$(total 100 "$1" "$2")"
  long="$(total 400 "$1" "$2")"
  if [ -z "$short" ] || [ -z "$long" ]; then
    echo "callgrind gave no total for $1 $2" >&2
    exit 1
  fi
  echo $(( (long - short) / 300 ))
}

for rom in "$BUILD_DIR/run/default.a78" "$BUILD_DIR/bench_roms/bench_dma.a78"; do
  echo "$(basename "$rom"): core $(per_frame "$ZENRUN" "$rom"), whole frame $(per_frame "$WHOLE" "$rom") instructions per frame"
done
