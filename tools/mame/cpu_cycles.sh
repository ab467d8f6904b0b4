#!/usr/bin/env bash
# Times every opcode on the reference emulator: runs tests/roms/cpu_cycles.s
# under MAME's debugger with a trace of the total cycle count before each
# instruction, and writes the cycles of each opcode, with and without a page
# crossing, and of each branch, as the CPU tests' table:
#   tools/mame/cpu_cycles.sh BUILD_DIR
# writes tests/data/cpu/cpu_cycles.inc and cpu_branch_cycles.inc.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "$1")"
out="$here/../../tests/data/cpu"
mame=$(command -v mame || echo /usr/games/mame)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/roms/a7800"
ca65 -o "$work/bios.o" "$here/bios.s"
ld65 -C "$here/bios.cfg" -o "$work/roms/a7800/7800.u7" "$work/bios.o"
cat > "$work/trace.lua" <<'LUA'
local started = false
emu.register_frame_done(function()
    if not started then
        started = true
        manager.machine.debugger:command('trace trace.log,maincpu,noloop,{tracelog "%d ",totalcycles}')
        manager.machine.debugger.execution_state = "run"
    end
    if manager.machine.screens[":screen"]:frame_number() >= 30 then manager.machine:exit() end
end)
LUA
for try in 1 2 3; do
  rm -f "$work/trace.log"
  # MAME tends to crash on its way out once the trace is written.
  (cd "$work" && "$mame" a7800 -rompath roms -cart "$build/roms/cpu_cycles.a78" -video none -sound none \
      -nothrottle -skip_gameinfo -debug -debugger none -autoboot_script trace.lua > log 2>&1) || true
  if grep -q "^[0-9]* A0..: .*" "$work/trace.log" 2>/dev/null; then break; fi
done
python3 - "$work/trace.log" "$build/roms/cpu_cycles.bin" "$out" "$("$mame" -version)" <<'PY'
import re, sys
trace, binary, out, version = sys.argv[1:]
rom = open(binary, "rb").read()
lines = []
for line in open(trace):
    m = re.match(r"(\d+) ([0-9A-F]{4}): (.*)", line.strip())
    if m:
        lines.append((int(m.group(1)), int(m.group(2), 16), m.group(3)))
BRANCHES = {"bpl": 0x10, "bmi": 0x30, "bvc": 0x50, "bvs": 0x70,
            "bcc": 0x90, "bcs": 0xB0, "bne": 0xD0, "beq": 0xF0}
visits, body, branch = {}, {}, {}
for (total, pc, text), (next_total, _, _) in zip(lines, lines[1:]):
    cycles = next_total - total
    if 0x9000 <= pc < 0xA000:
        n = visits.get(pc, 0)
        visits[pc] = n + 1
        body.setdefault(rom[pc - 0x8000], [set(), set(), text])[min(n, 1)].add(cycles)
    elif 0xA000 <= pc < 0xB000 or pc == 0x24FD:
        op = BRANCHES.get(text.split()[0])
        if op is not None:
            branch.setdefault(op, []).append(cycles)
head = "// Written by tools/mame/cpu_cycles.sh from the debugger trace of MAME %s\n" % version
with open(out + "/cpu_cycles.inc", "w") as f:
    f.write(head + "// running tests/roms/cpu_cycles.s: {opcode, cycles, cycles with a page crossing}.\n")
    for op in sorted(body):
        plain, crossed, text = body[op]
        assert len(plain) == 1 and len(crossed) == 1, (hex(op), plain, crossed)
        f.write("{0x%02X, %d, %d},  // %s\n" % (op, plain.pop(), crossed.pop(), text))
with open(out + "/cpu_branch_cycles.inc", "w") as f:
    f.write(head + "// running tests/roms/cpu_cycles.s: {opcode, not taken, taken, taken across a page}.\n")
    for op in sorted(branch):
        f.write("{0x%02X, %d, %d, %d},\n" % ((op,) + tuple(branch[op])))
print(len(body), "opcodes,", len(branch), "branches")
PY
