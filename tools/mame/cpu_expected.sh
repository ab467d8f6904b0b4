#!/usr/bin/env bash
# Runs our CPU self-test cartridges on the reference emulator and keeps the RAM
# they write their results to ($1800-$1FFF) as the tests' expected bytes:
#   tools/mame/cpu_expected.sh BUILD_DIR [NAME...]
# writes tests/data/cpu/NAME.ram for each (default: the four that end with $AA in $1FFF).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "$1")"; shift
out="$here/../../tests/data/cpu"
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(cpu_documented cpu_undocumented cpu_decimal cpu_stack)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
for name in "${names[@]}"; do
  # The decimal sweeps, the longest, need about 700 frames.
  ZEN_RANGES=1800-1FFF bash "$here/run.sh" "$build/roms/$name.a78" 2400 "$work/$name"
  dd if="$work/$name/ram.bin" of="$out/$name.ram" bs=2048 skip=3 count=1 status=none
  echo "$name: done byte $(od -An -tx1 -j 2047 -N 1 "$out/$name.ram")"
done
