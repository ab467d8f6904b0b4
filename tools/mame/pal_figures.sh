#!/usr/bin/env bash
# Prints the reference emulator's figures that the PAL tests keep:
#   tools/mame/pal_figures.sh [BUILD_DIR]      (default: build; the test programs built)
# line_count on the PAL machine: its counts (active, blank and total lines) and
# the digits it draws; its picture beside zenrun's; and the background colour
# (the byte at 0x18 of line_count.bin) of a few hues on both machines, which shows
# how the PAL palette's hue rows stand to the NTSC ones.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "${1:-build}")"
out="${OUT:-/tmp/zen-pal-figures}"
mkdir -p "$out"
roms="$build/roms"
mka78="$build/tools/mka78"
word() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }

ZEN_RANGES=0040-004C,1800-1802 bash "$here/run.sh" "$roms/line_count.a78" 10 "$out/lc" a7800p 2> /dev/null || true
r="$out/lc/ram.bin"
echo "line_count a7800p: active $(word "$r" $((0x40))), blank $(word "$r" $((0x42))), total $(word "$r" $((0x44))), digits $(od -An -tu1 -j $((0x1800)) -N3 "$r")"
"$build/tools/zenrun" --frames 10 --png "$out/ours.png" "$roms/line_count.a78" > /dev/null
convert "$out/lc/snap.png" ppm:- > "$out/mame.ppm"
convert "$out/ours.png" ppm:- > "$out/ours.ppm"
# The two palettes differ in their values, so the pictures are compared by where
# each has a pixel other than its background.
python3 - "$out/mame.ppm" "$out/ours.ppm" <<'PY'
import sys
def shape(path):
    head, size, _, data = open(path, 'rb').read().split(b'\n', 3)
    w, h = map(int, size.split())
    bg = data[3 * (w * 100 + 300):3 * (w * 100 + 301)]
    return w, h, [data[i:i + 3] != bg for i in range(0, 3 * w * h, 3)]
(w, h, a), (w2, h2, b) = shape(sys.argv[1]), shape(sys.argv[2])
print(f"pictures: a7800p {w}x{h}, zenrun {w2}x{h2}, {sum(a)} drawn pixels, "
      f"{sum(x != y for x, y in zip(a, b)) if (w, h) == (w2, h2) else 'n/a'} placed differently")
PY

# The background a cartridge with colour $1 shows on `machine`, as RRGGBB.
background() {
  local bin="$out/bg_$1.bin"
  cp "$roms/line_count.bin" "$bin"
  printf "$(printf '\\x%02x' $((16#$1)))" | dd of="$bin" bs=1 seek=$((0x18)) conv=notrunc 2> /dev/null
  "$mka78" --title bg "$bin" "${bin%.bin}.a78"
  ZEN_RANGES=0040-0041 bash "$here/run.sh" "${bin%.bin}.a78" 10 "$out/bg_$1_$2" "$2" 2> /dev/null || true
  convert "$out/bg_$1_$2/snap.png" ppm:- > "$out/bg.ppm"  # a 15-byte P6 header, then RGB
  od -An -tx1 -j $((15 + 3 * (320 * 100 + 300))) -N3 "$out/bg.ppm" | tr -d ' '
}
for c in 02 12 22 32 42 D2 E2 F2; do
  echo "colour $c: a7800 $(background $c a7800), a7800p $(background $c a7800p)"
done

# frame_mstat on the PAL machine: where MSTAT changes among its 330 samples.
"$mka78" --title m "$roms/frame_mstat.bin" "$out/mstat.a78"
ZEN_RANGES=1800-1949 bash "$here/run.sh" "$out/mstat.a78" 10 "$out/mstat" a7800p 2> /dev/null || true
changes="" last=""
for i in $(seq 0 329); do
  v="$(od -An -tu1 -j $((0x1800 + i)) -N1 "$out/mstat/ram.bin" | tr -d ' ')"
  [ "$v" != "$last" ] && changes="$changes $i:$v" && last="$v"
done
echo "frame_mstat a7800p changes (sample:value):$changes"
