// mkfont: turns a 6x10 PCF bitmap font (gzip-compressed, as X11 installs them)
// into the C++ glyph table of app/font6x10.cpp.
//
//   mkfont /usr/share/fonts/X11/misc/6x10-ISO8859-1.pcf.gz > app/font6x10.cpp
//
// Glyph c sits at byte c * 10, one byte per row from top to bottom, pixels in
// bits 5 (leftmost) to 0. Codes the font has no glyph for stay blank.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int CELL_WIDTH = 6;
constexpr int CELL_HEIGHT = 10;

// Table types are single-bit values, matched by equality against the type field of a directory
// entry.
constexpr uint32_t PCF_ACCELERATORS = 1u << 1;
constexpr uint32_t PCF_METRICS = 1u << 2;
constexpr uint32_t PCF_BITMAPS = 1u << 3;
constexpr uint32_t PCF_BDF_ENCODINGS = 1u << 5;
constexpr uint32_t PCF_BDF_ACCELERATORS = 1u << 8;

// Everything above the low byte selects a table's layout. The low byte holds glyph padding, byte
// order, bit order and scan unit, so it must be masked off before comparing layouts.
constexpr uint32_t PCF_FORMAT_MASK = 0xFFFFFF00u;
constexpr uint32_t PCF_COMPRESSED_METRICS = 0x100u;
constexpr uint32_t PCF_GLYPH_PAD_MASK = 3u;
constexpr uint32_t PCF_BYTE_MSB = 1u << 2;
constexpr uint32_t PCF_BIT_MSB = 1u << 3;
constexpr uint32_t PCF_SCAN_UNIT_SHIFT = 4;

// Pixel extents relative to the glyph origin: right is exclusive, so a bitmap row has right - left
// pixels, and ascent + descent gives the number of rows. Rendering doesn't use width.
struct Metrics {
    int left, right, width, ascent, descent;
};

// The table readers use only offset from here and take the format from the word at the start of
// the table itself.
struct TableEntry {
    uint32_t type, format, size, offset;
};

bool read_gzip(const char* path, std::vector<uint8_t>& out) {
    gzFile file = gzopen(path, "rb");
    if (!file) return false;
    uint8_t chunk[16384];
    int n;
    while ((n = gzread(file, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + n);
    bool ok = n == 0;
    gzclose(file);
    return ok;
}

// Bounds-checked reader of one table; each table says its own byte order.
class Reader {
public:
    Reader(const std::vector<uint8_t>& data, size_t pos) : data_(data), pos_(pos) {}
    bool ok() const { return ok_; }
    void set_big_endian(bool big) { big_ = big; }
    size_t pos() const { return pos_; }
    void seek(size_t pos) { pos_ = pos; }

    // The result is unsigned and wide, so callers that need a signed value must convert it
    // themselves.
    uint32_t u8() {
        if (pos_ + 1 > data_.size()) return fail();
        return data_[pos_++];
    }
    uint32_t u16() {
        if (pos_ + 2 > data_.size()) return fail();
        const uint8_t* p = &data_[pos_];
        pos_ += 2;
        // Bytes 01 02 read as 0x0102 (258) in big-endian order and as 0x0201 (513) in
        // little-endian order.
        return big_ ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    }
    uint32_t u32() {
        if (pos_ + 4 > data_.size()) return fail();
        const uint8_t* p = &data_[pos_];
        pos_ += 4;
        // The top byte is widened to uint32_t first, because a value of 0x80 or more shifted left
        // by 24 would not fit in an int.
        return big_ ? (uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
                    : (uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
    }
    // The format word that starts every table is always little-endian.
    uint32_t format() {
        bool big = big_;
        big_ = false;
        uint32_t f = u32();
        big_ = big;
        return f;
    }

private:
    // Failure is sticky: ok_ is never set back, and moving to the end makes the following reads
    // fail too. Callers can therefore read several fields, getting zeros past the end, and check
    // ok() once before trusting them.
    uint32_t fail() {
        ok_ = false;
        pos_ = data_.size();
        return 0;
    }
    // Held by reference, so the vector must outlive the reader.
    const std::vector<uint8_t>& data_;
    size_t pos_;
    // Little-endian is the default that main relies on for the file header and table directory.
    bool big_ = false;
    bool ok_ = true;
};

// Returns the first match, or null. The pointer refers into the vector, which must not be resized
// while it is in use.
const TableEntry* find_table(const std::vector<TableEntry>& tables, uint32_t type) {
    for (const TableEntry& t : tables)
        if (t.type == type) return &t;
    return nullptr;
}

bool read_metrics(const std::vector<uint8_t>& data, const TableEntry& t, std::vector<Metrics>& out) {
    Reader r(data, t.offset);
    uint32_t format = r.format();
    r.set_big_endian(format & PCF_BYTE_MSB);
    bool compressed = (format & PCF_FORMAT_MASK) == PCF_COMPRESSED_METRICS;
    uint32_t count = compressed ? r.u16() : r.u32();
    // Checked before the resize, so a damaged 32-bit count cannot ask for a huge allocation.
    if (!r.ok() || count > 65536) return false;
    out.resize(count);
    for (Metrics& m : out) {
        if (compressed) {
            // Compressed metrics are bytes biased by 0x80: 0x86 is 134 - 128 = 6, and 0x7E is -2.
            m.left = int(r.u8()) - 0x80;
            m.right = int(r.u8()) - 0x80;
            m.width = int(r.u8()) - 0x80;
            m.ascent = int(r.u8()) - 0x80;
            m.descent = int(r.u8()) - 0x80;
        } else {
            // The cast restores the sign, so 0xFFFE becomes -2.
            m.left = int16_t(r.u16());
            m.right = int16_t(r.u16());
            m.width = int16_t(r.u16());
            m.ascent = int16_t(r.u16());
            m.descent = int16_t(r.u16());
            // Read only to move on to the next entry.
            r.u16();  // attributes
        }
    }
    return r.ok();
}

bool read_font_ascent(const std::vector<uint8_t>& data, const TableEntry& t, int& ascent) {
    Reader r(data, t.offset);
    uint32_t format = r.format();
    r.set_big_endian(format & PCF_BYTE_MSB);
    for (int i = 0; i < 8; ++i) r.u8();  // flags and padding
    ascent = int32_t(r.u32());
    return r.ok();
}

// Maps byte codes 0..255 to glyph indices; -1 where the font has none.
bool read_encodings(const std::vector<uint8_t>& data, const TableEntry& t, int (&glyph_of)[256]) {
    Reader r(data, t.offset);
    uint32_t format = r.format();
    r.set_big_endian(format & PCF_BYTE_MSB);
    // The four bounds must be read in this order; separate declarators are evaluated left to
    // right.
    int min2 = int(r.u16()), max2 = int(r.u16());
    int min1 = int(r.u16()), max1 = int(r.u16());
    r.u16();  // default char
    if (!r.ok() || max2 < min2 || max1 < min1) return false;
    for (int& g : glyph_of) g = -1;
    // Single-byte codes live in the row of first byte 0, if the font has that row.
    if (min1 != 0) return true;
    // The table has one index per code, starting at min2, so each must be read even when it is
    // 0xFFFF (no glyph). With min2 = 32, the first index belongs to code 32. The 256 limit keeps
    // writes inside glyph_of.
    for (int code = min2; code <= max2 && code < 256; ++code) {
        uint32_t index = r.u16();
        if (!r.ok()) return false;
        if (index != 0xFFFF) glyph_of[code] = int(index);
    }
    return true;
}

// Swaps nibbles, then bit pairs, then single bits: 0x16 becomes 0x61, 0x94 and finally 0x68.
uint8_t reverse_bits(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

struct Bitmaps {
    uint32_t format;
    // Start of each glyph in bits, with the same glyph index as the metrics.
    std::vector<uint32_t> offsets;
    std::vector<uint8_t> bits;  // normalised: most significant bit and byte first
};

bool read_bitmaps(const std::vector<uint8_t>& data, const TableEntry& t, Bitmaps& out) {
    Reader r(data, t.offset);
    out.format = r.format();
    r.set_big_endian(out.format & PCF_BYTE_MSB);
    uint32_t count = r.u32();
    if (!r.ok() || count > 65536) return false;
    out.offsets.resize(count);
    for (uint32_t& o : out.offsets) o = r.u32();
    uint32_t sizes[4];
    for (uint32_t& s : sizes) s = r.u32();
    // The table lists four total sizes, one per possible row padding; the low two format bits pick
    // the one that applies to the stored data.
    uint32_t size = sizes[out.format & PCF_GLYPH_PAD_MASK];
    // The whole bitmap block must lie inside the file before iterators to its end are formed.
    if (!r.ok() || r.pos() + size > data.size()) return false;
    out.bits.assign(data.begin() + long(r.pos()), data.begin() + long(r.pos() + size));

    const bool bit_msb = out.format & PCF_BIT_MSB;
    const bool byte_msb = out.format & PCF_BYTE_MSB;
    // Scan unit in bytes, 1 to 8. With a unit of 4, the swap below exchanges bytes 0 and 3, and 1
    // and 2.
    const uint32_t unit = 1u << ((out.format >> PCF_SCAN_UNIT_SHIFT) & 3);
    if (!bit_msb)
        for (uint8_t& b : out.bits) b = reverse_bits(b);
    // Bytes of a scan unit are stored in bit order unless the byte order says otherwise.
    if (bit_msb != byte_msb && unit > 1)
        for (size_t i = 0; i + unit <= out.bits.size(); i += unit)
            for (uint32_t a = 0, b = unit - 1; a < b; ++a, --b) std::swap(out.bits[i + a], out.bits[i + b]);
    return true;
}

// Draws one glyph into a cell the caller has zeroed, since pixels are only ever ORed in. Anything
// falling outside the 6x10 cell is clipped.
void render_glyph(const Metrics& m, const Bitmaps& bm, uint32_t offset, int font_ascent,
                  uint8_t (&cell)[CELL_HEIGHT]) {
    const int width = m.right - m.left;
    const int rows = m.ascent + m.descent;
    const uint32_t pad = 1u << (bm.format & PCF_GLYPH_PAD_MASK);
    const uint32_t row_bytes = (uint32_t(width < 0 ? 0 : width) + 7) / 8;
    // Rows are padded to a multiple of pad bytes: 6 pixels need 1 byte, but with pad 4 each row
    // starts 4 bytes after the last.
    const uint32_t stride = (row_bytes + pad - 1) / pad * pad;
    for (int row = 0; row < rows; ++row) {
        // Aligns baselines: with a font ascent of 8, a glyph of ascent 7 starts at row 1.
        int y = font_ascent - m.ascent + row;
        if (y < 0 || y >= CELL_HEIGHT) continue;
        for (int col = 0; col < width; ++col) {
            int x = m.left + col;
            if (x < 0 || x >= CELL_WIDTH) continue;
            size_t at = offset + size_t(row) * stride + size_t(col / 8);
            // Offsets come straight from the file and are not checked in read_bitmaps, so this
            // keeps a bad one from reading past the data.
            if (at >= bm.bits.size()) continue;
            // The 0x80 mask depends on the bit order read_bitmaps normalised to. In the cell, x =
            // 0 sets 0x20 and x = 5 sets 0x01.
            if (bm.bits[at] & (0x80 >> (col % 8))) cell[y] |= uint8_t(1 << (CELL_WIDTH - 1 - x));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FONT.pcf.gz > font6x10.cpp\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> data;
    if (!read_gzip(argv[1], data)) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    Reader header(data, 0);
    // The size test covers the 4-byte signature and the table count, and must come before memcmp
    // reads the data.
    if (data.size() < 8 || std::memcmp(data.data(), "\1fcp", 4) != 0) {
        std::fprintf(stderr, "%s: not a PCF font\n", argv[1]);
        return 1;
    }
    header.seek(4);
    uint32_t table_count = header.u32();
    if (!header.ok() || table_count > 64) {
        std::fprintf(stderr, "%s: bad table directory\n", argv[1]);
        return 1;
    }
    std::vector<TableEntry> tables(table_count);
    for (TableEntry& t : tables) {
        t.type = header.u32();
        t.format = header.u32();
        t.size = header.u32();
        t.offset = header.u32();
        if (t.offset >= data.size()) header.seek(data.size() + 1);
    }
    if (!header.ok()) {
        std::fprintf(stderr, "%s: bad table directory\n", argv[1]);
        return 1;
    }

    const TableEntry* metrics_table = find_table(tables, PCF_METRICS);
    const TableEntry* bitmaps_table = find_table(tables, PCF_BITMAPS);
    const TableEntry* encodings_table = find_table(tables, PCF_BDF_ENCODINGS);
    const TableEntry* accel_table = find_table(tables, PCF_BDF_ACCELERATORS);
    // The BDF accelerators take precedence; the plain ones are only a fallback.
    if (!accel_table) accel_table = find_table(tables, PCF_ACCELERATORS);
    std::vector<Metrics> metrics;
    Bitmaps bitmaps;
    int glyph_of[256];
    int font_ascent = 0;
    // Short-circuiting matters: the null tests come before the dereferences, and glyph_of is
    // uninitialised until read_encodings succeeds. All parsing finishes before the first printf,
    // so a bad font leaves standard output empty.
    if (!metrics_table || !bitmaps_table || !encodings_table || !accel_table ||
        !read_metrics(data, *metrics_table, metrics) || !read_bitmaps(data, *bitmaps_table, bitmaps) ||
        !read_encodings(data, *encodings_table, glyph_of) ||
        !read_font_ascent(data, *accel_table, font_ascent)) {
        std::fprintf(stderr, "%s: missing or damaged tables\n", argv[1]);
        return 1;
    }

    std::printf("// Generated by tools/mkfont from the public-domain misc-fixed 6x10 font of\n"
                "// Debian's xfonts-base, /usr/share/fonts/X11/misc/6x10-ISO8859-1.pcf.gz.\n"
                "// Glyph c at byte c * 10, rows top to bottom, pixels in bits 5 (left) to 0.\n"
                "#include <cstdint>\n\n"
                "extern const uint8_t FONT_6X10[256 * 10];\n\n"
                "const uint8_t FONT_6X10[256 * 10] = {\n");
    // Writing all 256 codes in order, ten bytes each, is what puts glyph c at c * 10 and fills the
    // declared 2560 bytes.
    for (int code = 0; code < 256; ++code) {
        uint8_t cell[CELL_HEIGHT] = {};
        int g = glyph_of[code];
        // Indices from the encoding table are unchecked until here and must fit both arrays.
        // Otherwise the cell stays zero and prints as a blank glyph.
        if (g >= 0 && size_t(g) < metrics.size() && size_t(g) < bitmaps.offsets.size())
            render_glyph(metrics[size_t(g)], bitmaps, bitmaps.offsets[size_t(g)], font_ascent, cell);
        std::printf("   ");
        for (uint8_t row : cell) std::printf(" 0x%02X,", row);
        // Other codes are shown by number only; a raw newline, for example, would break out of the
        // generated comment.
        if (code >= 0x20 && code < 0x7F && code != '\\')
            std::printf("  // %3d '%c'\n", code, code);
        else
            std::printf("  // %3d\n", code);
    }
    std::printf("};\n");
    return 0;
}
