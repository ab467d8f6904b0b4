// NMOS 6502 interpreter in three layers: addressing modes leave the effective
// address in `address`, operations act on it, and the dispatch table at the
// bottom composes the two per opcode, laid out like the opcode matrix.
#include "core/Cpu6502.h"

#include <array>
#include <utility>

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

// N and Z of every value, looked up rather than worked out: nearly every
// instruction sets them.
constexpr uint8_t nz_of(uint32_t v) { return uint8_t((v & FLAG_N) | (v ? 0 : FLAG_Z)); }

template <uint32_t... V>
constexpr std::array<uint8_t, sizeof...(V)> nz_table(std::integer_sequence<uint32_t, V...>) {
    return {{nz_of(V)...}};
}

constexpr std::array<uint8_t, 256> NZ = nz_table(std::make_integer_sequence<uint32_t, 256>{});

inline void set_nz(uint8_t v) { p = uint8_t((p & ~(FLAG_N | FLAG_Z)) | NZ[v]); }

inline void set_flag(uint8_t flag, bool on) {
    p = on ? uint8_t(p | flag) : uint8_t(p & ~flag);
}

inline void page_penalty(uint16_t base) {
    if ((base ^ address) & 0xFF00) ++cycles;
}

// ---- addressing modes ------------------------------------------------------

// Operand bytes come one of two ways. Nearly every instruction takes them straight
// from the array; one with a byte on the timer read-back registers (0x0284-0x0287),
// whose reads have side effects, takes them through the bus. execute_instruction
// picks the way once per instruction, so the fetches themselves test nothing.
struct Direct {
    static uint8_t byte() { return Memory::ram_array[pc++]; }
    static uint16_t word() {
        const uint16_t v = uint16_t(Memory::ram_array[pc] | (Memory::ram_array[uint16_t(pc + 1)] << 8));
        pc += 2;
        return v;
    }
};

struct ThroughBus {
    static uint8_t byte() { return rd(pc++); }
    static uint16_t word() {
        const uint16_t v = read16(pc);
        pc += 2;
        return v;
    }
};

// The operand itself is the byte read, so the operation's read goes through the bus.
inline void imm() { address = pc++; }

template <class F> inline void zp() { address = F::byte(); }
template <class F> inline void zpx() { address = uint8_t(F::byte() + x); }
template <class F> inline void zpy() { address = uint8_t(F::byte() + y); }
template <class F> inline void abs_() { address = F::word(); }

// Indexed modes come in two kinds: the plain one for stores and
// read-modify-write, and the "_r" one for reads, which pays for a page crossing.
template <class F> inline void abx() { address = uint16_t(F::word() + x); }
template <class F> inline void aby() { address = uint16_t(F::word() + y); }
template <class F> inline void abx_r() {
    uint16_t base = F::word();
    address = uint16_t(base + x);
    page_penalty(base);
}
template <class F> inline void aby_r() {
    uint16_t base = F::word();
    address = uint16_t(base + y);
    page_penalty(base);
}

template <class F> inline void izx() { address = read16_zp(uint8_t(F::byte() + x)); }

template <class F> inline void izy() { address = uint16_t(read16_zp(F::byte()) + y); }
template <class F> inline void izy_r() {
    uint16_t base = read16_zp(F::byte());
    address = uint16_t(base + y);
    page_penalty(base);
}

// The pointer's high byte comes from p + 1 with a full carry. (PC moves past the
// operand here; JMP replaces it anyway.)
template <class F> inline void ind() {
    uint16_t ptr = F::word();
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

template <class F>
void jsr() {
    abs_<F>();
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
template <class F, uint8_t FLAG, bool WHEN_SET>
void branch() {
    int8_t offset = int8_t(F::byte());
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

template <class F> constexpr Handler BPL = branch<F, FLAG_N, false>;
template <class F> constexpr Handler BMI = branch<F, FLAG_N, true>;
template <class F> constexpr Handler BVC = branch<F, FLAG_V, false>;
template <class F> constexpr Handler BVS = branch<F, FLAG_V, true>;
template <class F> constexpr Handler BCC = branch<F, FLAG_C, false>;
template <class F> constexpr Handler BCS = branch<F, FLAG_C, true>;
template <class F> constexpr Handler BNE = branch<F, FLAG_Z, false>;
template <class F> constexpr Handler BEQ = branch<F, FLAG_Z, true>;
constexpr Handler ASL_A = accumulator<do_asl>, LSR_A = accumulator<do_lsr>;
constexpr Handler ROL_A = accumulator<do_rol>, ROR_A = accumulator<do_ror>;

// One table per way of fetching operands, from the one matrix.
template <class F>
constexpr Handler HANDLERS[256] = {
    // 0x00
    brk,                op<izx<F>, ora>,    und,                und,
    und,                op<zp<F>, ora>,     op<zp<F>, asl>,     und,
    php,                op<imm, ora>,       ASL_A,              und,
    und,                op<abs_<F>, ora>,   op<abs_<F>, asl>,   und,
    // 0x10
    BPL<F>,             op<izy_r<F>, ora>,  und,                und,
    und,                op<zpx<F>, ora>,    op<zpx<F>, asl>,    und,
    clc,                op<aby_r<F>, ora>,  und,                und,
    und,                op<abx_r<F>, ora>,  op<abx<F>, asl>,    und,
    // 0x20
    jsr<F>,             op<izx<F>, and_>,   und,                und,
    op<zp<F>, bit>,     op<zp<F>, and_>,    op<zp<F>, rol>,     und,
    plp,                op<imm, and_>,      ROL_A,              und,
    op<abs_<F>, bit>,   op<abs_<F>, and_>,  op<abs_<F>, rol>,   und,
    // 0x30
    BMI<F>,             op<izy_r<F>, and_>, und,                und,
    und,                op<zpx<F>, and_>,   op<zpx<F>, rol>,    und,
    sec,                op<aby_r<F>, and_>, und,                und,
    und,                op<abx_r<F>, and_>, op<abx<F>, rol>,    und,
    // 0x40
    rti,                op<izx<F>, eor>,    und,                und,
    und,                op<zp<F>, eor>,     op<zp<F>, lsr>,     und,
    pha,                op<imm, eor>,       LSR_A,              und,
    op<abs_<F>, jmp>,   op<abs_<F>, eor>,   op<abs_<F>, lsr>,   und,
    // 0x50
    BVC<F>,             op<izy_r<F>, eor>,  und,                und,
    und,                op<zpx<F>, eor>,    op<zpx<F>, lsr>,    und,
    cli,                op<aby_r<F>, eor>,  und,                und,
    und,                op<abx_r<F>, eor>,  op<abx<F>, lsr>,    und,
    // 0x60
    rts,                op<izx<F>, adc>,    und,                und,
    und,                op<zp<F>, adc>,     op<zp<F>, ror>,     und,
    pla,                op<imm, adc>,       ROR_A,              und,
    op<ind<F>, jmp>,    op<abs_<F>, adc>,   op<abs_<F>, ror>,   und,
    // 0x70
    BVS<F>,             op<izy_r<F>, adc>,  und,                und,
    und,                op<zpx<F>, adc>,    op<zpx<F>, ror>,    und,
    sei,                op<aby_r<F>, adc>,  und,                und,
    und,                op<abx_r<F>, adc>,  op<abx<F>, ror>,    und,
    // 0x80
    und,                op<izx<F>, sta>,    und,                und,
    op<zp<F>, sty>,     op<zp<F>, sta>,     op<zp<F>, stx>,     und,
    dey,                und,                txa,                und,
    op<abs_<F>, sty>,   op<abs_<F>, sta>,   op<abs_<F>, stx>,   und,
    // 0x90
    BCC<F>,             op<izy<F>, sta>,    und,                und,
    op<zpx<F>, sty>,    op<zpx<F>, sta>,    op<zpy<F>, stx>,    und,
    tya,                op<aby<F>, sta>,    txs,                und,
    und,                op<abx<F>, sta>,    und,                und,
    // 0xA0
    op<imm, ldy>,       op<izx<F>, lda>,    op<imm, ldx>,       und,
    op<zp<F>, ldy>,     op<zp<F>, lda>,     op<zp<F>, ldx>,     und,
    tay,                op<imm, lda>,       tax,                und,
    op<abs_<F>, ldy>,   op<abs_<F>, lda>,   op<abs_<F>, ldx>,   und,
    // 0xB0
    BCS<F>,             op<izy_r<F>, lda>,  und,                und,
    op<zpx<F>, ldy>,    op<zpx<F>, lda>,    op<zpy<F>, ldx>,    und,
    clv,                op<aby_r<F>, lda>,  tsx,                und,
    op<abx_r<F>, ldy>,  op<abx_r<F>, lda>,  op<aby_r<F>, ldx>,  und,
    // 0xC0
    op<imm, cpy>,       op<izx<F>, cmp>,    und,                und,
    op<zp<F>, cpy>,     op<zp<F>, cmp>,     op<zp<F>, dec>,     und,
    iny,                op<imm, cmp>,       dex,                und,
    op<abs_<F>, cpy>,   op<abs_<F>, cmp>,   op<abs_<F>, dec>,   und,
    // 0xD0
    BNE<F>,             op<izy_r<F>, cmp>,  und,                und,
    und,                op<zpx<F>, cmp>,    op<zpx<F>, dec>,    und,
    cld,                op<aby_r<F>, cmp>,  und,                und,
    und,                op<abx_r<F>, cmp>,  op<abx<F>, dec>,    und,
    // 0xE0
    op<imm, cpx>,       op<izx<F>, sbc>,    und,                und,
    op<zp<F>, cpx>,     op<zp<F>, sbc>,     op<zp<F>, inc>,     und,
    inx,                op<imm, sbc>,       nop,                und,
    op<abs_<F>, cpx>,   op<abs_<F>, sbc>,   op<abs_<F>, inc>,   und,
    // 0xF0
    BEQ<F>,             op<izy_r<F>, sbc>,  und,                und,
    und,                op<zpx<F>, sbc>,    op<zpx<F>, inc>,    und,
    sed,                op<aby_r<F>, sbc>,  und,                und,
    und,                op<abx_r<F>, sbc>,  op<abx<F>, inc>,    und,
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

// Kept out of line: it runs only for code among the RIOT's registers.
__attribute__((noinline)) uint32_t execute_through_bus() {
    opcode = rd(pc++);
    cycles = CYCLE_TABLE[opcode];
    HANDLERS<ThroughBus>[opcode]();
    return cycles;
}

}  // namespace

uint32_t reset() {
    p = FLAG_U | FLAG_I | FLAG_Z;
    pc = vector(0xFFFC);
    return 6;
}

uint32_t execute_instruction() {
    // An instruction starting at 0x0282-0x0287 may have a byte on the timer registers.
    if (uint16_t(pc - 0x0282) < 6) return execute_through_bus();
    opcode = Memory::ram_array[pc++];
    cycles = CYCLE_TABLE[opcode];
    HANDLERS<Direct>[opcode]();
    return cycles;
}

uint32_t nmi() { return interrupt(0xFFFA); }

uint32_t irq() {
    if (p & FLAG_I) return 7;
    return interrupt(0xFFFE);
}

}  // namespace Cpu6502
