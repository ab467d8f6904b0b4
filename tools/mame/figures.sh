#!/usr/bin/env bash
# Prints the reference emulator's figures that the frame and MARIA tests keep:
#   tools/mame/figures.sh [BUILD_DIR]      (default: build; the test programs built)
# frame_count: loop passes from frame 30 to 31 per mode (the mode byte, inverted,
# at 0x7FF9); frame_mstat: where MSTAT changes among its 300 samples; frame_dli:
# the bytes at 0x60-0x64. Pictures (maria_ctrl, maria_320 per read mode,
# maria_moments) go to OUT (default /tmp/zen-figures) to compare with zenrun's.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "${1:-build}")"
out="${OUT:-/tmp/zen-figures}"
mkdir -p "$out"
roms="$build/roms"
mka78="$build/tools/mka78"

with_mode() {  # program mode -> a78 path
  local bin="$out/$1_$2.bin"
  cp "$roms/$1.bin" "$bin"
  printf "$(printf '\\x%02x' $((255 ^ $2)))" | dd of="$bin" bs=1 seek=$((0x7FF9)) conv=notrunc 2> /dev/null
  "$mka78" --title "$1" "$bin" "${bin%.bin}.a78"
  echo "${bin%.bin}.a78"
}
byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
word() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }

for mode in 0 1 5 17 2 3 7 15 11; do
  cart="$(with_mode frame_count $mode)"
  ZEN_RANGES=0040-0042 bash "$here/run.sh" "$cart" 30 "$out/a" 2> /dev/null
  ZEN_RANGES=0040-0042 bash "$here/run.sh" "$cart" 31 "$out/b" 2> /dev/null
  echo "frame_count mode $mode: $(( ($(word "$out/b/ram.bin" 65) - $(word "$out/a/ram.bin" 65) + 65536) % 65536 )) passes"
done

"$mka78" --title m "$roms/frame_mstat.bin" "$out/mstat.a78"
ZEN_RANGES=1800-192B bash "$here/run.sh" "$out/mstat.a78" 10 "$out/mstat" 2> /dev/null
changes="" last=""
for i in $(seq 0 299); do
  v="$(byte "$out/mstat/ram.bin" $((0x1800 + i)))"
  [ "$v" != "$last" ] && changes="$changes $i:$v" && last="$v"
done
echo "frame_mstat changes (sample:value):$changes"

"$mka78" --title d "$roms/frame_dli.bin" "$out/dli.a78"
ZEN_RANGES=0040-007F bash "$here/run.sh" "$out/dli.a78" 10 "$out/dli" 2> /dev/null
echo "frame_dli 0x60-0x64: $(od -An -tx1 -j $((0x60)) -N5 "$out/dli/ram.bin")"

"$mka78" --title c "$roms/maria_ctrl.bin" "$out/ctrl.a78"
bash "$here/run.sh" "$out/ctrl.a78" 20 "$out/ctrl" 2> /dev/null
for m in 0 2 3; do bash "$here/run.sh" "$(with_mode maria_320 $m)" 10 "$out/320_$m" 2> /dev/null; done
"$mka78" --title m "$roms/maria_moments.bin" "$out/moments.a78"
bash "$here/run.sh" "$out/moments.a78" 10 "$out/moments" 2> /dev/null
echo "pictures: $out/ctrl $out/320_0 $out/320_2 $out/320_3 $out/moments (snap.png)"
