// 6502 instructions of a program that keeps MARIA off and never waits or takes an
// interrupt (the CPU-bound benchmark): run back to back, instruction after
// instruction, with the frame's clocks as the only limit, they are the same
// instructions execute_frame runs. Prints how many start in frames FIRST+1 to
// LAST, then the registers after frame LAST in zenrun's format, so the caller can
// check them against zenrun's run of LAST frames.
//   count_6502 FIRST LAST CARTRIDGE
#include <cstdio>
#include <cstdlib>

#include "core/Bios.h"
#include "core/Bridge.h"
#include "core/Cpu6502.h"
#include "core/Region.h"
#include "core/Zenthorix.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: count_6502 FIRST LAST CARTRIDGE\n");
        return 1;
    }
    const uint64_t first = std::strtoull(argv[1], nullptr, 10);
    const uint64_t last = std::strtoull(argv[2], nullptr, 10);
    Bios::enabled = false;
    if (bridge_load_cartridge(argv[3]) != 0) {
        std::fprintf(stderr, "count_6502: cannot load %s\n", argv[3]);
        return 1;
    }
    const uint64_t frame = uint64_t(Region::scanlines) * Zenthorix::CYCLES_PER_LINE;
    uint64_t clock = Zenthorix::line_cycles;
    uint64_t counted = 0;
    while (clock < last * frame) {
        if (clock >= first * frame) ++counted;
        const uint32_t c = Cpu6502::execute_instruction();
        if (c == 0) {
            std::fprintf(stderr, "count_6502: an undefined opcode at %04x\n", Cpu6502::pc);
            return 1;
        }
        clock += Zenthorix::CLOCKS_PER_CPU_CYCLE * c;
    }
    std::printf("instructions: %llu\n", static_cast<unsigned long long>(counted));
    std::printf("a: %02x\nx: %02x\ny: %02x\np: %02x\ns: %02x\npc: %04x\n", Cpu6502::a, Cpu6502::x,
                Cpu6502::y, Cpu6502::p, Cpu6502::s, Cpu6502::pc);
    return 0;
}
