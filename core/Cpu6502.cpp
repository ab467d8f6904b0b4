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

// Base cycles of every opcode, the undocumented ones and the jams included.
const uint8_t CYCLE_TABLE[256] = {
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

bool jammed;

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

// The pointer's high byte comes from the same page as its low byte: JMP ($12FF)
// reads $12FF and $1200, as the chip does. (PC moves past the operand here; JMP
// replaces it anyway.)
template <class F> inline void ind() {
    uint16_t ptr = F::word();
    address = uint16_t(rd(ptr) | (rd(uint16_t((ptr & 0xFF00) | uint8_t(ptr + 1))) << 8));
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

inline void compare_with(uint8_t reg, uint8_t m) {
    set_flag(FLAG_C, reg >= m);
    set_nz(uint8_t(reg - m));
}
inline void cmp() { compare_with(a, rd(address)); }
inline void cpx() { compare_with(x, rd(address)); }
inline void cpy() { compare_with(y, rd(address)); }

inline void add(unsigned m) {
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
    set_flag(FLAG_Z, uint8_t(a + m + c) == 0);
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

inline void subtract(unsigned m) {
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
    // A digit is corrected only when it borrowed, whatever it held before.
    int lo = int(a & 0x0F) - int(m & 0x0F) - int(b);
    if (lo < 0) lo = ((lo - 6) & 0x0F) - 0x10;
    int r = int(a & 0xF0) - int(m & 0xF0) + lo;
    if (r < 0) r -= 0x60;
    a = uint8_t(r);
}

inline void adc() { add(rd(address)); }
inline void sbc() { subtract(rd(address)); }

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

// The undocumented read-modify-write group: a shift or step on memory, then an
// accumulator operation on the byte written.
inline uint8_t do_slo(uint8_t v) {
    v = do_asl(v);
    set_nz(a |= v);
    return v;
}
inline uint8_t do_rla(uint8_t v) {
    v = do_rol(v);
    set_nz(a &= v);
    return v;
}
inline uint8_t do_sre(uint8_t v) {
    v = do_lsr(v);
    set_nz(a ^= v);
    return v;
}
inline uint8_t do_rra(uint8_t v) {
    v = do_ror(v);
    add(v);
    return v;
}
inline uint8_t do_dcp(uint8_t v) {
    --v;
    compare_with(a, v);
    return v;
}
inline uint8_t do_isc(uint8_t v) {
    ++v;
    subtract(v);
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
inline void slo() { modify<do_slo>(); }
inline void rla() { modify<do_rla>(); }
inline void sre() { modify<do_sre>(); }
inline void rra() { modify<do_rra>(); }
inline void dcp() { modify<do_dcp>(); }
inline void isc() { modify<do_isc>(); }

inline void jmp() { pc = address; }

// ---- the other undocumented operations ----------------------------------------

inline void sax() { wr(address, uint8_t(a & x)); }
inline void lax() { set_nz(a = x = rd(address)); }
inline void las() { set_nz(a = x = s = uint8_t(rd(address) & s)); }

// The NOPs with an operand read it: the read may have side effects (the timer).
inline void nop_read() { (void)rd(address); }

inline void anc() {
    set_nz(a &= rd(address));
    set_flag(FLAG_C, a & 0x80);
}

inline void alr() { a = do_lsr(uint8_t(a & rd(address))); }

inline void arr() {
    const uint8_t t = uint8_t(a & rd(address));
    a = uint8_t((t >> 1) | ((p & FLAG_C) ? 0x80 : 0));
    set_nz(a);
    if (!(p & FLAG_D)) {
        set_flag(FLAG_C, a & 0x40);
        set_flag(FLAG_V, ((a >> 6) ^ (a >> 5)) & 1);
        return;
    }
    // In decimal mode the halves of the AND are corrected as by an addition.
    set_flag(FLAG_V, (t ^ a) & 0x40);
    if ((t & 0x0F) + (t & 0x01) > 0x05) a = uint8_t((a & 0xF0) | ((a + 0x06) & 0x0F));
    const bool carry = (t & 0xF0) + (t & 0x10) > 0x50;
    if (carry) a = uint8_t(a + 0x60);
    set_flag(FLAG_C, carry);
}

// The unstable two: the chip's "magic" constant is 0x00 for ANE and 0xFF for LXA.
inline void ane() { set_nz(a = uint8_t(a & x & rd(address))); }
inline void lxa() { set_nz(a = x = rd(address)); }

inline void sbx() {
    const uint8_t m = rd(address);
    const uint8_t ax = uint8_t(a & x);
    set_flag(FLAG_C, ax >= m);
    set_nz(x = uint8_t(ax - m));
}

// SHA, SHX, SHY and TAS store a register ANDed with the base address's high byte
// plus one; when the index carries into the next page, the stored value is also
// the high byte of the address written.
inline void store_and_high(uint16_t base, uint8_t index, uint8_t value) {
    uint16_t target = uint16_t(base + index);
    const uint8_t v = uint8_t(value & ((base >> 8) + 1));
    if ((base ^ target) & 0xFF00) target = uint16_t((v << 8) | (target & 0xFF));
    wr(target, v);
}

template <class F> void sha_aby() { store_and_high(F::word(), y, uint8_t(a & x)); }
template <class F> void sha_izy() { store_and_high(read16_zp(F::byte()), y, uint8_t(a & x)); }
template <class F> void shx_aby() { store_and_high(F::word(), y, x); }
template <class F> void shy_abx() { store_and_high(F::word(), x, y); }
template <class F> void tas_aby() {
    s = uint8_t(a & x);
    store_and_high(F::word(), y, s);
}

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

// B and bit 5 are no flip-flops of the chip: they appear only in the pushed
// copy, set by PHP and BRK, B clear from an interrupt. P keeps bit 5 set and B
// clear, whatever is pulled.
inline uint8_t pulled_status(uint8_t v) { return uint8_t((v & ~(FLAG_B | FLAG_U)) | FLAG_U); }

void pha() { push(a); }
void php() { push(uint8_t(p | FLAG_B | FLAG_U)); }
void pla() { set_nz(a = pull()); }
void plp() { p = pulled_status(pull()); }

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
    p = pulled_status(pull());
    uint16_t lo = pull();
    uint16_t hi = pull();
    pc = uint16_t((hi << 8) | lo);
}

void brk() {
    ++pc;
    push(uint8_t(pc >> 8));
    push(uint8_t(pc));
    push(uint8_t(p | FLAG_B | FLAG_U));
    p |= FLAG_I;
    pc = vector(0xFFFE);
}

void nop() {}

// The chip stops on the opcode until the next reset: executing it again keeps
// it there, and the time goes on passing for the rest of the machine.
void jam() {
    --pc;
    jammed = true;
}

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

// One table per way of fetching operands, from the one matrix. Reads pay for a
// page crossing ("_r" modes); stores and read-modify-write never do.
template <class F>
constexpr Handler HANDLERS[256] = {
    // 0x00
    brk,                op<izx<F>, ora>,    jam,                op<izx<F>, slo>,
    op<zp<F>, nop_read>, op<zp<F>, ora>,    op<zp<F>, asl>,     op<zp<F>, slo>,
    php,                op<imm, ora>,       ASL_A,              op<imm, anc>,
    op<abs_<F>, nop_read>, op<abs_<F>, ora>, op<abs_<F>, asl>,  op<abs_<F>, slo>,
    // 0x10
    BPL<F>,             op<izy_r<F>, ora>,  jam,                op<izy<F>, slo>,
    op<zpx<F>, nop_read>, op<zpx<F>, ora>,  op<zpx<F>, asl>,    op<zpx<F>, slo>,
    clc,                op<aby_r<F>, ora>,  nop,                op<aby<F>, slo>,
    op<abx_r<F>, nop_read>, op<abx_r<F>, ora>, op<abx<F>, asl>, op<abx<F>, slo>,
    // 0x20
    jsr<F>,             op<izx<F>, and_>,   jam,                op<izx<F>, rla>,
    op<zp<F>, bit>,     op<zp<F>, and_>,    op<zp<F>, rol>,     op<zp<F>, rla>,
    plp,                op<imm, and_>,      ROL_A,              op<imm, anc>,
    op<abs_<F>, bit>,   op<abs_<F>, and_>,  op<abs_<F>, rol>,   op<abs_<F>, rla>,
    // 0x30
    BMI<F>,             op<izy_r<F>, and_>, jam,                op<izy<F>, rla>,
    op<zpx<F>, nop_read>, op<zpx<F>, and_>, op<zpx<F>, rol>,    op<zpx<F>, rla>,
    sec,                op<aby_r<F>, and_>, nop,                op<aby<F>, rla>,
    op<abx_r<F>, nop_read>, op<abx_r<F>, and_>, op<abx<F>, rol>, op<abx<F>, rla>,
    // 0x40
    rti,                op<izx<F>, eor>,    jam,                op<izx<F>, sre>,
    op<zp<F>, nop_read>, op<zp<F>, eor>,    op<zp<F>, lsr>,     op<zp<F>, sre>,
    pha,                op<imm, eor>,       LSR_A,              op<imm, alr>,
    op<abs_<F>, jmp>,   op<abs_<F>, eor>,   op<abs_<F>, lsr>,   op<abs_<F>, sre>,
    // 0x50
    BVC<F>,             op<izy_r<F>, eor>,  jam,                op<izy<F>, sre>,
    op<zpx<F>, nop_read>, op<zpx<F>, eor>,  op<zpx<F>, lsr>,    op<zpx<F>, sre>,
    cli,                op<aby_r<F>, eor>,  nop,                op<aby<F>, sre>,
    op<abx_r<F>, nop_read>, op<abx_r<F>, eor>, op<abx<F>, lsr>, op<abx<F>, sre>,
    // 0x60
    rts,                op<izx<F>, adc>,    jam,                op<izx<F>, rra>,
    op<zp<F>, nop_read>, op<zp<F>, adc>,    op<zp<F>, ror>,     op<zp<F>, rra>,
    pla,                op<imm, adc>,       ROR_A,              op<imm, arr>,
    op<ind<F>, jmp>,    op<abs_<F>, adc>,   op<abs_<F>, ror>,   op<abs_<F>, rra>,
    // 0x70
    BVS<F>,             op<izy_r<F>, adc>,  jam,                op<izy<F>, rra>,
    op<zpx<F>, nop_read>, op<zpx<F>, adc>,  op<zpx<F>, ror>,    op<zpx<F>, rra>,
    sei,                op<aby_r<F>, adc>,  nop,                op<aby<F>, rra>,
    op<abx_r<F>, nop_read>, op<abx_r<F>, adc>, op<abx<F>, ror>, op<abx<F>, rra>,
    // 0x80
    op<imm, nop_read>,  op<izx<F>, sta>,    op<imm, nop_read>,  op<izx<F>, sax>,
    op<zp<F>, sty>,     op<zp<F>, sta>,     op<zp<F>, stx>,     op<zp<F>, sax>,
    dey,                op<imm, nop_read>,  txa,                op<imm, ane>,
    op<abs_<F>, sty>,   op<abs_<F>, sta>,   op<abs_<F>, stx>,   op<abs_<F>, sax>,
    // 0x90
    BCC<F>,             op<izy<F>, sta>,    jam,                sha_izy<F>,
    op<zpx<F>, sty>,    op<zpx<F>, sta>,    op<zpy<F>, stx>,    op<zpy<F>, sax>,
    tya,                op<aby<F>, sta>,    txs,                tas_aby<F>,
    shy_abx<F>,         op<abx<F>, sta>,    shx_aby<F>,         sha_aby<F>,
    // 0xA0
    op<imm, ldy>,       op<izx<F>, lda>,    op<imm, ldx>,       op<izx<F>, lax>,
    op<zp<F>, ldy>,     op<zp<F>, lda>,     op<zp<F>, ldx>,     op<zp<F>, lax>,
    tay,                op<imm, lda>,       tax,                op<imm, lxa>,
    op<abs_<F>, ldy>,   op<abs_<F>, lda>,   op<abs_<F>, ldx>,   op<abs_<F>, lax>,
    // 0xB0
    BCS<F>,             op<izy_r<F>, lda>,  jam,                op<izy_r<F>, lax>,
    op<zpx<F>, ldy>,    op<zpx<F>, lda>,    op<zpy<F>, ldx>,    op<zpy<F>, lax>,
    clv,                op<aby_r<F>, lda>,  tsx,                op<aby_r<F>, las>,
    op<abx_r<F>, ldy>,  op<abx_r<F>, lda>,  op<aby_r<F>, ldx>,  op<aby_r<F>, lax>,
    // 0xC0
    op<imm, cpy>,       op<izx<F>, cmp>,    op<imm, nop_read>,  op<izx<F>, dcp>,
    op<zp<F>, cpy>,     op<zp<F>, cmp>,     op<zp<F>, dec>,     op<zp<F>, dcp>,
    iny,                op<imm, cmp>,       dex,                op<imm, sbx>,
    op<abs_<F>, cpy>,   op<abs_<F>, cmp>,   op<abs_<F>, dec>,   op<abs_<F>, dcp>,
    // 0xD0
    BNE<F>,             op<izy_r<F>, cmp>,  jam,                op<izy<F>, dcp>,
    op<zpx<F>, nop_read>, op<zpx<F>, cmp>,  op<zpx<F>, dec>,    op<zpx<F>, dcp>,
    cld,                op<aby_r<F>, cmp>,  nop,                op<aby<F>, dcp>,
    op<abx_r<F>, nop_read>, op<abx_r<F>, cmp>, op<abx<F>, dec>, op<abx<F>, dcp>,
    // 0xE0
    op<imm, cpx>,       op<izx<F>, sbc>,    op<imm, nop_read>,  op<izx<F>, isc>,
    op<zp<F>, cpx>,     op<zp<F>, sbc>,     op<zp<F>, inc>,     op<zp<F>, isc>,
    inx,                op<imm, sbc>,       nop,                op<imm, sbc>,
    op<abs_<F>, cpx>,   op<abs_<F>, sbc>,   op<abs_<F>, inc>,   op<abs_<F>, isc>,
    // 0xF0
    BEQ<F>,             op<izy_r<F>, sbc>,  jam,                op<izy<F>, isc>,
    op<zpx<F>, nop_read>, op<zpx<F>, sbc>,  op<zpx<F>, inc>,    op<zpx<F>, isc>,
    sed,                op<aby_r<F>, sbc>,  nop,                op<aby<F>, isc>,
    op<abx_r<F>, nop_read>, op<abx_r<F>, sbc>, op<abx<F>, inc>, op<abx<F>, isc>,
};

// The pushed copy has B clear: that is how a handler tells an interrupt from BRK.
inline uint32_t interrupt(uint16_t vector_address) {
    push(uint8_t(pc >> 8));
    push(uint8_t(pc));
    p = uint8_t((p & ~FLAG_B) | FLAG_U);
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
    jammed = false;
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

// A jammed chip takes no interrupt.
uint32_t nmi() {
    if (jammed) return 7;
    return interrupt(0xFFFA);
}

uint32_t irq() {
    if (jammed || (p & FLAG_I)) return 7;
    return interrupt(0xFFFE);
}

}  // namespace Cpu6502
