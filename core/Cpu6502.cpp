// NMOS 6502 interpreter in three layers: addressing modes leave the effective
// address in `address`, operations act on it, and the dispatch table at the
// bottom composes the two per opcode, laid out like the opcode matrix.
#include "core/Cpu6502.h"

#include "core/Memory.h"

namespace Cpu6502 {

uint8_t a, x, y, p, s;
uint16_t pc;
uint8_t opcode;
uint32_t cycles;
uint16_t address;

// Base cycles; 0 marks the undefined opcodes.
const uint8_t CYCLE_TABLE[256] = {
    //  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    7, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 0, 4, 6, 0,  // 0
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 1
    6, 6, 0, 0, 3, 3, 5, 0, 4, 2, 2, 0, 4, 4, 6, 0,  // 2
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 3
    6, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 3, 4, 6, 0,  // 4
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 5
    6, 6, 0, 0, 0, 3, 5, 0, 4, 2, 2, 0, 5, 4, 6, 0,  // 6
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 7
    0, 6, 0, 0, 3, 3, 3, 0, 2, 0, 2, 0, 4, 4, 4, 0,  // 8
    2, 6, 0, 0, 4, 4, 4, 0, 2, 5, 2, 0, 0, 5, 0, 0,  // 9
    2, 6, 2, 0, 3, 3, 3, 0, 2, 2, 2, 0, 4, 4, 4, 0,  // A
    2, 5, 0, 0, 4, 4, 4, 0, 2, 4, 2, 0, 4, 4, 4, 0,  // B
    2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,  // C
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // D
    2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,  // E
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // F
};

namespace {

using Handler = void (*)();

// ---- helpers -------------------------------------------------------------

inline uint8_t rd(uint16_t addr) { return Memory::read(addr); }
inline void wr(uint16_t addr, uint8_t value) { Memory::write(addr, value); }

inline uint16_t read16(uint16_t addr) {
    return uint16_t(rd(addr) | (rd(uint16_t(addr + 1)) << 8));
}

// Pointers in page zero wrap inside it.
inline uint16_t read16_zp(uint8_t z) {
    return uint16_t(rd(z) | (rd(uint8_t(z + 1)) << 8));
}

// Interrupt vectors bypass the bus decoding.
inline uint16_t vector(uint16_t addr) {
    return uint16_t(Memory::ram_array[addr] | (Memory::ram_array[addr + 1] << 8));
}

inline void push(uint8_t value) {
    wr(uint16_t(0x0100 + s), value);
    --s;
}

inline uint8_t pull() {
    ++s;
    return rd(uint16_t(0x0100 + s));
}

inline void set_nz(uint8_t v) {
    p = uint8_t((p & ~(FLAG_N | FLAG_Z)) | (v & FLAG_N) | (v ? 0 : FLAG_Z));
}

inline void set_flag(uint8_t flag, bool on) {
    p = on ? uint8_t(p | flag) : uint8_t(p & ~flag);
}

inline void page_penalty(uint16_t base) {
    if ((base ^ address) & 0xFF00) ++cycles;
}

// ---- addressing modes ------------------------------------------------------

inline void imm() { address = pc++; }
inline void zp() { address = rd(pc++); }
inline void zpx() { address = uint8_t(rd(pc++) + x); }
inline void zpy() { address = uint8_t(rd(pc++) + y); }

inline void abs_() {
    address = read16(pc);
    pc += 2;
}

// Indexed modes come in two kinds: the plain one for stores and
// read-modify-write, and the "_r" one for reads, which pays for a page crossing.
inline void abx() {
    address = uint16_t(read16(pc) + x);
    pc += 2;
}
inline void aby() {
    address = uint16_t(read16(pc) + y);
    pc += 2;
}
inline void abx_r() {
    uint16_t base = read16(pc);
    pc += 2;
    address = uint16_t(base + x);
    page_penalty(base);
}
inline void aby_r() {
    uint16_t base = read16(pc);
    pc += 2;
    address = uint16_t(base + y);
    page_penalty(base);
}

inline void izx() { address = read16_zp(uint8_t(rd(pc++) + x)); }

inline void izy() { address = uint16_t(read16_zp(rd(pc++)) + y); }
inline void izy_r() {
    uint16_t base = read16_zp(rd(pc++));
    address = uint16_t(base + y);
    page_penalty(base);
}

// The pointer's high byte comes from p + 1 with a full carry.
inline void ind() {
    uint16_t ptr = read16(pc);
    address = read16(ptr);
}

// ---- operations on the effective address -----------------------------------

inline void lda() { set_nz(a = rd(address)); }
inline void ldx() { set_nz(x = rd(address)); }
inline void ldy() { set_nz(y = rd(address)); }
inline void sta() { wr(address, a); }
inline void stx() { wr(address, x); }
inline void sty() { wr(address, y); }

inline void ora() { set_nz(a |= rd(address)); }
inline void and_() { set_nz(a &= rd(address)); }
inline void eor() { set_nz(a ^= rd(address)); }

inline void bit() {
    uint8_t m = rd(address);
    p = uint8_t((p & ~(FLAG_N | FLAG_V | FLAG_Z)) | (m & (FLAG_N | FLAG_V)) |
                ((a & m) ? 0 : FLAG_Z));
}

inline void compare(uint8_t reg) {
    uint8_t m = rd(address);
    set_flag(FLAG_C, reg >= m);
    set_nz(uint8_t(reg - m));
}
inline void cmp() { compare(a); }
inline void cpx() { compare(x); }
inline void cpy() { compare(y); }

inline void adc() {
    unsigned m = rd(address);
    unsigned c = p & FLAG_C;
    if (!(p & FLAG_D)) {
        unsigned sum = a + m + c;
        set_flag(FLAG_C, sum > 0xFF);
        set_flag(FLAG_V, (~(a ^ m) & (a ^ sum)) & 0x80);
        set_nz(a = uint8_t(sum));
        return;
    }
    unsigned lo = (a & 0x0F) + (m & 0x0F) + c;
    unsigned hi = (a >> 4) + (m >> 4);
    if (lo > 9) {
        lo += 6;
        ++hi;
    }
    // Z looks at the plain binary sum, N and V at the uncorrected high digit.
    set_flag(FLAG_Z, a + m + c == 0);
    set_flag(FLAG_N, hi & 0x08);
    set_flag(FLAG_V, (~(a ^ m) & (a ^ (hi << 4))) & 0x80);
    if (hi > 9) {
        hi += 6;
        p |= FLAG_C;
    } else {
        p &= uint8_t(~FLAG_C);
    }
    a = uint8_t((hi << 4) + (lo & 0x0F));
}

inline void sbc() {
    unsigned m = rd(address);
    unsigned b = (p & FLAG_C) ? 0 : 1;
    int d = int(a) - int(m) - int(b);
    // Flags are binary ones in both modes.
    set_flag(FLAG_C, d >= 0);
    set_flag(FLAG_V, ((a ^ d) & (a ^ m)) & 0x80);
    set_nz(uint8_t(d));
    if (!(p & FLAG_D)) {
        a = uint8_t(d);
        return;
    }
    uint16_t lo = uint16_t((a & 0x0F) - (m & 0x0F) - b);
    uint16_t hi = uint16_t((a >> 4) - (m >> 4));
    if (lo >= 10) {
        lo -= 6;
        --hi;
    }
    if (hi >= 10) hi -= 6;
    a = uint8_t((hi << 4) + (lo & 0x0F));
}

// Shifts and rotates, shared by the accumulator and memory forms.
inline uint8_t do_asl(uint8_t v) {
    set_flag(FLAG_C, v & 0x80);
    v = uint8_t(v << 1);
    set_nz(v);
    return v;
}
inline uint8_t do_lsr(uint8_t v) {
    set_flag(FLAG_C, v & 0x01);
    v >>= 1;
    set_nz(v);
    return v;
}
inline uint8_t do_rol(uint8_t v) {
    uint8_t in = p & FLAG_C;
    set_flag(FLAG_C, v & 0x80);
    v = uint8_t((v << 1) | in);
    set_nz(v);
    return v;
}
inline uint8_t do_ror(uint8_t v) {
    uint8_t in = (p & FLAG_C) ? 0x80 : 0;
    set_flag(FLAG_C, v & 0x01);
    v = uint8_t((v >> 1) | in);
    set_nz(v);
    return v;
}
inline uint8_t do_inc(uint8_t v) {
    set_nz(++v);
    return v;
}
inline uint8_t do_dec(uint8_t v) {
    set_nz(--v);
    return v;
}

template <uint8_t (*F)(uint8_t)>
inline void modify() {
    wr(address, F(rd(address)));
}

template <uint8_t (*F)(uint8_t)>
void accumulator() {
    a = F(a);
}

inline void asl() { modify<do_asl>(); }
inline void lsr() { modify<do_lsr>(); }
inline void rol() { modify<do_rol>(); }
inline void ror() { modify<do_ror>(); }
inline void inc() { modify<do_inc>(); }
inline void dec() { modify<do_dec>(); }

inline void jmp() { pc = address; }

// ---- implied instructions ---------------------------------------------------

void tax() { set_nz(x = a); }
void tay() { set_nz(y = a); }
void txa() { set_nz(a = x); }
void tya() { set_nz(a = y); }
void tsx() { set_nz(x = s); }
void txs() { s = x; }
void inx() { set_nz(++x); }
void iny() { set_nz(++y); }
void dex() { set_nz(--x); }
void dey() { set_nz(--y); }

void clc() { p &= uint8_t(~FLAG_C); }
void sec() { p |= FLAG_C; }
void cli() { p &= uint8_t(~FLAG_I); }
void sei() { p |= FLAG_I; }
void clv() { p &= uint8_t(~FLAG_V); }
void cld() { p &= uint8_t(~FLAG_D); }
void sed() { p |= FLAG_D; }

void pha() { push(a); }
void php() { push(p); }
void pla() { set_nz(a = pull()); }
void plp() { p = pull(); }

void jsr() {
    abs_();
    uint16_t ret = uint16_t(pc - 1);
    push(uint8_t(ret >> 8));
    push(uint8_t(ret));
    pc = address;
}

void rts() {
    uint16_t lo = pull();
    uint16_t hi = pull();
    pc = uint16_t(((hi << 8) | lo) + 1);
}

void rti() {
    p = pull();
    uint16_t lo = pull();
    uint16_t hi = pull();
    pc = uint16_t((hi << 8) | lo);
}

void brk() {
    ++pc;
    p |= FLAG_B;
    push(uint8_t(pc >> 8));
    push(uint8_t(pc));
    push(p);
    p |= FLAG_I;
    pc = vector(0xFFFE);
}

void nop() {}
void und() {}

// Taken branches cost one cycle more, two when they land on another page.
template <uint8_t FLAG, bool WHEN_SET>
void branch() {
    int8_t offset = int8_t(rd(pc++));
    if (bool(p & FLAG) != WHEN_SET) return;
    uint16_t target = uint16_t(pc + offset);
    cycles += ((target ^ pc) & 0xFF00) ? 2 : 1;
    pc = target;
}

template <void (*MODE)(), void (*OP)()>
void op() {
    MODE();
    OP();
}

// ---- dispatch ---------------------------------------------------------------

constexpr Handler BPL = branch<FLAG_N, false>, BMI = branch<FLAG_N, true>;
constexpr Handler BVC = branch<FLAG_V, false>, BVS = branch<FLAG_V, true>;
constexpr Handler BCC = branch<FLAG_C, false>, BCS = branch<FLAG_C, true>;
constexpr Handler BNE = branch<FLAG_Z, false>, BEQ = branch<FLAG_Z, true>;
constexpr Handler ASL_A = accumulator<do_asl>, LSR_A = accumulator<do_lsr>;
constexpr Handler ROL_A = accumulator<do_rol>, ROR_A = accumulator<do_ror>;

constexpr Handler HANDLERS[256] = {
    // 0x00
    brk,             op<izx, ora>,    und,             und,
    und,             op<zp, ora>,     op<zp, asl>,     und,
    php,             op<imm, ora>,    ASL_A,           und,
    und,             op<abs_, ora>,    op<abs_, asl>,    und,
    // 0x10
    BPL,             op<izy_r, ora>,  und,             und,
    und,             op<zpx, ora>,    op<zpx, asl>,    und,
    clc,             op<aby_r, ora>,  und,             und,
    und,             op<abx_r, ora>,  op<abx, asl>,    und,
    // 0x20
    jsr,             op<izx, and_>,   und,             und,
    op<zp, bit>,     op<zp, and_>,    op<zp, rol>,     und,
    plp,             op<imm, and_>,   ROL_A,           und,
    op<abs_, bit>,    op<abs_, and_>,   op<abs_, rol>,    und,
    // 0x30
    BMI,             op<izy_r, and_>, und,             und,
    und,             op<zpx, and_>,   op<zpx, rol>,    und,
    sec,             op<aby_r, and_>, und,             und,
    und,             op<abx_r, and_>, op<abx, rol>,    und,
    // 0x40
    rti,             op<izx, eor>,    und,             und,
    und,             op<zp, eor>,     op<zp, lsr>,     und,
    pha,             op<imm, eor>,    LSR_A,           und,
    op<abs_, jmp>,    op<abs_, eor>,    op<abs_, lsr>,    und,
    // 0x50
    BVC,             op<izy_r, eor>,  und,             und,
    und,             op<zpx, eor>,    op<zpx, lsr>,    und,
    cli,             op<aby_r, eor>,  und,             und,
    und,             op<abx_r, eor>,  op<abx, lsr>,    und,
    // 0x60
    rts,             op<izx, adc>,    und,             und,
    und,             op<zp, adc>,     op<zp, ror>,     und,
    pla,             op<imm, adc>,    ROR_A,           und,
    op<ind, jmp>,    op<abs_, adc>,    op<abs_, ror>,    und,
    // 0x70
    BVS,             op<izy_r, adc>,  und,             und,
    und,             op<zpx, adc>,    op<zpx, ror>,    und,
    sei,             op<aby_r, adc>,  und,             und,
    und,             op<abx_r, adc>,  op<abx, ror>,    und,
    // 0x80
    und,             op<izx, sta>,    und,             und,
    op<zp, sty>,     op<zp, sta>,     op<zp, stx>,     und,
    dey,             und,             txa,             und,
    op<abs_, sty>,    op<abs_, sta>,    op<abs_, stx>,    und,
    // 0x90
    BCC,             op<izy, sta>,    und,             und,
    op<zpx, sty>,    op<zpx, sta>,    op<zpy, stx>,    und,
    tya,             op<aby, sta>,    txs,             und,
    und,             op<abx, sta>,    und,             und,
    // 0xA0
    op<imm, ldy>,    op<izx, lda>,    op<imm, ldx>,    und,
    op<zp, ldy>,     op<zp, lda>,     op<zp, ldx>,     und,
    tay,             op<imm, lda>,    tax,             und,
    op<abs_, ldy>,    op<abs_, lda>,    op<abs_, ldx>,    und,
    // 0xB0
    BCS,             op<izy_r, lda>,  und,             und,
    op<zpx, ldy>,    op<zpx, lda>,    op<zpy, ldx>,    und,
    clv,             op<aby_r, lda>,  tsx,             und,
    op<abx_r, ldy>,  op<abx_r, lda>,  op<aby_r, ldx>,  und,
    // 0xC0
    op<imm, cpy>,    op<izx, cmp>,    und,             und,
    op<zp, cpy>,     op<zp, cmp>,     op<zp, dec>,     und,
    iny,             op<imm, cmp>,    dex,             und,
    op<abs_, cpy>,    op<abs_, cmp>,    op<abs_, dec>,    und,
    // 0xD0
    BNE,             op<izy_r, cmp>,  und,             und,
    und,             op<zpx, cmp>,    op<zpx, dec>,    und,
    cld,             op<aby_r, cmp>,  und,             und,
    und,             op<abx_r, cmp>,  op<abx, dec>,    und,
    // 0xE0
    op<imm, cpx>,    op<izx, sbc>,    und,             und,
    op<zp, cpx>,     op<zp, sbc>,     op<zp, inc>,     und,
    inx,             op<imm, sbc>,    nop,             und,
    op<abs_, cpx>,    op<abs_, sbc>,    op<abs_, inc>,    und,
    // 0xF0
    BEQ,             op<izy_r, sbc>,  und,             und,
    und,             op<zpx, sbc>,    op<zpx, inc>,    und,
    sed,             op<aby_r, sbc>,  und,             und,
    und,             op<abx_r, sbc>,  op<abx, inc>,    und,
};

inline uint32_t interrupt(uint16_t vector_address) {
    push(uint8_t(pc >> 8));
    push(uint8_t(pc));
    p &= uint8_t(~FLAG_B);
    push(p);
    p |= FLAG_I;
    pc = vector(vector_address);
    return 7;
}

}  // namespace

uint32_t reset() {
    p = FLAG_U | FLAG_I | FLAG_Z;
    pc = vector(0xFFFC);
    return 6;
}

uint32_t execute_instruction() {
    opcode = rd(pc++);
    cycles = CYCLE_TABLE[opcode];
    HANDLERS[opcode]();
    return cycles;
}

uint32_t nmi() { return interrupt(0xFFFA); }

uint32_t irq() {
    if (p & FLAG_I) return 7;
    return interrupt(0xFFFE);
}

}  // namespace Cpu6502
