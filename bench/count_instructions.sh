#!/usr/bin/env bash
# Instructions per emulated frame, frames 101-400: the totals of a 100-frame and a
# 400-frame run differ by 300 frames and nothing else, so loading and start-up cancel
# out. For each cartridge, two figures per machine: the core alone (zenrun) and the
# whole frame as the program's loop runs it (core, audio fill, audio callback,
# presentation; bench/whole_frame.cpp on SDL's dummy drivers).
#   MIPS:   the handheld build under qemu-mipsel, counted by bench/qemu_count.c
#   x86-64: the native build under callgrind
# The CPU-bound program also gets MIPS instructions per 6502 instruction.
# Builds what it runs. Environment (all optional):
#   BUILD_DIR         native build (default: build/)
#   MIPS_BUILD_DIR    handheld build (default: build-mips/, the one scripts/test_mips.sh makes)
#   ZENTHORIX_MIPS_SYSROOT  mipsel sysroot (default: build-mips-sysroot/)
#   COUNT_X86=0       leave out callgrind (the slow half)
#   COUNT_ROMS        the cartridges' names, e.g. "bench_dma default" (default: all five)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$ROOT/$1" ;; esac; }
NATIVE="$(absolute "${BUILD_DIR:-build}")"
MIPS="$(absolute "${MIPS_BUILD_DIR:-build-mips}")"
SYSROOT="$(absolute "${ZENTHORIX_MIPS_SYSROOT:-build-mips-sysroot}")"
COUNT_X86="${COUNT_X86:-1}"
ROMS="${COUNT_ROMS:-bench_dma bench_static bench_rows default bench_cpu}"
JOBS="$(nproc)"
[ "$JOBS" -gt 8 ] && JOBS=8
FIRST=100
LAST=400

bash scripts/setup.sh g++-mipsel-linux-gnu qemu-user valgrind > /dev/null

if [ ! -f "$NATIVE/CMakeCache.txt" ]; then
  cmake -S . -B "$NATIVE" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
cmake --build "$NATIVE" -j "$JOBS" --target mka78 mkassets zenrun bench_whole_frame count_6502 default_cartridge \
  bench_roms > /dev/null

bash scripts/mips_sysroot.sh "$SYSROOT" > /dev/null
# The same configuration as scripts/test_mips.sh, so the two share one tree.
cmake -S . -B "$MIPS" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mipsel.cmake" \
  -DZENTHORIX_MIPS_SYSROOT="$SYSROOT" -DZENTHORIX_HOST_TOOLS="$NATIVE/tools" \
  -DZENTHORIX_JZ4740=ON -DZENTHORIX_TESTS=ON -DZENTHORIX_BENCH=ON > /dev/null
cmake --build "$MIPS" -j "$JOBS" --target zenrun bench_whole_frame bench_roms default_cartridge > /dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/qemu_count.so" bench/qemu_count.c

rom_path() {  # build folder, cartridge name
  if [ "$2" = default ]; then echo "$1/run/default.a78"; else echo "$1/bench_roms/$2.a78"; fi
}

# The total instructions of one run: machine (mips or x86), frames, program, cartridge.
total() {
  local machine="$1" frames="$2" program="$3" rom="$4"
  local args=("$program" "$frames" "$rom")
  case "$program" in */zenrun) args=("$program" --frames "$frames" "$rom") ;; esac
  if [ "$machine" = mips ]; then
    rm -f "$work/count"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy qemu-mipsel -L "$SYSROOT" \
      -plugin "$work/qemu_count.so,out=$work/count" "${args[@]}" > "$work/stdout"
    cat "$work/count"
  else
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy valgrind --tool=callgrind \
      --callgrind-out-file="$work/callgrind.%p" "${args[@]}" 2>&1 > /dev/null |
      sed -n 's/.*Collected : \([0-9][0-9]*\).*/\1/p'
  fi
}

per_frame() {  # machine, program, cartridge
  local short long
  short="$(total "$1" "$FIRST" "$2" "$3")"
  long="$(total "$1" "$LAST" "$2" "$3")"
  if [ -z "$short" ] || [ -z "$long" ]; then
    echo "count_instructions: no total for $1 $2 $3" >&2
    exit 1
  fi
  echo $(( (long - short) / (LAST - FIRST) ))
}

# 6502 instructions per frame of the CPU-bound program, checked against zenrun: both
# must end frame LAST in the same registers.
cpu_instructions() {  # cartridge
  local counted expected
  counted="$("$NATIVE/bench/count_6502" "$FIRST" "$LAST" "$1")"
  expected="$("$NATIVE/tools/zenrun" --frames "$LAST" "$1" | grep -E '^(a|x|y|p|s|pc): ')"
  if [ "$(echo "$counted" | grep -v '^instructions:')" != "$expected" ]; then
    echo "count_6502 and zenrun end in different states on $1" >&2
    exit 1
  fi
  echo $(( $(echo "$counted" | sed -n 's/^instructions: //p') / (LAST - FIRST) ))
}

# The allocations are those of the whole frame's 400 frames on MIPS; the private
# memory is the native whole-frame program's at its end.
row() { printf '%-13s %10s %10s %10s %10s %7s %10s\n' "$@"; }
row "per frame" "MIPS core" "MIPS whole" "x86 core" "x86 whole" "allocs" "private KB"
for name in $ROMS; do
  mips_rom="$(rom_path "$MIPS" "$name")"
  native_rom="$(rom_path "$NATIVE" "$name")"
  mips_core="$(per_frame mips "$MIPS/tools/zenrun" "$mips_rom")"
  mips_whole="$(per_frame mips "$MIPS/bench/bench_whole_frame" "$mips_rom")"
  allocations="$(sed -n 's/^allocations: //p' "$work/stdout")"
  private="$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$NATIVE/bench/bench_whole_frame" "$LAST" "$native_rom" |
    sed -n 's/^private_kb: //p')"
  x86_core=- x86_whole=-
  if [ "$COUNT_X86" = 1 ]; then
    x86_core="$(per_frame x86 "$NATIVE/tools/zenrun" "$native_rom")"
    x86_whole="$(per_frame x86 "$NATIVE/bench/bench_whole_frame" "$native_rom")"
  fi
  row "$name" "$mips_core" "$mips_whole" "$x86_core" "$x86_whole" "${allocations:-?}" "${private:-?}"
  if [ "$name" = bench_cpu ]; then cpu_core="$mips_core"; fi
done
if [ -n "${cpu_core:-}" ]; then
  instructions="$(cpu_instructions "$(rom_path "$NATIVE" bench_cpu)")"
  echo "bench_cpu: $instructions 6502 instructions per frame," \
    "$(awk -v m="$cpu_core" -v i="$instructions" 'BEGIN { printf "%.1f", m / i }') MIPS instructions each (core)"
fi
