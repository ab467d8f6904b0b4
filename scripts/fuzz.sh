#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) into build-fuzz/, writes their
# seeds from our own test files and runs each target in turn for a number of inputs or a
# time, reporting per target how many inputs ran and whether it stayed clean.
#
#   scripts/fuzz.sh [--runs N | --time SECONDS] [--jobs N] [--no-build] [TARGET...]
#
# TARGET is a name without the fuzz_ prefix (cartridge_buffer, state, png, ...); all by
# default. --runs (default 1000000) counts inputs over all of a target's jobs; --time is
# seconds per target. --jobs is how many processes fuzz one target (default: the cores).
# --no-build reuses the targets and seeds of an earlier run (for a second run beside it).
# New inputs the fuzzer keeps go to build-fuzz/fuzz/corpus/TARGET and are reused next time;
# crashes, leaks, timeouts and out-of-memory inputs go to build-fuzz/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=1000000
TIME=""
JOBS="$(nproc)"
TARGETS=()
BUILD=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS="$2"; shift 2 ;;
    --time) TIME="$2"; shift 2 ;;
    --jobs) JOBS="$2"; shift 2 ;;
    --no-build) BUILD=0; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) TARGETS+=("$1"); shift ;;
  esac
done

BUILD_DIR="$(realpath -m "${FUZZ_BUILD_DIR:-build-fuzz}")"
FUZZ_DIR="$BUILD_DIR/fuzz"
SEED_DIR="$FUZZ_DIR/seeds"

if [ "$BUILD" -eq 1 ]; then
  # clang brings libFuzzer and the sanitizer runtimes with libclang-rt-14-dev.
  bash scripts/setup.sh clang libclang-rt-14-dev

  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g" \
    -DZENTHORIX_FUZZ=ON -DZENTHORIX_TESTS=OFF -DZENTHORIX_BENCH=OFF > /dev/null
  cmake --build "$BUILD_DIR" --target fuzz_targets -j "$(nproc)"

  rm -rf "$SEED_DIR"
  mkdir -p "$FUZZ_DIR"
  "$BUILD_DIR/tests/fuzz/make_seeds" "$SEED_DIR" "$BUILD_DIR/roms" "$PWD" "$BUILD_DIR/run"
elif [ ! -d "$SEED_DIR" ]; then
  echo "fuzz.sh: --no-build needs an earlier run's seeds in $SEED_DIR" >&2
  exit 2
fi
mkdir -p "$FUZZ_DIR/corpus" "$FUZZ_DIR/artifacts" "$FUZZ_DIR/logs"

if [ ${#TARGETS[@]} -eq 0 ]; then
  for bin in "$BUILD_DIR"/tests/fuzz/fuzz_*; do TARGETS+=("$(basename "$bin" | sed 's/^fuzz_//')"); done
fi

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Per-target limits. An input that takes longer than the timeout counts against the
# target. The frames target runs 30 whole frames of whatever the input holds, so it gets
# longer. The cartridge loader takes
# a zip entry's claimed size at its word and allocates it before reading (up to 4 GB, which
# the allocator may refuse: the load then fails cleanly), so its zip targets get room for that.
options_for() {
  case "$1" in
    cartridge_frames) echo "-timeout=120" ;;
    cartridge_zip|cartridge_file) echo "-timeout=30 -malloc_limit_mb=4200" ;;
    *) echo "-timeout=30" ;;
  esac
}

failed=0
summary=()
for target in "${TARGETS[@]}"; do
  bin="$BUILD_DIR/tests/fuzz/fuzz_$target"
  if [ ! -x "$bin" ]; then
    echo "fuzz.sh: no target $target" >&2
    exit 2
  fi
  corpus="$FUZZ_DIR/corpus/$target"
  mkdir -p "$corpus"
  limit="-runs=$RUNS"
  if [ -n "$TIME" ]; then limit="-max_total_time=$TIME"; fi
  log="$FUZZ_DIR/logs/$target.log"
  echo "== $target ($limit, $JOBS jobs)"
  # Fork mode: the jobs share the corpus, and the counts below cover all of them. Timeouts
  # and out-of-memory inputs are kept and counted without stopping the run; a crash stops it.
  status=0
  # shellcheck disable=SC2046
  (cd "$FUZZ_DIR" && "$bin" -fork="$JOBS" -ignore_timeouts=1 -ignore_ooms=1 $limit $(options_for "$target") \
     -rss_limit_mb=2048 -artifact_prefix="$FUZZ_DIR/artifacts/$target-" "$corpus" "$SEED_DIR/$target") \
     > "$log" 2>&1 || status=$?
  last=$(grep -aE '^#[0-9]+: ' "$log" | tail -1 || true)
  runs=$(echo "$last" | sed -n 's/^#\([0-9]*\):.*/\1/p')
  counts=$(echo "$last" | sed -n 's|.*oom/timeout/crash: \([0-9]*/[0-9]*/[0-9]*\).*|\1|p')
  counts="${counts:-0/0/0}"
  verdict="clean"
  if [ "$status" -ne 0 ] || [ "$counts" != "0/0/0" ] || grep -aqE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    verdict="FOUND (exit $status, oom/timeout/crash $counts; see $log and $FUZZ_DIR/artifacts/)"
    failed=1
  fi
  line="$(printf '%-18s %10s inputs  %s' "$target" "${runs:-0}" "$verdict")"
  echo "$line"
  summary+=("$line")
done

echo
echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
