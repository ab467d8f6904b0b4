#!/usr/bin/env bash
# Plays the real program like a careless player for a while: random presses, holds and
# trigger combinations on the twelve buttons, under a virtual X display, in the
# AddressSanitizer + UndefinedBehaviorSanitizer build. Every menu, the file manager, the
# slots, the cheat menu and the editors get reached this way. The program is started
# again whenever it leaves on its own (its Exit entry); a crash, a sanitizer report or a
# start-up failure ends the run with the keys pressed so far in the log.
#
#   scripts/monkey.sh [--time SECONDS] [--seed N] [--no-build]
#
# Works in build-monkey/: the program's folder is copied to build-monkey/play-SEED/ (with
# our test cartridges in its roms/), the keys go to build-monkey/keys-SEED.log, reports to
# build-monkey/reports-SEED/; runs with other seeds can go on beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

TIME=600
SEED="$(date +%s)"
BUILD=1
while [ $# -gt 0 ]; do
  case "$1" in
    --time) TIME="$2"; shift 2 ;;
    --seed) SEED="$2"; shift 2 ;;
    --no-build) BUILD=0; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "monkey.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

BUILD_DIR="$(realpath -m "${MONKEY_BUILD_DIR:-build-monkey}")"
if [ "$BUILD" -eq 1 ]; then
  bash scripts/setup.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DZENTHORIX_SANITIZE=ON -DZENTHORIX_BENCH=OFF > /dev/null
  cmake --build "$BUILD_DIR" --target zenthorix test_roms default_cartridge run_assets -j "$(nproc)"
fi

PLAY="$BUILD_DIR/play-$SEED"
REPORTS="$BUILD_DIR/reports-$SEED"
KEYS_LOG="$BUILD_DIR/keys-$SEED.log"
rm -rf "$PLAY" "$REPORTS"
mkdir -p "$REPORTS"
cp -r "$BUILD_DIR/run" "$PLAY"
mkdir -p "$PLAY/roms"
cp "$BUILD_DIR"/roms/*.a78 "$PLAY/roms/"
cp "$PLAY/default.a78" "$PLAY/roms/"
: > "$KEYS_LOG"

RANDOM="$SEED"
echo "monkey: seed $SEED, $TIME s, reports in $REPORTS"

# A display of our own; Xvfb names a free one through the pipe.
exec 3< <(Xvfb -displayfd 1 -screen 0 640x480x16 -nolisten tcp 2>/dev/null)
XVFB_PID=$!
read -r -t 10 DISPLAY_NUMBER <&3 || { echo "monkey: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$DISPLAY_NUMBER"
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="log_path=$REPORTS/asan:detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="log_path=$REPORTS/ubsan:print_stacktrace=1:halt_on_error=1"

PROGRAM_PID=""
# Asked to end, the program leaves in about a second; one that does not is killed.
stop_program() {
  [ -n "$PROGRAM_PID" ] || return 0
  kill "$PROGRAM_PID" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$PROGRAM_PID" 2>/dev/null || true
  wait "$PROGRAM_PID" 2>/dev/null || true
  PROGRAM_PID=""
}
cleanup() {
  stop_program
  kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

WINDOW=""
start_program() {
  (cd "$PLAY" && exec ./zenthorix > "$REPORTS/stdout.log" 2>&1) &
  PROGRAM_PID=$!
  WINDOW=""
  for _ in $(seq 100); do
    WINDOW="$(xdotool search --name '^Zenthorix$' 2>/dev/null | head -1 || true)"
    [ -n "$WINDOW" ] && break
    kill -0 "$PROGRAM_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$WINDOW" ] && xdotool windowfocus "$WINDOW" > /dev/null 2>&1 || true
  echo "start" >> "$KEYS_LOG"
}

# The desktop keys that stand for the buttons: the d-pad, A B X Y, SELECT, START, the triggers.
KEYS=(Up Down Left Right Control_L Alt_L space Shift_L Escape Return Tab BackSpace)
# Face buttons and the d-pad come up most, as in play; START+both triggers (quit at once) never.
seconds() { awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }'; }
pick_key() { echo "${KEYS[$((RANDOM % ${#KEYS[@]}))]}"; }

failure=""
starts=0
end=$((SECONDS + TIME))
presses=0
while [ $SECONDS -lt $end ]; do
  if [ -z "$PROGRAM_PID" ] || ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
    if [ -n "$PROGRAM_PID" ]; then
      status=0
      wait "$PROGRAM_PID" || status=$?
      if [ "$status" -ne 0 ]; then failure="the program ended with status $status"; break; fi
    fi
    start_program
    starts=$((starts + 1))
    if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
      status=0
      wait "$PROGRAM_PID" || status=$?
      failure="the program did not start (status $status)"
      break
    fi
  fi
  if compgen -G "$REPORTS/asan.*" > /dev/null || compgen -G "$REPORTS/ubsan.*" > /dev/null; then
    failure="a sanitizer report"
    break
  fi
  first="$(pick_key)"
  second=""
  # One press in four comes with a trigger held, as the editor and menus use them.
  if [ $((RANDOM % 4)) -eq 0 ]; then
    second=$([ $((RANDOM % 2)) -eq 0 ] && echo Tab || echo BackSpace)
    if [ "$first" = Return ] || [ "$first" = "$second" ]; then second=""; fi
  fi
  hold=$((20 + RANDOM % 300))
  [ $((RANDOM % 20)) -eq 0 ] && hold=$((1000 + RANDOM % 1500))  # a long hold: repeats, hot-keys
  gap=$((20 + RANDOM % 200))
  echo "$first${second:++$second} $hold $gap" >> "$KEYS_LOG"
  [ -n "$second" ] && xdotool keydown "$second" > /dev/null 2>&1 || true
  xdotool keydown "$first" > /dev/null 2>&1 || true
  sleep "$(seconds "$hold")"
  xdotool keyup "$first" > /dev/null 2>&1 || true
  [ -n "$second" ] && xdotool keyup "$second" > /dev/null 2>&1 || true
  sleep "$(seconds "$gap")"
  presses=$((presses + 1))
done

[ -z "$failure" ] && stop_program
if compgen -G "$REPORTS/asan.*" > /dev/null || compgen -G "$REPORTS/ubsan.*" > /dev/null; then
  failure="${failure:-a sanitizer report}"
fi
if [ -n "$failure" ]; then
  echo "monkey: $failure after $presses presses and $starts starts (seed $SEED); keys in $KEYS_LOG"
  ls "$REPORTS"
  exit 1
fi
echo "monkey: $presses presses, $starts starts, no crash and no sanitizer report (seed $SEED)"
