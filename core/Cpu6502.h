#pragma once
// The console's NMOS 6502, one whole instruction at a time.
#include <cstdint>

#include "core/Memory.h"

namespace Cpu6502 {

// Registers; zero at program start. From reset on, P holds bit 5 set and B
// clear: those two exist only in the copies pushed on the stack.
extern uint8_t a, x, y, p, s;
extern uint16_t pc;

// Working values of the instruction in progress.
extern uint8_t opcode;
extern uint32_t cycles;
extern uint16_t address;

constexpr uint8_t FLAG_N = 0x80, FLAG_V = 0x40, FLAG_U = 0x20, FLAG_B = 0x10,
                  FLAG_D = 0x08, FLAG_I = 0x04, FLAG_Z = 0x02, FLAG_C = 0x01;

// Base cycles of every opcode, the undocumented ones and the jams included.
inline constexpr uint8_t CYCLE_TABLE[256] = {
    //  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6,  // 0
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 1
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,  // 2
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 3
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 4
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 5
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,  // 6
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // 7
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // 8
    2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // 9
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // A
    2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4,  // B
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // C
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // D
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // E
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,  // F
};

// The line clock (4 per cycle) at which the instruction in progress began, for
// the chips that keep time with the CPU.
extern uint32_t instruction_clock;

// Set by a JAM opcode: the chip stays on it, taking no interrupt, until reset.
extern bool jammed;

// The twelve JAM opcodes: x2 in the odd rows, 02 22 42 62 in the even ones.
constexpr bool is_jam(uint8_t op) { return (op & 0x0F) == 0x02 && ((op & 0x10) || op < 0x80); }

uint32_t reset();                // P = 0x26, PC from the reset vector, not jammed; returns 6
// One instruction from instruction_clock; returns its cycles, penalties included.
uint32_t execute_instruction();
// Instructions from line clock `clock` while it is below `limit`; returns the clock
// after the last. A run also ends after an instruction whose write asks the frame
// driver to look (a WSYNC that halts, a timer started) and after an instruction
// fetched among the timer registers. With `waits`, a loop that only polls MSTAT,
// or TIMINT's flag, and a jammed CPU are run to the limit at once, ending as they
// would instruction by instruction.
uint32_t run(uint32_t clock, uint32_t limit, bool waits);
// The opcodes a polling loop can be on between runs: BIT and LDA, zero page and
// absolute, then BPL or BMI.
constexpr bool may_wait_on(uint8_t op) {
    return op == 0x24 || op == 0xA5 || op == 0x2C || op == 0xAD || op == 0x10 || op == 0x30;
}
constexpr bool is_poll_load(uint8_t op) { return op == 0x24 || op == 0xA5 || op == 0x2C || op == 0xAD; }

// With PC on a polling loop (its load, or its branch back) that goes on to the
// limit, runs it there and returns the clock; otherwise changes nothing.
// A load of MSTAT, or of TIMINT while its flag is clear, followed by a branch
// back to it while the bit is unchanged. Neither changes before the limit: MSTAT
// only at a line's start, the flag only at the timer's next event, where a run
// ends. So every pass to the limit reads the same value, and the passes are
// counted instead of run; the last one is cut where the limit falls, as
// instruction by instruction.
inline uint32_t wait(uint32_t clock, uint32_t limit) {
    if (clock >= limit) return clock;
    const uint8_t* ram = Memory::ram_array;
    uint16_t start = pc;
    bool at_branch = false;
    if (!is_poll_load(ram[start])) {
        // On the branch, after a load: the loop's start is where it goes.
        if (ram[pc] != 0x10 && ram[pc] != 0x30) return clock;
        start = uint16_t(pc + 2 + int8_t(ram[uint16_t(pc + 1)]));
        if (!is_poll_load(ram[start])) return clock;
        at_branch = true;
    }
    const uint8_t load = ram[start];
    const bool absolute = load & 0x08;  // 0x2C and 0xAD; 0x24 and 0xA5 are zero page
    const uint32_t reg = absolute ? uint32_t(ram[uint16_t(start + 1)] | ram[uint16_t(start + 2)] << 8)
                                  : ram[uint16_t(start + 1)];
    const uint16_t branch = uint16_t(start + (absolute ? 3 : 2));
    const uint8_t condition = ram[branch];
    const uint16_t after = uint16_t(branch + 2);
    // Code among the timer registers reads differently.
    if ((start & 0xFF00) == 0x0200 || (condition != 0x10 && condition != 0x30) ||
        uint16_t(after + int8_t(ram[uint16_t(branch + 1)])) != start || (at_branch && pc != branch))
        return clock;
    uint8_t m;
    if (reg == 0x0028) m = ram[0x0028];
    else if (condition == 0x10 && (reg == 0x0285 || reg == 0x0287)) m = ram[0x0285];
    else return clock;
    const bool stays = bool(m & FLAG_N) == (condition == 0x30);
    if (!stays) return clock;  // it falls through at once
    const uint32_t load_cycles = absolute ? 4 : 3;
    const uint32_t branch_cycles = ((start ^ after) & 0xFF00) ? 4 : 3;
    if (at_branch) {
        // The branch goes back only if the flags from before say so.
        if (bool(p & FLAG_N) != (condition == 0x30)) return clock;
        clock += 4 * branch_cycles;
        pc = start;
        if (clock >= limit) {
            opcode = condition;
            cycles = branch_cycles;
            return clock;
        }
    }
    if (!(load & 0x80)) {  // BIT
        p = uint8_t((p & ~(FLAG_N | FLAG_V | FLAG_Z)) | (m & (FLAG_N | FLAG_V)) | ((a & m) ? 0 : FLAG_Z));
    } else {
        a = m;
        p = uint8_t((p & ~(FLAG_N | FLAG_Z)) | (m & FLAG_N) | (m ? 0 : FLAG_Z));
    }
    address = uint16_t(reg);
    const uint32_t pass = 4 * (load_cycles + branch_cycles);
    clock += (limit - clock - 1) / pass * pass;
    clock += 4 * load_cycles;
    if (clock >= limit) {
        pc = branch;
        opcode = load;
        cycles = load_cycles;
        return clock;
    }
    clock += 4 * branch_cycles;
    pc = start;
    opcode = condition;
    cycles = branch_cycles;
    return clock;
}

uint32_t nmi();                  // returns 7
uint32_t irq();                  // returns 7

}  // namespace Cpu6502
