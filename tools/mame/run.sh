#!/usr/bin/env bash
# Runs one of our cartridges on the reference emulator (Debian's mame) and keeps
# its picture and RAM at a given frame:
#   tools/mame/run.sh CART.a78 FRAME OUTDIR [a7800|a7800p]
# writes OUTDIR/snap.png and OUTDIR/ram.bin (ZEN_RANGES picks the bytes read).
# The BIOS is our own stand-in (bios.s). MAME warns about its checksum and runs it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cart="$(realpath "$1")"; frame="$2"; out="$(realpath -m "$3")"; machine="${4:-a7800}"
mame=$(command -v mame || echo /usr/games/mame)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/roms/a7800" "$work/roms/a7800p" "$out"
ca65 -o "$work/bios.o" "$here/bios.s"
ld65 -C "$here/bios.cfg" -o "$work/bios.bin" "$work/bios.o"
cp "$work/bios.bin" "$work/roms/a7800/7800.u7"
# The PAL machine wants 16 KB: the same 4 KB at the top, 0xFF below.
{ head -c 12288 /dev/zero | tr '\0' '\377'; cat "$work/bios.bin"; } > "$work/roms/a7800p/7800pal.rom"
for try in 1 2 3; do
  rm -f "$out/snap.png" "$out/ram.bin"
  (cd "$work" && ZEN_FRAME="$frame" ZEN_RAM="$out/ram.bin" "$mame" "$machine" -rompath "$work/roms" \
      -cart "$cart" -video none -sound none -nothrottle -skip_gameinfo \
      -snapshot_directory "$work/snap" -snapname snap -autoboot_script "$here/snap.lua" \
      > "$work/log" 2>&1) || true
  png=$(find "$work/snap" -name '*.png' 2>/dev/null | head -1)
  if [ -s "$out/ram.bin" ] && [ -n "$png" ]; then cp "$png" "$out/snap.png"; exit 0; fi
done
cat "$work/log" >&2
exit 1
