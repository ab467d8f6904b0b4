#!/usr/bin/env bash
# Runs our CPU self-test cartridges on the reference emulator and keeps the RAM
# they write their results to ($1800-$1FFF) as the tests' expected bytes:
#   tools/mame/cpu_expected.sh BUILD_DIR [NAME...]
# writes tests/core/expected/NAME.ram for each cartridge (default: all cpu_*.a78).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "$1")"; shift
out="$here/../../tests/core/expected"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$build"/roms/cpu_*.a78; do names+=("$(basename "$f" .a78)"); done
fi
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
for name in "${names[@]}"; do
  # The longest of them needs about 25 seconds of machine time.
  ZEN_RANGES=1800-1FFF bash "$here/run.sh" "$build/roms/$name.a78" 2400 "$work/$name"
  tail -c +$((0x1800 + 1)) "$work/$name/ram.bin" | head -c 2048 > "$out/$name.ram"
  echo "$name: done byte $(od -An -tx1 -j 2047 -N 1 "$out/$name.ram")"
done
