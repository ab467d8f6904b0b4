#!/usr/bin/env bash
# Digests of what every test and benchmark cartridge ends in, for showing that a
# change for speed changes nothing else: zenrun's printed state (picture, CPU,
# sound), its whole sound and its RAM after 1, 60 and 300 frames, and the whole-frame
# program's screen and device sound over 300 frames. Save the output before the
# change and diff it with the output after.
#   bench/digests.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
B="${1:-build}"
for program in "$B/tools/zenrun" "$B/bench/bench_whole_frame"; do
  if [ ! -x "$program" ]; then
    echo "no $program: build first (scripts/build.sh)" >&2
    exit 1
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
digest() { md5sum < "$1" | cut -c1-32; }

for cart in "$B"/run/default.a78 "$B"/roms/*.a78 "$B"/roms/*.bin "$B"/bench_roms/*.a78; do
  [ -e "$cart" ] || continue
  name="$(basename "$(dirname "$cart")")/$(basename "$cart")"
  for frames in 1 60 300; do
    "$B/tools/zenrun" --frames "$frames" --wav "$work/sound.wav" --ram "$work/ram.bin" "$cart" 2>&1 |
      grep -v '^fps:' > "$work/state" || true
    echo "$name $frames state $(digest "$work/state") sound $(digest "$work/sound.wav") ram $(digest "$work/ram.bin")"
  done
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$B/bench/bench_whole_frame" 300 "$cart" digest |
    grep '_digest:' | tr '\n' ' ' | sed "s|^|$name whole |; s| \$||"
  echo
done
# Controls and a save state taken and loaded.
default="$B/run/default.a78"
"$B/tools/zenrun" --frames 300 --press J1_FIRE1@20-60 --press J1_RIGHT@40-120 --press PAUSE@150-151 \
  --press SELECT@200-205 --press RESET@250-251 --ram "$work/ram.bin" \
  --save-state "$work/state.sta@150" "$default" | grep -v '^fps:' > "$work/state"
echo "controls state $(digest "$work/state") ram $(digest "$work/ram.bin")"
"$B/tools/zenrun" --frames 150 --load-state "$work/state.sta" --ram "$work/ram.bin" "$default" |
  grep -v '^fps:' > "$work/state"
echo "from the state $(digest "$work/state") ram $(digest "$work/ram.bin")"
