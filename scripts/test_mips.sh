#!/usr/bin/env bash
# The handheld build: cross-builds the whole tree for 32-bit little-endian MIPS into
# build-mips/, runs the core tests under qemu-mipsel and checks that zenrun ends every
# cartridge in the same state on MIPS as natively (picture, CPU, sound, RAM, save states).
# Installs what is missing. Environment (all optional):
#   NATIVE_BUILD_DIR  native build supplying the host tools and the reference zenrun
#                     (default: $BUILD_DIR or build/, the one scripts/build.sh makes)
#   MIPS_BUILD_DIR    cross build (default: build-mips/)
#   ZENTHORIX_MIPS_SYSROOT  mipsel sysroot (default: build-mips-sysroot/)
#   MIPS_FRAMES       frames per zenrun comparison (default: 300)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$ROOT/$1" ;; esac; }
NATIVE="$(absolute "${NATIVE_BUILD_DIR:-${BUILD_DIR:-build}}")"
MIPS="$(absolute "${MIPS_BUILD_DIR:-build-mips}")"
SYSROOT="$(absolute "${ZENTHORIX_MIPS_SYSROOT:-build-mips-sysroot}")"
FRAMES="${MIPS_FRAMES:-300}"
JOBS="$(nproc)"

bash scripts/setup.sh g++-mipsel-linux-gnu qemu-user unzip

# The native side: the build machine's mka78 and mkassets, and the reference runner.
if [ ! -f "$NATIVE/CMakeCache.txt" ]; then
  cmake -S . -B "$NATIVE" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$NATIVE" -j "$JOBS" --target mka78 mkassets zenrun

bash scripts/mips_sysroot.sh "$SYSROOT"

BENCH=OFF
if [ -f "$SYSROOT/usr/lib/mipsel-linux-gnu/cmake/benchmark/benchmarkConfig.cmake" ]; then BENCH=ON; fi
cmake -S . -B "$MIPS" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mipsel.cmake" \
  -DZENTHORIX_MIPS_SYSROOT="$SYSROOT" -DZENTHORIX_HOST_TOOLS="$NATIVE/tools" \
  -DZENTHORIX_JZ4740=ON -DZENTHORIX_TESTS=ON -DZENTHORIX_BENCH="$BENCH" > /dev/null
BUILD_LOG="$MIPS/build.log"
if ! cmake --build "$MIPS" -j "$JOBS" > "$BUILD_LOG" 2>&1; then
  cat "$BUILD_LOG"
  echo "test_mips: the MIPS build failed" >&2
  exit 1
fi
# Warnings that only the 32-bit build shows (format widths, narrowing) are portability faults.
if grep -q "warning:" "$BUILD_LOG"; then
  grep -A3 "warning:" "$BUILD_LOG"
  echo "test_mips: the MIPS build has warnings" >&2
  exit 1
fi

ctest --test-dir "$MIPS" --output-on-failure -j "$JOBS"

# zenrun, natively and under qemu, on the same cartridges with the same controls. Every
# printed line but the speed, the exit status, the messages and the files written must match.
WORK="$MIPS/zenrun-compare"
QEMU=(qemu-mipsel -L "$SYSROOT")
passed=0
failed=0

run_side() {  # side, zenrun arguments with @OUT@ standing for the side's folder
  local side="$1"; shift
  local out="$WORK/$side"
  local args=("${@//@OUT@/$out}")
  local cmd=("$NATIVE/tools/zenrun")
  if [ "$side" = mips ]; then cmd=("${QEMU[@]}" "$MIPS/tools/zenrun"); fi
  local status=0
  "${cmd[@]}" "${args[@]}" > "$out/stdout" 2> "$out/stderr" || status=$?
  echo "$status" > "$out/status"
  grep -v '^fps:' "$out/stdout" > "$out/result" || true
}

compare() {  # name, zenrun arguments
  local name="$1"; shift
  rm -rf "$WORK/native" "$WORK/mips"
  mkdir -p "$WORK/native" "$WORK/mips"
  run_side native "$@"
  run_side mips "$@"
  local problems=()
  if [ "$(cat "$WORK/native/status")" != 0 ] || ! grep -q '^frame_md5: ' "$WORK/native/result"; then
    problems+=("the native run failed: $(cat "$WORK/native/stderr")")
  fi
  local file
  for file in "$WORK/native"/*; do
    file="$(basename "$file")"
    [ "$file" = stdout ] && continue
    if ! cmp -s "$WORK/native/$file" "$WORK/mips/$file"; then problems+=("$file differs"); fi
  done
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "same on MIPS: $name ($(grep '^frame_md5' "$WORK/native/result"))"
  else
    failed=$((failed + 1))
    echo "DIFFERENT on MIPS: $name: ${problems[*]}"
    diff "$WORK/native/result" "$WORK/mips/result" || true
    cat "$WORK/mips/stderr"
  fi
}

rm -rf "$WORK"
mkdir -p "$WORK"
DEFAULT="$MIPS/run/default.a78"
compare "default.a78" --frames "$FRAMES" --png @OUT@/frame.png --wav @OUT@/sound.wav \
  --ram @OUT@/ram.bin "$DEFAULT"
compare "default.a78 with controls" --frames "$FRAMES" --press J1_FIRE1@20-60 \
  --press J1_RIGHT@40-120 --press J1_UP@100-140 --press J2_LEFT@10-30 --press PAUSE@150-151 \
  --press SELECT@200-205 --press RESET@250-251 --ram @OUT@/ram.bin "$DEFAULT"
for cart in "$MIPS"/roms/*.a78 "$MIPS"/roms/*.bin "$MIPS"/bench_roms/*.a78; do
  [ -e "$cart" ] || continue
  compare "$(basename "$(dirname "$cart")")/$(basename "$cart")" --frames "$FRAMES" \
    --wav @OUT@/sound.wav --ram @OUT@/ram.bin "$cart"
done

# Save states cross between the machines: each side loads the state the other one wrote.
mkdir -p "$WORK/states"
"$NATIVE/tools/zenrun" --frames 150 --save-state "$WORK/states/native.sta@150" "$DEFAULT" > /dev/null
"${QEMU[@]}" "$MIPS/tools/zenrun" --frames 150 --save-state "$WORK/states/mips.sta@150" "$DEFAULT" > /dev/null
for state in native mips; do
  compare "default.a78 from the $state state" --frames 150 --load-state "$WORK/states/$state.sta" \
    --ram @OUT@/ram.bin "$DEFAULT"
done

echo "zenrun on MIPS against native: $passed passed, $failed failed"

# The package for the card: exactly the folder the program needs, stripped programs,
# and its zenrun runs the default cartridge as the native build does.
cmake --build "$MIPS" --target card > /dev/null
CARD="$(ls "$MIPS"/zenthorix-*-mipsel.zip)"
card_problems=()
expected_entries="$(cd "$MIPS/run" && {
  printf 'zenthorix/\n'
  for f in zenthorix default.a78 help.txt menu.png thumb.png help.png splash.png; do
    printf 'zenthorix/%s\n' "$f"
  done
  if [ -e zenthorix.dat ]; then printf 'zenthorix/zenthorix.dat\n'; fi
  printf 'zenthorix/zenrun\nzenthorix/README.txt\n'
  for d in save set kbd joy cht txt scr roms hsc; do printf 'zenthorix/%s/\n' "$d"; done
  find graphics -type d -printf 'zenthorix/%p/\n'
  find graphics -type f -printf 'zenthorix/%p\n'
} | sort)"
if [ "$(unzip -Z1 "$CARD" | sort)" != "$expected_entries" ]; then
  card_problems+=("its entries differ from the ready-to-run folder's")
  diff <(echo "$expected_entries") <(unzip -Z1 "$CARD" | sort) || true
fi
rm -rf "$WORK/card"
mkdir -p "$WORK/card"
unzip -q "$CARD" -d "$WORK/card"
for program in zenthorix zenrun; do
  if [ ! -x "$WORK/card/zenthorix/$program" ]; then card_problems+=("$program is not executable"); fi
  if mipsel-linux-gnu-readelf -S "$WORK/card/zenthorix/$program" | grep -qE ' \.(symtab|debug_info) '; then
    card_problems+=("$program is not stripped")
  fi
done
card_result="$(cd "$WORK/card/zenthorix" && "${QEMU[@]}" ./zenrun --frames "$FRAMES" default.a78 | grep -v '^fps:')" ||
  card_problems+=("its zenrun failed")
native_result="$("$NATIVE/tools/zenrun" --frames "$FRAMES" "$DEFAULT" | grep -v '^fps:')"
if [ "$card_result" != "$native_result" ]; then card_problems+=("its zenrun ends default.a78 differently"); fi
if [ ${#card_problems[@]} -eq 0 ]; then
  echo "card package $(basename "$CARD"): complete, and its zenrun matches native"
else
  echo "card package $(basename "$CARD"): ${card_problems[*]}"
  failed=$((failed + 1))
fi
[ "$failed" -eq 0 ]
