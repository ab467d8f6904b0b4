// NMOS 6502 interpreter. run() at the bottom is the fast one: the registers in
// locals, each opcode's code composed of an addressing mode and an operation and
// laid out like the opcode matrix. The stepwise interpreter above it, in three
// layers (addressing modes leave the effective address in `address`, operations
// act on it, a dispatch table composes the two), runs what run() hands it: code
// among the timer registers and the rare unstable opcodes.
#include "core/Cpu6502.h"

#include <array>
#include <utility>

#include "core/Memory.h"

namespace Cpu6502 {

Registers registers;

uint32_t instruction_clock;
bool jammed;
LineHook line_hook_state;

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

// The loads a polling loop can start with: BIT and LDA, zero page and absolute.
constexpr bool make_poll_start(uint32_t op) { return op == 0x24 || op == 0xA5 || op == 0x2C || op == 0xAD; }

template <uint32_t... N>
constexpr std::array<bool, sizeof...(N)> poll_starts(std::integer_sequence<uint32_t, N...>) {
    return {{make_poll_start(N)...}};
}

constexpr std::array<bool, 256> POLL_START = poll_starts(std::make_integer_sequence<uint32_t, 256>{});

// The rare opcodes (the unstable and magic-constant ones) are run by the
// handlers above, on the registers in their module-level places.
__attribute__((noinline)) uint32_t execute_stepwise() {
    opcode = Memory::ram_array[pc++];
    cycles = CYCLE_TABLE[opcode];
    HANDLERS<Direct>[opcode]();
    return cycles;
}

// ---- the run loop ------------------------------------------------------------
//
// run() keeps the registers in locals and jumps from each instruction straight to
// the next one's code (one indirect jump per instruction). N and Z are kept as the
// value they come from: Z is set when the low byte of `nz` is 0, N when bit 7 or
// bit 15 is set (BIT puts its N in bit 15, its Z value below). C is 0 or 1 in `c`;
// `p` holds the other bits.

__attribute__((always_inline)) inline uint8_t status_of(uint32_t rest, uint32_t carry, uint32_t nz) {
    return uint8_t(rest | carry | ((nz & 0x8080) ? FLAG_N : 0) | ((nz & 0xFF) ? 0 : FLAG_Z));
}

inline uint32_t nz_of_status(uint32_t v) { return ((v & FLAG_N) << 8) | ((v & FLAG_Z) ^ FLAG_Z); }

// The decoded accesses: the chips that answer read the instruction's time.
__attribute__((noinline)) uint32_t read_decoded(uint32_t addr, uint32_t cyc, uint32_t clock) {
    cycles = cyc;
    instruction_clock = clock;
    return Memory::read_io(uint16_t(addr));
}

inline void copy_fetch_guard() {
    Memory::ram_array[Memory::MEMORY_SIZE] = Memory::ram_array[0];
    Memory::ram_array[Memory::MEMORY_SIZE + 1] = Memory::ram_array[1];
}

// Every write to 0x0000 and 0x0001 comes this way.
__attribute__((noinline)) bool write_decoded(uint32_t addr, uint32_t value, uint32_t cyc, uint32_t clock) {
    cycles = cyc;
    instruction_clock = clock;
    const bool stop = Memory::write_decoded(uint16_t(addr), uint8_t(value));
    copy_fetch_guard();
    // The run ends here even where it stops on the hook's clock: what the write
    // changed (INPTCTRL's mapping) is taken up afresh by the next run.
    if (stop) hook_clock = 0;
    return stop;
}

// Decimal ADC on values: A in the low byte, N V Z C (as in P) above it. Z looks
// at the plain binary sum, N and V at the uncorrected high digit.
__attribute__((always_inline)) inline uint32_t add_decimal(uint32_t a_in, uint32_t m, uint32_t carry) {
    uint32_t lo = (a_in & 0x0F) + (m & 0x0F) + carry;
    uint32_t hi = (a_in >> 4) + (m >> 4);
    if (lo > 9) {
        lo += 6;
        ++hi;
    }
    uint32_t f = (uint8_t(a_in + m + carry) == 0 ? FLAG_Z : 0) | ((hi & 0x08) ? FLAG_N : 0) |
                 ((~(a_in ^ m) & (a_in ^ (hi << 4))) & 0x80 ? FLAG_V : 0);
    if (hi > 9) {
        hi += 6;
        f |= FLAG_C;
    }
    return uint8_t((hi << 4) + (lo & 0x0F)) | f << 8;
}

// Decimal SBC's accumulator: a digit is corrected only when it borrowed.
__attribute__((always_inline)) inline uint32_t subtract_decimal(uint32_t a_in, uint32_t m, uint32_t borrow) {
    int lo = int(a_in & 0x0F) - int(m & 0x0F) - int(borrow);
    if (lo < 0) lo = ((lo - 6) & 0x0F) - 0x10;
    int r = int(a_in & 0xF0) - int(m & 0xF0) + lo;
    if (r < 0) r -= 0x60;
    return uint8_t(r);
}

// The run's PC is kept less this: the usual span of code, 0x0288-0xFFFF, is then
// below one bound.
constexpr uint32_t BIAS = 0x0288;

}  // namespace

uint32_t run(uint32_t clock, uint32_t limit, bool waits) {
    if (clock >= limit) return clock;
    // Clocks left to the limit, counted down: the line clock is limit - left. A
    // write that stops the run moves the limit to the clock so far.
    int32_t left = int32_t(limit - clock);
    copy_fetch_guard();
    // Hidden from the optimizer, the array's address stays in a register and
    // fetches at PC + 1 are one load off it, not a constant built for each.
    uint8_t* ram = Memory::ram_array;
    asm("" : "+r"(ram));
    // The bus tables lie below the array and are read off its register. Stack
    // pushes go straight to the array when their page is mirrored. A cartridge laid
    // over pages 0 and 1 changes that only at a reset or through INPTCTRL, whose
    // write ends the run.
    const bool stack_mirrored = Memory::stack_mirrored;
    uint32_t ra = a, rx = x, ry = y, rs = s;
    uint32_t rp = p & ~uint32_t(FLAG_N | FLAG_Z | FLAG_C), rc = p & FLAG_C, nz = nz_of_status(p);
    // PC is kept unmasked and less BIAS: after an instruction it may stand up to 2
    // past 0xFFFF, which the dispatch's one compare catches with the low pages
    // (see odd_pc), those below BIAS having wrapped to the top of the word.
    uint32_t rpc = pc - BIAS;
    uint32_t usual_span = 0x10000 - BIAS;
    asm("" : "+r"(usual_span));
    uint32_t last_op = 0, last_cycles = 0;

// The structure's address is made afresh here rather than held through the run.
#define SAVE_REGISTERS()                            \
    do {                                            \
        Registers* r_ = &registers;                 \
        asm("" : "+r"(r_));                         \
        r_->a = uint8_t(ra);                        \
        r_->x = uint8_t(rx);                        \
        r_->y = uint8_t(ry);                        \
        r_->s = uint8_t(rs);                        \
        r_->p = status_of(rp, rc, nz);              \
        r_->pc = uint16_t(rpc + BIAS);              \
    } while (0)

// 0x0288-0xFFFF, nearly all code, goes straight to the opcode's code.
#define DISPATCH()                                               \
    do {                                                         \
        const uint32_t op_ = ram[int32_t(rpc + BIAS)];           \
        if (rpc >= usual_span) goto odd_pc;                      \
        goto* TABLE[op_];                                        \
    } while (0)

#define CLOCK (limit - uint32_t(left))
#define STOP() (limit -= uint32_t(left), left = 0)

// The next opcode and the PC test come first, to fill the delay slots.
#define NEXT(CODE, CYC)                                          \
    do {                                                         \
        const uint32_t cyc_ = (CYC);                             \
        const uint32_t op_ = ram[int32_t(rpc + BIAS)];           \
        const bool odd_ = rpc >= usual_span;                     \
        left -= int32_t(4 * cyc_);                               \
        if (left <= 0) {                                         \
            last_op = (CODE);                                    \
            last_cycles = cyc_;                                  \
            goto done;                                           \
        }                                                        \
        if (odd_) goto odd_pc;                                   \
        goto* TABLE[op_];                                        \
    } while (0)

// PC is at most 0xFFFF: the fetch guard holds what follows.
#define OPERAND uint32_t(ram[rpc + (BIAS + 1)])
#define OPERAND_WORD (uint32_t(ram[rpc + (BIAS + 1)]) | uint32_t(ram[rpc + (BIAS + 2)]) << 8)

// Addressing: each leaves `ea` and moves PC past the instruction; the "_R" modes,
// for reads, leave the page-crossing cycle in `pen`.
#define M_ZP const uint32_t ea = OPERAND; rpc += 2
#define M_ZPX const uint32_t ea = uint8_t(OPERAND + rx); rpc += 2
#define M_ZPY const uint32_t ea = uint8_t(OPERAND + ry); rpc += 2
#define M_IMM const uint32_t ea = uint16_t(rpc + (BIAS + 1)); rpc += 2
#define M_ABS const uint32_t ea = OPERAND_WORD; rpc += 3
#define M_ABX const uint32_t ea = uint16_t(OPERAND_WORD + rx); rpc += 3
#define M_ABY const uint32_t ea = uint16_t(OPERAND_WORD + ry); rpc += 3
#define M_ABX_R const uint32_t base_ = OPERAND_WORD; const uint32_t ea = uint16_t(base_ + rx); \
    const uint32_t pen = (uint8_t(base_) + rx) >> 8; rpc += 3
#define M_ABY_R const uint32_t base_ = OPERAND_WORD; const uint32_t ea = uint16_t(base_ + ry); \
    const uint32_t pen = (uint8_t(base_) + ry) >> 8; rpc += 3
#define M_IZX const uint32_t z_ = uint8_t(OPERAND + rx); \
    const uint32_t ea = ram[z_] | uint32_t(ram[uint8_t(z_ + 1)]) << 8; rpc += 2
#define M_IZY const uint32_t z_ = OPERAND; \
    const uint32_t ea = uint16_t((ram[z_] | uint32_t(ram[uint8_t(z_ + 1)]) << 8) + ry); rpc += 2
#define M_IZY_R const uint32_t z_ = OPERAND; const uint32_t base_ = ram[z_] | uint32_t(ram[uint8_t(z_ + 1)]) << 8; \
    const uint32_t ea = uint16_t(base_ + ry); const uint32_t pen = (uint8_t(base_) + ry) >> 8; rpc += 2

// Accesses. Zero page and the stack have no read side effects; their writes are
// mirrored unless a read-only byte lies in the page.
#define BELOW(TABLE, I) ram[int32_t(I) - Memory::TABLE##_BELOW]
#define RD(EA, CYC) (BELOW(READ_HOOK, (EA) >> 8) ? read_decoded((EA), (CYC), CLOCK) : uint32_t(ram[EA]))
#define RDZ(EA, CYC) uint32_t(ram[EA])
#define WR(EA, V, CYC)                                                      \
    do {                                                                    \
        if (BELOW(WRITE_KIND, (EA) >> 8) == Memory::PAGE_PLAIN) ram[EA] = uint8_t(V); \
        else if (write_decoded((EA), (V), (CYC), CLOCK)) STOP();            \
    } while (0)
#define WRZ(EA, V, CYC)                                                     \
    do {                                                                    \
        if (BELOW(ZERO_PAGE_PLAIN, EA)) {                                   \
            ram[EA] = uint8_t(V);                                           \
            ram[(EA) + 0x2000] = uint8_t(V);                                \
        } else if (write_decoded((EA), (V), (CYC), CLOCK)) {                \
            STOP();                                                         \
        }                                                                   \
    } while (0)
#define PUSH(V, CYC)                                                        \
    do {                                                                    \
        const uint32_t at_ = 0x100 + rs;                                    \
        if (stack_mirrored) {                                               \
            ram[at_] = uint8_t(V);                                          \
            if (rs >= 0x40) ram[at_ + 0x2000] = uint8_t(V);                 \
        } else if (write_decoded(at_, (V), (CYC), CLOCK)) {                 \
            STOP();                                                         \
        }                                                                   \
        rs = uint8_t(rs - 1);                                               \
    } while (0)
#define PULL() (rs = uint8_t(rs + 1), uint32_t(ram[0x100 + rs]))

// Operations on a value read.
#define DO_LDA(M) (ra = (M), nz = ra)
#define DO_LDX(M) (rx = (M), nz = rx)
#define DO_LDY(M) (ry = (M), nz = ry)
#define DO_LAX(M) (ra = rx = (M), nz = ra)
#define DO_ORA(M) (ra |= (M), nz = ra)
#define DO_AND(M) (ra &= (M), nz = ra)
#define DO_EOR(M) (ra ^= (M), nz = ra)
#define DO_NOP(M) ((void)(M))
#define DO_BIT(M)                                              \
    do {                                                       \
        const uint32_t m_ = (M);                               \
        nz = (ra & m_) | (m_ & 0x80) << 8;                     \
        rp = (rp & ~uint32_t(FLAG_V)) | (m_ & FLAG_V);         \
    } while (0)
#define COMPARE(R, M)                                          \
    do {                                                       \
        const uint32_t m_ = (M);                               \
        rc = (R) >= m_;                                        \
        nz = uint8_t((R) - m_);                                \
    } while (0)
#define DO_CMP(M) COMPARE(ra, M)
#define DO_CPX(M) COMPARE(rx, M)
#define DO_CPY(M) COMPARE(ry, M)
#define DO_ADC(M)                                                               \
    do {                                                                        \
        const uint32_t m_ = (M);                                                \
        if (rp & FLAG_D) {                                                      \
            const uint32_t r_ = add_decimal(ra, m_, rc);                        \
            ra = r_ & 0xFF;                                                     \
            rc = (r_ >> 8) & FLAG_C;                                            \
            nz = nz_of_status(r_ >> 8);                                         \
            rp = (rp & ~uint32_t(FLAG_V)) | ((r_ >> 8) & FLAG_V);               \
        } else {                                                                \
            const uint32_t sum_ = ra + m_ + rc;                                 \
            rp = (rp & ~uint32_t(FLAG_V)) | (((~(ra ^ m_) & (ra ^ sum_)) >> 1) & FLAG_V); \
            rc = sum_ >> 8;                                                     \
            ra = sum_ & 0xFF;                                                   \
            nz = ra;                                                            \
        }                                                                       \
    } while (0)
// The flags are binary ones in both modes.
#define DO_SBC(M)                                                               \
    do {                                                                        \
        const uint32_t m_ = (M);                                                \
        const uint32_t d_ = ra - m_ - (rc ^ 1);                                 \
        rp = (rp & ~uint32_t(FLAG_V)) | ((((ra ^ d_) & (ra ^ m_)) >> 1) & FLAG_V); \
        nz = d_ & 0xFF;                                                         \
        ra = (rp & FLAG_D) ? subtract_decimal(ra, m_, rc ^ 1) : d_ & 0xFF;      \
        rc = (d_ >> 31) ^ 1;                                                    \
    } while (0)

// Read-modify-write operations: V is the byte, changed in place.
#define F_ASL(V) (rc = (V) >> 7, V = ((V) << 1) & 0xFF, nz = (V))
#define F_LSR(V) (rc = (V) & 1, V = (V) >> 1, nz = (V))
#define F_ROL(V) do { const uint32_t n_ = (((V) << 1) | rc) & 0xFF; rc = (V) >> 7; V = n_; nz = n_; } while (0)
#define F_ROR(V) do { const uint32_t n_ = ((V) >> 1) | (rc << 7); rc = (V) & 1; V = n_; nz = n_; } while (0)
#define F_INC(V) (V = ((V) + 1) & 0xFF, nz = (V))
#define F_DEC(V) (V = ((V) - 1) & 0xFF, nz = (V))
#define F_SLO(V) do { F_ASL(V); DO_ORA(V); } while (0)
#define F_RLA(V) do { F_ROL(V); DO_AND(V); } while (0)
#define F_SRE(V) do { F_LSR(V); DO_EOR(V); } while (0)
#define F_RRA(V) do { F_ROR(V); DO_ADC(V); } while (0)
#define F_DCP(V) do { V = ((V) - 1) & 0xFF; DO_CMP(V); } while (0)
#define F_ISC(V) do { V = ((V) + 1) & 0xFF; DO_SBC(V); } while (0)

// One opcode's code: label, addressing, operation, cycles.
#define READ_Z(CODE, MODE, DO) L_##CODE : { MODE; DO(RDZ(ea, CYCLE_TABLE[CODE])); NEXT(CODE, CYCLE_TABLE[CODE]); }
#define READ(CODE, MODE, DO) L_##CODE : { MODE; DO(RD(ea, CYCLE_TABLE[CODE])); NEXT(CODE, CYCLE_TABLE[CODE]); }
#define READ_P(CODE, MODE, DO) \
    L_##CODE : { MODE; DO(RD(ea, CYCLE_TABLE[CODE] + pen)); NEXT(CODE, CYCLE_TABLE[CODE] + pen); }
#define STORE_Z(CODE, MODE, V) L_##CODE : { MODE; WRZ(ea, (V), CYCLE_TABLE[CODE]); NEXT(CODE, CYCLE_TABLE[CODE]); }
#define STORE(CODE, MODE, V) L_##CODE : { MODE; WR(ea, (V), CYCLE_TABLE[CODE]); NEXT(CODE, CYCLE_TABLE[CODE]); }
#define MODIFY_Z(CODE, MODE, F) \
    L_##CODE : { MODE; uint32_t v_ = RDZ(ea, 0); F(v_); WRZ(ea, v_, CYCLE_TABLE[CODE]); NEXT(CODE, CYCLE_TABLE[CODE]); }
#define MODIFY(CODE, MODE, F) \
    L_##CODE : { MODE; uint32_t v_ = RD(ea, CYCLE_TABLE[CODE]); F(v_); WR(ea, v_, CYCLE_TABLE[CODE]); \
                 NEXT(CODE, CYCLE_TABLE[CODE]); }
#define IMPLIED(CODE, BODY) L_##CODE : { rpc += 1; BODY; NEXT(CODE, CYCLE_TABLE[CODE]); }
#define ACCUMULATOR(CODE, F) IMPLIED(CODE, F(ra))

// Taken branches cost one cycle more, two when they land on another page. Only a
// taken branch can start a wait, so only a taken one looks for one.
#define BRANCH(CODE, COND)                                                      \
    L_##CODE : {                                                                \
        const uint32_t next_ = rpc + 2;                                         \
        if (!(COND)) {                                                          \
            rpc = next_;                                                        \
            NEXT(CODE, 2);                                                      \
        }                                                                       \
        const int32_t offset_ = int8_t(ram[rpc + (BIAS + 1)]);                 \
        rpc = next_ + offset_;                                                  \
        const uint32_t cyc_ = (((rpc + BIAS) ^ (next_ + BIAS)) & 0xFF00) ? 4 : 3; \
        left -= int32_t(4 * cyc_);                                              \
        if (left <= 0) {                                                        \
            last_op = CODE;                                                     \
            last_cycles = cyc_;                                                 \
            goto done;                                                          \
        }                                                                       \
        /* back over a two- or three-byte load only */                          \
        if (uint32_t(offset_ + 5) < 2u) goto poll;                              \
        DISPATCH();                                                             \
    }

#define ROW(R)                                                                          \
    &&L_0x##R##0, &&L_0x##R##1, &&L_0x##R##2, &&L_0x##R##3, &&L_0x##R##4, &&L_0x##R##5, \
    &&L_0x##R##6, &&L_0x##R##7, &&L_0x##R##8, &&L_0x##R##9, &&L_0x##R##A, &&L_0x##R##B, \
    &&L_0x##R##C, &&L_0x##R##D, &&L_0x##R##E, &&L_0x##R##F
    static const void* const TABLE[256] = {ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5), ROW(6), ROW(7),
                                           ROW(8), ROW(9), ROW(A), ROW(B), ROW(C), ROW(D), ROW(E), ROW(F)};
#undef ROW

    DISPATCH();

    // 0x00
    L_0x00 : {  // BRK: the byte after it is skipped
        const uint32_t ret_ = uint16_t(rpc + (BIAS + 2));
        PUSH(ret_ >> 8, 7);
        PUSH(ret_ & 0xFF, 7);
        PUSH(status_of(rp, rc, nz) | FLAG_B | FLAG_U, 7);
        rp |= FLAG_I;
        rpc = uint32_t(ram[0xFFFE] | ram[0xFFFF] << 8) - BIAS;
        NEXT(0x00, 7);
    }
    READ(0x01, M_IZX, DO_ORA)
    MODIFY(0x03, M_IZX, F_SLO)
    READ_Z(0x04, M_ZP, DO_NOP)
    READ_Z(0x05, M_ZP, DO_ORA)
    MODIFY_Z(0x06, M_ZP, F_ASL)
    MODIFY_Z(0x07, M_ZP, F_SLO)
    IMPLIED(0x08, PUSH(status_of(rp, rc, nz) | FLAG_B | FLAG_U, 3))
    READ(0x09, M_IMM, DO_ORA)
    ACCUMULATOR(0x0A, F_ASL)
    READ(0x0C, M_ABS, DO_NOP)
    READ(0x0D, M_ABS, DO_ORA)
    MODIFY(0x0E, M_ABS, F_ASL)
    MODIFY(0x0F, M_ABS, F_SLO)
    // 0x10
    BRANCH(0x10, !(nz & 0x8080))
    READ_P(0x11, M_IZY_R, DO_ORA)
    MODIFY(0x13, M_IZY, F_SLO)
    READ_Z(0x14, M_ZPX, DO_NOP)
    READ_Z(0x15, M_ZPX, DO_ORA)
    MODIFY_Z(0x16, M_ZPX, F_ASL)
    MODIFY_Z(0x17, M_ZPX, F_SLO)
    IMPLIED(0x18, rc = 0)
    READ_P(0x19, M_ABY_R, DO_ORA)
    IMPLIED(0x1A, (void)0)
    MODIFY(0x1B, M_ABY, F_SLO)
    READ_P(0x1C, M_ABX_R, DO_NOP)
    READ_P(0x1D, M_ABX_R, DO_ORA)
    MODIFY(0x1E, M_ABX, F_ASL)
    MODIFY(0x1F, M_ABX, F_SLO)
    // 0x20
    L_0x20 : {  // JSR pushes the address of its last byte
        const uint32_t target_ = OPERAND_WORD;
        const uint32_t ret_ = uint16_t(rpc + (BIAS + 2));
        PUSH(ret_ >> 8, 6);
        PUSH(ret_ & 0xFF, 6);
        rpc = target_ - BIAS;
        NEXT(0x20, 6);
    }
    READ(0x21, M_IZX, DO_AND)
    MODIFY(0x23, M_IZX, F_RLA)
    READ_Z(0x24, M_ZP, DO_BIT)
    READ_Z(0x25, M_ZP, DO_AND)
    MODIFY_Z(0x26, M_ZP, F_ROL)
    MODIFY_Z(0x27, M_ZP, F_RLA)
    L_0x28 : {  // PLP: B and bit 5 are no flip-flops
        const uint32_t v_ = PULL();
        rpc += 1;
        rp = (v_ & ~uint32_t(FLAG_N | FLAG_Z | FLAG_C | FLAG_B)) | FLAG_U;
        rc = v_ & FLAG_C;
        nz = nz_of_status(v_);
        NEXT(0x28, 4);
    }
    READ(0x29, M_IMM, DO_AND)
    L_0x2A : { rpc += 1; F_ROL(ra); NEXT(0x2A, 2); }
    READ(0x2C, M_ABS, DO_BIT)
    READ(0x2D, M_ABS, DO_AND)
    MODIFY(0x2E, M_ABS, F_ROL)
    MODIFY(0x2F, M_ABS, F_RLA)
    // 0x30
    BRANCH(0x30, nz & 0x8080)
    READ_P(0x31, M_IZY_R, DO_AND)
    MODIFY(0x33, M_IZY, F_RLA)
    READ_Z(0x34, M_ZPX, DO_NOP)
    READ_Z(0x35, M_ZPX, DO_AND)
    MODIFY_Z(0x36, M_ZPX, F_ROL)
    MODIFY_Z(0x37, M_ZPX, F_RLA)
    IMPLIED(0x38, rc = 1)
    READ_P(0x39, M_ABY_R, DO_AND)
    IMPLIED(0x3A, (void)0)
    MODIFY(0x3B, M_ABY, F_RLA)
    READ_P(0x3C, M_ABX_R, DO_NOP)
    READ_P(0x3D, M_ABX_R, DO_AND)
    MODIFY(0x3E, M_ABX, F_ROL)
    MODIFY(0x3F, M_ABX, F_RLA)
    // 0x40
    L_0x40 : {  // RTI
        const uint32_t v_ = PULL();
        rp = (v_ & ~uint32_t(FLAG_N | FLAG_Z | FLAG_C | FLAG_B)) | FLAG_U;
        rc = v_ & FLAG_C;
        nz = nz_of_status(v_);
        const uint32_t lo_ = PULL();
        const uint32_t hi_ = PULL();
        rpc = (lo_ | hi_ << 8) - BIAS;
        NEXT(0x40, 6);
    }
    READ(0x41, M_IZX, DO_EOR)
    MODIFY(0x43, M_IZX, F_SRE)
    READ_Z(0x44, M_ZP, DO_NOP)
    READ_Z(0x45, M_ZP, DO_EOR)
    MODIFY_Z(0x46, M_ZP, F_LSR)
    MODIFY_Z(0x47, M_ZP, F_SRE)
    IMPLIED(0x48, PUSH(ra, 3))
    READ(0x49, M_IMM, DO_EOR)
    ACCUMULATOR(0x4A, F_LSR)
    L_0x4C : { rpc = OPERAND_WORD - BIAS; NEXT(0x4C, 3); }
    READ(0x4D, M_ABS, DO_EOR)
    MODIFY(0x4E, M_ABS, F_LSR)
    MODIFY(0x4F, M_ABS, F_SRE)
    // 0x50
    BRANCH(0x50, !(rp & FLAG_V))
    READ_P(0x51, M_IZY_R, DO_EOR)
    MODIFY(0x53, M_IZY, F_SRE)
    READ_Z(0x54, M_ZPX, DO_NOP)
    READ_Z(0x55, M_ZPX, DO_EOR)
    MODIFY_Z(0x56, M_ZPX, F_LSR)
    MODIFY_Z(0x57, M_ZPX, F_SRE)
    IMPLIED(0x58, rp &= ~uint32_t(FLAG_I))
    READ_P(0x59, M_ABY_R, DO_EOR)
    IMPLIED(0x5A, (void)0)
    MODIFY(0x5B, M_ABY, F_SRE)
    READ_P(0x5C, M_ABX_R, DO_NOP)
    READ_P(0x5D, M_ABX_R, DO_EOR)
    MODIFY(0x5E, M_ABX, F_LSR)
    MODIFY(0x5F, M_ABX, F_SRE)
    // 0x60
    L_0x60 : {  // RTS
        const uint32_t lo_ = PULL();
        const uint32_t hi_ = PULL();
        rpc = uint16_t((lo_ | hi_ << 8) + 1) - BIAS;
        NEXT(0x60, 6);
    }
    READ(0x61, M_IZX, DO_ADC)
    MODIFY(0x63, M_IZX, F_RRA)
    READ_Z(0x64, M_ZP, DO_NOP)
    READ_Z(0x65, M_ZP, DO_ADC)
    MODIFY_Z(0x66, M_ZP, F_ROR)
    MODIFY_Z(0x67, M_ZP, F_RRA)
    L_0x68 : { rpc += 1; DO_LDA(PULL()); NEXT(0x68, 4); }
    READ(0x69, M_IMM, DO_ADC)
    L_0x6A : { rpc += 1; F_ROR(ra); NEXT(0x6A, 2); }
    L_0x6C : {  // JMP (ind): the pointer's high byte comes from its low byte's page
        const uint32_t ptr_ = OPERAND_WORD;
        const uint32_t lo_ = RD(ptr_, 5);
        const uint32_t hi_at_ = (ptr_ & 0xFF00) | uint8_t(ptr_ + 1);
        const uint32_t hi_ = RD(hi_at_, 5);
        rpc = (lo_ | hi_ << 8) - BIAS;
        NEXT(0x6C, 5);
    }
    READ(0x6D, M_ABS, DO_ADC)
    MODIFY(0x6E, M_ABS, F_ROR)
    MODIFY(0x6F, M_ABS, F_RRA)
    // 0x70
    BRANCH(0x70, rp & FLAG_V)
    READ_P(0x71, M_IZY_R, DO_ADC)
    MODIFY(0x73, M_IZY, F_RRA)
    READ_Z(0x74, M_ZPX, DO_NOP)
    READ_Z(0x75, M_ZPX, DO_ADC)
    MODIFY_Z(0x76, M_ZPX, F_ROR)
    MODIFY_Z(0x77, M_ZPX, F_RRA)
    IMPLIED(0x78, rp |= FLAG_I)
    READ_P(0x79, M_ABY_R, DO_ADC)
    IMPLIED(0x7A, (void)0)
    MODIFY(0x7B, M_ABY, F_RRA)
    READ_P(0x7C, M_ABX_R, DO_NOP)
    READ_P(0x7D, M_ABX_R, DO_ADC)
    MODIFY(0x7E, M_ABX, F_ROR)
    MODIFY(0x7F, M_ABX, F_RRA)
    // 0x80
    READ(0x80, M_IMM, DO_NOP)
    STORE(0x81, M_IZX, ra)
    READ(0x82, M_IMM, DO_NOP)
    STORE(0x83, M_IZX, ra & rx)
    STORE_Z(0x84, M_ZP, ry)
    STORE_Z(0x85, M_ZP, ra)
    STORE_Z(0x86, M_ZP, rx)
    STORE_Z(0x87, M_ZP, ra & rx)
    IMPLIED(0x88, (ry = uint8_t(ry - 1), nz = ry))
    READ(0x89, M_IMM, DO_NOP)
    IMPLIED(0x8A, (ra = rx, nz = ra))
    STORE(0x8C, M_ABS, ry)
    STORE(0x8D, M_ABS, ra)
    STORE(0x8E, M_ABS, rx)
    STORE(0x8F, M_ABS, ra & rx)
    // 0x90
    BRANCH(0x90, !rc)
    STORE(0x91, M_IZY, ra)
    STORE_Z(0x94, M_ZPX, ry)
    STORE_Z(0x95, M_ZPX, ra)
    STORE_Z(0x96, M_ZPY, rx)
    STORE_Z(0x97, M_ZPY, ra & rx)
    IMPLIED(0x98, (ra = ry, nz = ra))
    STORE(0x99, M_ABY, ra)
    IMPLIED(0x9A, rs = rx)
    STORE(0x9D, M_ABX, ra)
    // 0xA0
    READ(0xA0, M_IMM, DO_LDY)
    READ(0xA1, M_IZX, DO_LDA)
    READ(0xA2, M_IMM, DO_LDX)
    READ(0xA3, M_IZX, DO_LAX)
    READ_Z(0xA4, M_ZP, DO_LDY)
    READ_Z(0xA5, M_ZP, DO_LDA)
    READ_Z(0xA6, M_ZP, DO_LDX)
    READ_Z(0xA7, M_ZP, DO_LAX)
    IMPLIED(0xA8, (ry = ra, nz = ry))
    READ(0xA9, M_IMM, DO_LDA)
    IMPLIED(0xAA, (rx = ra, nz = rx))
    READ(0xAC, M_ABS, DO_LDY)
    READ(0xAD, M_ABS, DO_LDA)
    READ(0xAE, M_ABS, DO_LDX)
    READ(0xAF, M_ABS, DO_LAX)
    // 0xB0
    BRANCH(0xB0, rc)
    READ_P(0xB1, M_IZY_R, DO_LDA)
    READ_P(0xB3, M_IZY_R, DO_LAX)
    READ_Z(0xB4, M_ZPX, DO_LDY)
    READ_Z(0xB5, M_ZPX, DO_LDA)
    READ_Z(0xB6, M_ZPY, DO_LDX)
    READ_Z(0xB7, M_ZPY, DO_LAX)
    IMPLIED(0xB8, rp &= ~uint32_t(FLAG_V))
    READ_P(0xB9, M_ABY_R, DO_LDA)
    IMPLIED(0xBA, (rx = rs, nz = rx))
    READ_P(0xBC, M_ABX_R, DO_LDY)
    READ_P(0xBD, M_ABX_R, DO_LDA)
    READ_P(0xBE, M_ABY_R, DO_LDX)
    READ_P(0xBF, M_ABY_R, DO_LAX)
    // 0xC0
    READ(0xC0, M_IMM, DO_CPY)
    READ(0xC1, M_IZX, DO_CMP)
    READ(0xC2, M_IMM, DO_NOP)
    MODIFY(0xC3, M_IZX, F_DCP)
    READ_Z(0xC4, M_ZP, DO_CPY)
    READ_Z(0xC5, M_ZP, DO_CMP)
    MODIFY_Z(0xC6, M_ZP, F_DEC)
    MODIFY_Z(0xC7, M_ZP, F_DCP)
    IMPLIED(0xC8, (ry = uint8_t(ry + 1), nz = ry))
    READ(0xC9, M_IMM, DO_CMP)
    IMPLIED(0xCA, (rx = uint8_t(rx - 1), nz = rx))
    READ(0xCC, M_ABS, DO_CPY)
    READ(0xCD, M_ABS, DO_CMP)
    MODIFY(0xCE, M_ABS, F_DEC)
    MODIFY(0xCF, M_ABS, F_DCP)
    // 0xD0
    BRANCH(0xD0, nz & 0xFF)
    READ_P(0xD1, M_IZY_R, DO_CMP)
    MODIFY(0xD3, M_IZY, F_DCP)
    READ_Z(0xD4, M_ZPX, DO_NOP)
    READ_Z(0xD5, M_ZPX, DO_CMP)
    MODIFY_Z(0xD6, M_ZPX, F_DEC)
    MODIFY_Z(0xD7, M_ZPX, F_DCP)
    IMPLIED(0xD8, rp &= ~uint32_t(FLAG_D))
    READ_P(0xD9, M_ABY_R, DO_CMP)
    IMPLIED(0xDA, (void)0)
    MODIFY(0xDB, M_ABY, F_DCP)
    READ_P(0xDC, M_ABX_R, DO_NOP)
    READ_P(0xDD, M_ABX_R, DO_CMP)
    MODIFY(0xDE, M_ABX, F_DEC)
    MODIFY(0xDF, M_ABX, F_DCP)
    // 0xE0
    READ(0xE0, M_IMM, DO_CPX)
    READ(0xE1, M_IZX, DO_SBC)
    READ(0xE2, M_IMM, DO_NOP)
    MODIFY(0xE3, M_IZX, F_ISC)
    READ_Z(0xE4, M_ZP, DO_CPX)
    READ_Z(0xE5, M_ZP, DO_SBC)
    MODIFY_Z(0xE6, M_ZP, F_INC)
    MODIFY_Z(0xE7, M_ZP, F_ISC)
    IMPLIED(0xE8, (rx = uint8_t(rx + 1), nz = rx))
    READ(0xE9, M_IMM, DO_SBC)
    IMPLIED(0xEA, (void)0)
    READ(0xEB, M_IMM, DO_SBC)
    READ(0xEC, M_ABS, DO_CPX)
    READ(0xED, M_ABS, DO_SBC)
    MODIFY(0xEE, M_ABS, F_INC)
    MODIFY(0xEF, M_ABS, F_ISC)
    // 0xF0
    BRANCH(0xF0, !(nz & 0xFF))
    READ_P(0xF1, M_IZY_R, DO_SBC)
    MODIFY(0xF3, M_IZY, F_ISC)
    READ_Z(0xF4, M_ZPX, DO_NOP)
    READ_Z(0xF5, M_ZPX, DO_SBC)
    MODIFY_Z(0xF6, M_ZPX, F_INC)
    MODIFY_Z(0xF7, M_ZPX, F_ISC)
    IMPLIED(0xF8, rp |= FLAG_D)
    READ_P(0xF9, M_ABY_R, DO_SBC)
    IMPLIED(0xFA, (void)0)
    MODIFY(0xFB, M_ABY, F_ISC)
    READ_P(0xFC, M_ABX_R, DO_NOP)
    READ_P(0xFD, M_ABX_R, DO_SBC)
    MODIFY(0xFE, M_ABX, F_INC)
    MODIFY(0xFF, M_ABX, F_ISC)

    // The chip stops on the opcode until the next reset, and time goes on passing:
    // with waits, every further pass to the limit at once.
    L_0x02 : L_0x12 : L_0x22 : L_0x32 : L_0x42 : L_0x52 : L_0x62 : L_0x72 : L_0x92 : L_0xB2 : L_0xD2 : L_0xF2 : {
        jammed = true;
        last_op = ram[rpc + BIAS];
        last_cycles = 2;
        left -= 8;
        if (waits && left > 0) left -= (left + 7) / 8 * 8;
        if (left <= 0) goto done;
        DISPATCH();
    }

    // The unstable and magic-constant opcodes, stepwise; the run ends after them,
    // as their writes cannot stop it.
    L_0x0B : L_0x2B : L_0x4B : L_0x6B : L_0x8B : L_0x93 : L_0x9B : L_0x9C : L_0x9E : L_0x9F : L_0xAB : L_0xBB :
    L_0xCB : {
        SAVE_REGISTERS();
        instruction_clock = CLOCK;
        return instruction_clock + 4 * execute_stepwise();
    }

// PC past 0xFFFF wraps; an instruction starting at 0x0282-0x0287 may have a byte
// on the timer registers.
odd_pc : {
    const uint32_t at_ = uint16_t(rpc + BIAS);
    rpc = at_ - BIAS;
    if (at_ - 0x0282u < 6u) goto through_bus;
    goto* TABLE[ram[at_]];
}

through_bus : {
    SAVE_REGISTERS();
    instruction_clock = CLOCK;
    return instruction_clock + 4 * execute_through_bus();
}

// A taken branch back over a load: perhaps a polling loop.
poll : {
    if (!waits || !POLL_START[ram[uint16_t(rpc + BIAS)]]) DISPATCH();
    SAVE_REGISTERS();
    const uint32_t waited = wait(CLOCK, limit);
    if (waited >= limit) return waited;
    DISPATCH();
}

done:
    // Stored before the hook, which reads neither, so that they need not be kept
    // across its call.
    opcode = uint8_t(last_op);
    cycles = last_cycles;
    // At the DMA's start and the line's end the run may do the frame's work itself
    // and go on, its registers in place.
    if (limit == hook_clock && hook_clock) {
        const uint32_t next_limit = line_hook();
        if (next_limit) {
            left += int32_t(next_limit + hook_shift - limit);
            limit = next_limit;
            if (left > 0) DISPATCH();
        }
    }
    SAVE_REGISTERS();
    return CLOCK;
}

PollLoop poll_loop;

bool find_poll_loop() {
    const uint8_t* ram = Memory::ram_array;
    uint32_t start = pc;
    if (!is_poll_load(ram[start])) {
        // On the branch, after a load: the loop's start is where it goes.
        if (ram[pc] != 0x10 && ram[pc] != 0x30) return false;
        start = uint16_t(pc + 2 + int8_t(ram[uint16_t(pc + 1)]));
        if (!is_poll_load(ram[start])) return false;
    }
    // Code among the timer registers reads differently; one at the top of memory
    // would wrap, and is simply run.
    if ((start & 0xFF00) == 0x0200 || start > 0xFFFB) return false;
    const uint8_t load = ram[start];
    const bool absolute = load & 0x08;  // 0x2C and 0xAD; 0x24 and 0xA5 are zero page
    const uint32_t reg = absolute ? uint32_t(ram[start + 1] | ram[start + 2] << 8) : ram[start + 1];
    const uint32_t branch = start + (absolute ? 3 : 2);
    const uint8_t condition = ram[branch];
    const uint16_t after = uint16_t(branch + 2);
    if ((condition != 0x10 && condition != 0x30) || uint16_t(after + int8_t(ram[branch + 1])) != start ||
        (pc != start && pc != branch))
        return false;
    uint16_t source;
    if (reg == 0x0028) source = 0x0028;
    else if (condition == 0x10 && (reg == 0x0285 || reg == 0x0287)) source = 0x0285;
    else return false;
    PollLoop& l = poll_loop;
    l.start = start;
    l.branch = branch;
    __builtin_memcpy(&l.code, ram + start, 4);
    l.last = branch + 1;
    l.last_byte = ram[branch + 1];
    l.source = source;
    l.reg = uint16_t(reg);
    l.load = load;
    l.condition = condition;
    l.load_cycles = absolute ? 4 : 3;
    l.branch_cycles = ((start ^ after) & 0xFF00) ? 4 : 3;
    l.pass = uint8_t(4 * (l.load_cycles + l.branch_cycles));
    l.on_set = condition == 0x30;
    l.bit = !(load & 0x80);
    return true;
}

namespace {

// The kept loop is the one at PC, as its code still reads.
__attribute__((always_inline)) inline bool poll_loop_kept() {
    const PollLoop& l = poll_loop;
    if (pc != l.start && pc != l.branch) return false;
    const uint8_t* ram = Memory::ram_array;
    struct __attribute__((packed, may_alias)) Word {
        uint32_t v;
    };
    return reinterpret_cast<const Word*>(ram + l.start)->v == l.code && ram[l.last] == l.last_byte;
}

// The wait on poll_loop, which is the loop at PC.
__attribute__((always_inline)) inline uint32_t wait_on_kept(uint32_t clock, uint32_t limit) {
    const PollLoop& l = poll_loop;
    const uint8_t m = Memory::ram_array[l.source];
    if (bool(m & FLAG_N) != l.on_set) return clock;  // it falls through at once
    const uint32_t load_cycles = l.load_cycles, branch_cycles = l.branch_cycles;
    if (pc == l.branch) {
        // The branch goes back only if the flags from before say so.
        if (bool(p & FLAG_N) != l.on_set) return clock;
        clock += 4 * branch_cycles;
        pc = uint16_t(l.start);
        if (clock >= limit) {
            opcode = l.condition;
            cycles = branch_cycles;
            return clock;
        }
    }
    if (l.bit) {
        p = uint8_t((p & ~(FLAG_N | FLAG_V | FLAG_Z)) | (m & (FLAG_N | FLAG_V)) | ((a & m) ? 0 : FLAG_Z));
    } else {
        a = m;
        p = uint8_t((p & ~(FLAG_N | FLAG_Z)) | (m & FLAG_N) | (m ? 0 : FLAG_Z));
    }
    address = l.reg;
    const uint32_t pass = l.pass;
    if (pass == 0) __builtin_unreachable();  // no test for a division by zero
    clock += (limit - clock - 1) / pass * pass;
    clock += 4 * load_cycles;
    if (clock >= limit) {
        pc = uint16_t(l.branch);
        opcode = l.load;
        cycles = load_cycles;
        return clock;
    }
    clock += 4 * branch_cycles;
    pc = uint16_t(l.start);
    opcode = l.condition;
    cycles = branch_cycles;
    return clock;
}

// Decoding is kept out of the way: a kept loop takes no call.
__attribute__((noinline)) uint32_t wait_decoding(uint32_t clock, uint32_t limit) {
    return find_poll_loop() ? wait_on_kept(clock, limit) : clock;
}

}  // namespace

template <uint32_t... N>
constexpr std::array<bool, sizeof...(N)> wait_opcodes(std::integer_sequence<uint32_t, N...>) {
    return {{may_wait_on(uint8_t(N))...}};
}

constexpr std::array<bool, 256> MAY_WAIT = wait_opcodes(std::make_integer_sequence<uint32_t, 256>{});

__attribute__((noinline)) uint32_t wait_on_kept_loop(uint32_t clock, uint32_t limit) {
    return wait_on_kept(clock, limit);
}

__attribute__((noinline)) uint32_t wait(uint32_t clock, uint32_t limit) {
    if (clock >= limit) return clock;
    if (!poll_loop_kept()) return MAY_WAIT[Memory::ram_array[pc]] ? wait_decoding(clock, limit) : clock;
    return wait_on_kept(clock, limit);
}

uint32_t execute_instruction() {
    const uint32_t start = instruction_clock;
    return (run(start, start + 1, false) - start) / 4;
}

uint32_t reset() {
    p = FLAG_U | FLAG_I | FLAG_Z;
    pc = vector(0xFFFC);
    jammed = false;
    return 6;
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
