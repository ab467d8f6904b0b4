#pragma once
// The console's NMOS 6502, one whole instruction at a time.
#include <cstdint>

#include "core/Memory.h"

namespace Cpu6502 {

// Registers; zero at program start. From reset on, P holds bit 5 set and B
// clear: those two exist only in the copies pushed on the stack. With the
// working values of the instruction in progress, they are kept together, so
// that code saving and loading them all addresses them from one base.
struct Registers {
    uint8_t a, x, y, p, s;
    uint8_t opcode;
    uint16_t pc;
    uint32_t cycles;
    uint16_t address;
};
extern Registers registers;
inline constexpr uint8_t &a = registers.a, &x = registers.x, &y = registers.y, &p = registers.p, &s = registers.s;
inline constexpr uint16_t& pc = registers.pc;
inline constexpr uint8_t& opcode = registers.opcode;
inline constexpr uint32_t& cycles = registers.cycles;
inline constexpr uint16_t& address = registers.address;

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
// A run whose limit is hook_clock (0: none) calls line_hook after the instruction
// that reaches it (the DMA's start, the line's end); the hook answers the limit to
// go on to with the registers in place, or 0 to end the run as usual. A hook that
// answers a limit sets hook_shift with it: the clocks the run's clock loses (the
// line's length where it takes the run on into the next line, else 0). A write
// that stops the run clears hook_clock.
struct LineHook {
    uint32_t clock;
    uint32_t shift;
    uint32_t (*call)();
};
extern LineHook line_hook_state;  // the three together, reached from one base
inline constexpr uint32_t& hook_clock = line_hook_state.clock;
inline constexpr uint32_t& hook_shift = line_hook_state.shift;
inline constexpr uint32_t (*&line_hook)() = line_hook_state.call;
// The opcodes a polling loop can be on between runs: BIT and LDA, zero page and
// absolute, then BPL or BMI.
constexpr bool may_wait_on(uint8_t op) {
    return op == 0x24 || op == 0xA5 || op == 0x2C || op == 0xAD || op == 0x10 || op == 0x30;
}
constexpr bool is_poll_load(uint8_t op) { return op == 0x24 || op == 0xA5 || op == 0x2C || op == 0xAD; }

// A polling loop: a load of MSTAT, or of TIMINT while its flag is clear,
// followed by a branch back to it while the bit is unchanged. The last one found
// is kept with the code bytes it was decoded from, so that a wait on it again
// only compares them.
struct PollLoop {
    uint32_t start = 0x10000, branch = 0x10000;  // none yet
    uint32_t code;     // the bytes at start .. start + 3
    uint32_t last;     // the loop's last byte (start + 4 for an absolute load) and its value
    uint8_t last_byte;
    uint16_t source;   // where the polled bit is read: MSTAT or TIMINT
    uint16_t reg;      // the load's operand
    uint8_t load, condition;
    uint8_t load_cycles, branch_cycles;
    uint8_t pass;      // the clocks of one pass, load and branch
    bool on_set;       // BMI: the loop goes on while the bit is set
    bool bit;          // BIT rather than LDA
};
extern PollLoop poll_loop;
// Decodes the code at PC into poll_loop; false when it is no polling loop there.
bool find_poll_loop();

// With PC on a polling loop (its load, or its branch back) that goes on to the
// limit, runs it there and returns the clock; otherwise changes nothing.
// Neither bit changes before the limit: MSTAT only at a line's start, the flag
// only at the timer's next event, where a run ends. So every pass to the limit
// reads the same value, and the passes are counted instead of run; the last one
// is cut where the limit falls, as instruction by instruction.
uint32_t wait(uint32_t clock, uint32_t limit);
// The same when PC is known to be on poll_loop, its code unchanged since it was
// last waited on, and clock is below limit.
uint32_t wait_on_kept_loop(uint32_t clock, uint32_t limit);

uint32_t nmi();                  // returns 7
uint32_t irq();                  // returns 7

}  // namespace Cpu6502
