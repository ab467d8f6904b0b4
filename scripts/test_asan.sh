#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs the unit tests under them; the first report stops its test program and fails the run.
# The end-to-end tests (tests/e2e) are left to the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="$(realpath -m "${ASAN_BUILD_DIR:-build-asan}")"
JOBS="$(nproc)"

# -O1 keeps the instrumented frame loop quick enough for the emulation tests.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DZENTHORIX_SANITIZE=ON -DZENTHORIX_BENCH=OFF > /dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# SDL's dummy drivers, as the normal test run uses them.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# Each test program runs whole (one process per program, not per test), every program but
# the end-to-end one, two at a time per core; a failing program's output is kept in full.
LOG_DIR="$BUILD_DIR/asan-logs"
rm -rf "$LOG_DIR"
mkdir -p "$LOG_DIR"
mapfile -t programs < <(find "$BUILD_DIR/tests" -maxdepth 1 -type f -name 'test_*' -perm -u+x \
  ! -name 'test_e2e' | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "asan: no test programs in $BUILD_DIR/tests" >&2
  exit 1
fi

run_one() {
  local program="$1" log_dir="$2" build_dir="$3"
  local name
  name="$(basename "$program")"
  if (cd "$build_dir" && "$program" --gtest_brief=1) > "$log_dir/$name.log" 2>&1; then
    echo "ok   $name"
  else
    echo "FAIL $name"
  fi
}
export -f run_one
printf '%s\n' "${programs[@]}" |
  xargs -P "$((JOBS * 2))" -I{} bash -c 'run_one "$@"' _ {} "$LOG_DIR" "$BUILD_DIR" | tee "$LOG_DIR/summary"

passed=0 failed=0
for program in "${programs[@]}"; do
  log="$LOG_DIR/$(basename "$program").log"
  # gtest's own count of the tests that passed and failed in this program.
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | tail -1)
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below.*/\1/p' "$log" | tail -1)
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
  if grep -q '^FAIL' <(grep " $(basename "$program")\$" "$LOG_DIR/summary"); then
    # A sanitizer report ends the program before gtest counts it.
    [ -z "$f" ] && failed=$((failed + 1))
    echo "----- $(basename "$program") -----"
    grep -E -A40 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|\[  FAILED  \]' "$log" | head -120 || tail -60 "$log"
  fi
done
echo "asan: ${passed} passed, ${failed} failed"
[ "$failed" -eq 0 ] && ! grep -q '^FAIL' "$LOG_DIR/summary"
