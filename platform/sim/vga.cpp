/*
 * Emulates the registers and bit planes of a VGA and turns them into displayed dots. Port writes
 * only store register values; memory accesses and the shown functions decode those registers
 * afresh at each call. A processor access goes through window_offset, then plane_address, then the
 * read or write logic, and each answered read fills the latches that later writes combine with.
 * The display side works out a position from the start address and row length and reads the planes
 * without changing any state. Plane offsets are cut to 16 bits, which keeps them inside the
 * 65536-byte planes.
 */
#include "platform/sim/vga.h"

#include "platform/hw/vga.h"

namespace sim {

namespace {

// One row per BIOS mode. The rows are initialised by position, so the field order here must match
// the order of the numbers in mode_tables. Of the attribute controller only the mode control value
// is kept; set_mode fills in the rest.
struct ModeTable {
    uint8_t mode;
    uint8_t misc;
    uint8_t seq[vga::seq::count];
    uint8_t crtc[vga::crtc::count];
    uint8_t gc[vga::gc::count];
    uint8_t attr_mode;
};

// Register values of the standard BIOS mode tables.
const ModeTable mode_tables[] = {
    {0x12, 0xE3, {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}, 0x01},
    {0x10, 0xA3, {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}, 0x01},
    {0x6A, 0xE3, {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x7F, 0x63, 0x64, 0x82, 0x6B, 0x1B, 0x72, 0xF0, 0x00, 0x60, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x58, 0x8C, 0x57, 0x32, 0x00, 0x58, 0x72, 0xE3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}, 0x01},
    {0x03, 0x67, {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x0F, 0xFF}, 0x0C},
    {0x13, 0x63, {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}, 0x41},
};

// The 16 palette registers of the BIOS's 16-colour modes (EGA colours).
const uint8_t default_palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Rotates within eight bits: 01h by 1 gives 80h. For n = 0 both shifts are 0 and v comes back
// unchanged.
uint8_t rotate_right(uint8_t v, unsigned n) {
    n &= 7;
    return static_cast<uint8_t>((v >> n) | (v << ((8 - n) & 7)));
}

}  // namespace

Vga::Vga() {
    // The planes need their full size before set_mode runs, because it only fills the bytes that
    // exist and does not resize.
    for (auto& p : planes) p.assign(0x10000, 0);
    set_mode(0x12);
}

// Looks the mode up by its exact number, so a caller has to strip the "keep memory" bit 7 first.
// The latches, the DAC positions and the CRTC, sequencer and graphics indices keep their values.
bool Vga::set_mode(uint8_t mode) {
    for (const ModeTable& t : mode_tables) {
        if (t.mode != mode) continue;
        misc_output = t.misc;
        for (int i = 0; i < 5; ++i) seq[i] = t.seq[i];
        for (int i = 0; i < vga::crtc::count; ++i) crtc[i] = t.crtc[i];
        for (int i = 0; i < vga::gc::count; ++i) gc[i] = t.gc[i];
        // Mode 13h gets an identity palette; the other modes map their 16 colours to EGA colour
        // numbers, such as 6 to 14h.
        for (int i = 0; i < vga::attr::palette_count; ++i)
            attr[i] = mode == 0x13 ? static_cast<uint8_t>(i) : default_palette[i];
        attr[vga::attr::mode_control] = t.attr_mode;
        attr[vga::attr::overscan] = 0;
        attr[0x12] = 0x0F;
        attr[0x13] = 0;
        attr[0x14] = 0;
        attr_index = 0x20;
        attr_expects_data = false;
        // The 64 EGA colours: bits 2,1,0 give 2/3 of red, green, blue and
        // bits 5,4,3 one third more.
        for (int i = 0; i < 256; ++i) {
            // The 64 colours repeat four times over the 256 entries. Entry 14h has bits 4 and 2
            // set, which gives red 42, green 21, blue 0: the EGA brown.
            int c = i & 0x3F;
            dac[i][0] = static_cast<uint8_t>((c >> 2 & 1) * 42 + (c >> 5 & 1) * 21);
            dac[i][1] = static_cast<uint8_t>((c >> 1 & 1) * 42 + (c >> 4 & 1) * 21);
            dac[i][2] = static_cast<uint8_t>((c & 1) * 42 + (c >> 3 & 1) * 21);
        }
        pixel_mask = 0xFF;
        for (auto& p : planes) std::fill(p.begin(), p.end(), 0);
        return true;
    }
    return false;
}

// The number of the last displayed scan line, ten bits spread over two registers. Mode 12h has DFh
// and overflow 3Eh, whose bit 1 adds 100h: 1DFh = 479, so 480 lines are shown.
uint16_t Vga::vertical_display_end() const {
    uint8_t overflow = crtc[vga::crtc::overflow];
    return static_cast<uint16_t>(crtc[vga::crtc::vertical_display_end] | (overflow >> 1 & 1) << 8 | (overflow >> 6 & 1) << 9);
}

// The last scan line before the split, with bit 8 in the overflow register and bit 9 in the
// maximum scan line register. The mode tables give 3FFh, beyond the last displayed line, so no
// split shows.
uint16_t Vga::line_compare() const {
    return static_cast<uint16_t>(crtc[vga::crtc::line_compare] | (crtc[vga::crtc::overflow] >> 4 & 1) << 8 |
                                 (crtc[vga::crtc::max_scan_line] >> 6 & 1) << 9);
}

// Writes the array directly and so works even while registers 00h-07h are protected against port
// writes. Only bits 1 and 6 of the overflow register change, since its other bits belong to other
// values; bits of v above 9 are dropped.
void Vga::set_vertical_display_end(uint16_t v) {
    crtc[vga::crtc::vertical_display_end] = static_cast<uint8_t>(v);
    uint8_t& overflow = crtc[vga::crtc::overflow];
    overflow = static_cast<uint8_t>((overflow & ~0x42) | (v >> 8 & 1) << 1 | (v >> 9 & 1) << 6);
}

void Vga::set_line_compare(uint16_t v) {
    crtc[vga::crtc::line_compare] = static_cast<uint8_t>(v);
    uint8_t& overflow = crtc[vga::crtc::overflow];
    uint8_t& max_scan_line = crtc[vga::crtc::max_scan_line];
    overflow = static_cast<uint8_t>((overflow & ~0x10) | (v >> 8 & 1) << 4);
    max_scan_line = static_cast<uint8_t>((max_scan_line & ~0x40) | (v >> 9 & 1) << 6);
}

void Vga::set_start_address(uint16_t v) {
    crtc[vga::crtc::start_address_high] = static_cast<uint8_t>(v >> 8);
    crtc[vga::crtc::start_address_low] = static_cast<uint8_t>(v);
}

// Goes straight to the planes, past the Map Mask, the latches and the write modes. For x = 10 it
// touches bit 20h of byte row + 1; bits of the colour above 3 are ignored.
void Vga::set_pixel(uint16_t row, uint16_t x, uint8_t colour) {
    uint16_t off = static_cast<uint16_t>(row + x / 8);
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    for (int p = 0; p < 4; ++p) {
        if (colour >> p & 1) planes[p][off] |= bit;
        else planes[p][off] &= static_cast<uint8_t>(~bit);
    }
}

uint8_t Vga::pixel(uint16_t row, uint16_t x) const {
    uint16_t off = static_cast<uint16_t>(row + x / 8);
    uint8_t c = 0;
    for (int p = 0; p < 4; ++p) c |= static_cast<uint8_t>((planes[p][off] >> (7 - x % 8) & 1) << p);
    return c;
}

bool Vga::window_offset(uint32_t address, uint16_t& offset) const {
    // Graphics Controller Misc bits 3-2: A0000h 128 KiB, A0000h 64 KiB,
    // B0000h 32 KiB, B8000h 32 KiB.
    static const uint32_t base[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
    // Offsets have 16 bits, so in the 128 KiB mapping B0000h reaches the same bytes as A0000h.
    static const uint32_t size[4] = {0x20000, 0x10000, 0x8000, 0x8000};
    unsigned map = gc[vga::gc::misc] >> 2 & 3;
    if (address < base[map] || address >= base[map] + size[map]) return false;
    offset = static_cast<uint16_t>(address - base[map]);
    return true;
}

// The meaning of `plane` depends on the direction: a mask of planes for a write, a single plane
// number for a read. Chain-4 is tested first and overrides odd/even.
uint16_t Vga::plane_address(uint16_t offset, bool write, uint8_t& plane) const {
    uint8_t memory_mode = seq[vga::seq::memory_mode];
    if (memory_mode & 0x08) {
        plane = write ? static_cast<uint8_t>(seq[vga::seq::map_mask] & (1 << (offset & 3))) : static_cast<uint8_t>(offset & 3);
        return static_cast<uint16_t>(offset & ~3);
    }
    bool odd_even = write ? !(memory_mode & 0x04) : (gc[vga::gc::mode] & 0x10);
    if (odd_even) {
        if (write) plane = static_cast<uint8_t>(seq[vga::seq::map_mask] & ((offset & 1) ? 0x0A : 0x05));
        else plane = static_cast<uint8_t>((gc[vga::gc::read_map_select] & 2) | (offset & 1));
        // In mode 3 the character at offset 0 and its attribute at offset 1 both land at plane
        // address 0, in planes 0 and 1. Without chaining in GC Misc, the attribute would go to
        // address 1.
        return (gc[vga::gc::misc] & 0x02) ? static_cast<uint16_t>(offset & ~1) : offset;
    }
    plane = write ? seq[vga::seq::map_mask] : static_cast<uint8_t>(gc[vga::gc::read_map_select] & 3);
    return offset;
}

bool Vga::memory_read(uint32_t address, uint8_t& value) {
    uint16_t window;
    if (!window_offset(address, window)) {
        ++reads_outside_window;
        return false;
    }
    uint8_t plane;
    uint16_t off = plane_address(window, false, plane);
    // All four latches are loaded in either read mode, even though one plane at most is returned
    // directly. memory_write depends on this; a read outside the window leaves them alone.
    for (int p = 0; p < 4; ++p) latches[p] = planes[p][off];
    if (gc[vga::gc::mode] & 0x08) {
        // Read mode 1: a bit is set where every plane not masked out by
        // Colour Don't Care matches Colour Compare.
        uint8_t differ = 0;
        // With Colour Compare 5 and Colour Don't Care 0Fh, a result bit is 1 where planes 0 and 2
        // hold 1 and planes 1 and 3 hold 0. With Colour Don't Care 0 no plane is compared and the
        // result is FFh.
        for (int p = 0; p < 4; ++p) {
            if (!(gc[vga::gc::colour_dont_care] >> p & 1)) continue;
            uint8_t want = (gc[vga::gc::colour_compare] >> p & 1) ? 0xFF : 0x00;
            differ |= static_cast<uint8_t>(latches[p] ^ want);
        }
        value = static_cast<uint8_t>(~differ);
    } else {
        value = latches[plane];
    }
    return true;
}

// Builds a byte for each plane in the Map Mask: the write mode picks the source, the function
// combines it with the latch, and the bit mask chooses between that and the latch. The latches
// themselves do not change.
bool Vga::memory_write(uint32_t address, uint8_t value) {
    uint16_t window;
    if (!window_offset(address, window)) return false;
    uint8_t map_mask;
    uint16_t off = plane_address(window, true, map_mask);
    unsigned write_mode = gc[vga::gc::mode] & 3;
    unsigned function = gc[vga::gc::data_rotate] >> 3 & 3;
    uint8_t mask = gc[vga::gc::bit_mask];
    uint8_t rotated = rotate_right(value, gc[vga::gc::data_rotate] & 7);
    // In write mode 3 the processor's byte only narrows the bit mask; the colour comes from
    // Set/Reset.
    if (write_mode == 3) mask &= rotated;
    for (int p = 0; p < 4; ++p) {
        if (!(map_mask >> p & 1)) continue;
        uint8_t set_reset = (gc[vga::gc::set_reset] >> p & 1) ? 0xFF : 0x00;
        uint8_t v;
        switch (write_mode) {
        case 0: v = (gc[vga::gc::enable_set_reset] >> p & 1) ? set_reset : rotated; break;
        // Write mode 1 copies the latches whole, skipping the function and the bit mask, so one
        // read and one write move four planes' bytes.
        case 1: planes[p][off] = latches[p]; continue;
        case 2: v = (value >> p & 1) ? 0xFF : 0x00; break;
        default: v = set_reset; break;
        }
        switch (function) {
        case 1: v &= latches[p]; break;
        case 2: v |= latches[p]; break;
        case 3: v ^= latches[p]; break;
        default: break;
        }
        // Bits outside the mask come from the latch, not from the byte being overwritten, so a
        // program has to read the address first to preserve them. With mask 08h, v = FFh and latch
        // 81h, the result is 89h.
        planes[p][off] = static_cast<uint8_t>((v & mask) | (latches[p] & ~mask));
    }
    return true;
}

// Decided by the attribute mode control register alone: 01h in mode 12h is planar, 41h in mode 13h
// is 256 colours, 0Ch in mode 3 is text.
Vga::Shown Vga::shown() const {
    uint8_t mode = attr[vga::attr::mode_control];
    if (!(mode & 0x01)) return Shown::text;
    return (mode & 0x40) ? Shown::colour256 : Shown::planar16;
}

namespace {
// How often a row of memory is repeated on screen, with bit 7 doubling every line. Mode 13h has
// 41h: 1 + 1 = 2 scan lines per row.
uint16_t scan_lines_per_row(const std::array<uint8_t, vga::crtc::count>& crtc) {
    uint8_t m = crtc[vga::crtc::max_scan_line];
    return static_cast<uint16_t>(((m & 0x1F) + 1) * ((m & 0x80) ? 2 : 1));
}
}  // namespace

// Doubleword addressing takes precedence over byte addressing, and word addressing is what
// remains. Counter 1 becomes address 4 in mode 13h and address 2 in mode 3, which matches where
// chain-4 and odd/even put the processor's bytes.
uint16_t Vga::crtc_memory_address(uint16_t counter) const {
    if (crtc[vga::crtc::underline_location] & 0x40) return static_cast<uint16_t>(counter << 2);
    if (crtc[vga::crtc::mode_control] & 0x40) return counter;
    // Word addressing: bit 13 or 15 of the counter becomes address bit 0.
    unsigned wrap = (crtc[vga::crtc::mode_control] & 0x20) ? 15 : 13;
    return static_cast<uint16_t>(counter << 1 | (counter >> wrap & 1));
}

// Attribute bit 3 picks one of two font maps, each a 3-bit number whose top bit sits apart in the
// select register. Maps 0-3 start 16 KiB apart and maps 4-7 lie 8 KiB after them. A glyph takes 32
// bytes, so code 41h in map 0 starts at 820h.
uint16_t Vga::glyph_offset(uint8_t code, uint8_t attribute) const {
    uint8_t select = seq[vga::seq::character_map_select];
    unsigned map = (attribute & 0x08) ? ((select >> 2 & 3) | (select >> 3 & 4)) : ((select & 3) | (select >> 2 & 4));
    return static_cast<uint16_t>((map & 3) << 14 | (map >> 2) << 13 | code * 32);
}

// A character clock covers 4 pixels in 256 colours, so mode 13h gives 80 * 4 = 320; 9-dot text in
// mode 3 gives 720.
uint16_t Vga::shown_width() const {
    switch (shown()) {
    case Shown::colour256: return static_cast<uint16_t>(chars_per_line() * 4);
    case Shown::text: return static_cast<uint16_t>(chars_per_line() * ((seq[vga::seq::clocking_mode] & 1) ? 8 : 9));
    default: return static_cast<uint16_t>(chars_per_line() * 8);
    }
}

uint16_t Vga::shown_height() const {
    uint16_t scan_lines = static_cast<uint16_t>(vertical_display_end() + 1);
    switch (shown()) {
    case Shown::colour256: return static_cast<uint16_t>(scan_lines / scan_lines_per_row(crtc));
    case Shown::text: {
        uint16_t height = static_cast<uint16_t>((crtc[vga::crtc::max_scan_line] & 0x1F) + 1);
        uint16_t doubled = (crtc[vga::crtc::max_scan_line] & 0x80) ? 2 : 1;
        // The division and multiplication drop a partly shown last text row: 400 scan lines with
        // 16-line characters stay 400, while 410 would also give 400.
        return static_cast<uint16_t>(scan_lines / doubled / height * height);
    }
    default: return scan_lines;
    }
}

uint8_t Vga::shown_pixel(uint16_t x, uint16_t y) const {
    switch (shown()) {
    case Shown::planar16: {
        uint16_t split = static_cast<uint16_t>(line_compare() + 1);
        uint16_t row = y < split ? static_cast<uint16_t>(start_address() + y * row_bytes())
                                 : static_cast<uint16_t>((y - split) * row_bytes());
        return pixel(row, x);
    }
    case Shown::colour256: {
        uint16_t per_row = scan_lines_per_row(crtc);
        uint32_t scan = uint32_t(y) * per_row, split = uint32_t(line_compare()) + 1;
        uint16_t counter = scan < split ? static_cast<uint16_t>(start_address() + y * row_bytes())
                                        : static_cast<uint16_t>((scan - split) / per_row * row_bytes());
        // Neighbouring pixels lie in successive planes. In mode 13h, x = 5 on the top row is plane
        // 1, counter 1, address 4, the same byte that a chain-4 access to window offset 5 reaches.
        return planes[x & 3][crtc_memory_address(static_cast<uint16_t>(counter + x / 4))];
    }
    case Shown::text:
    default: {
        uint16_t height = static_cast<uint16_t>((crtc[vga::crtc::max_scan_line] & 0x1F) + 1);
        uint16_t dots = (seq[vga::seq::clocking_mode] & 1) ? 8 : 9;
        uint16_t counter = static_cast<uint16_t>(start_address() + (y / height) * row_bytes() + x / dots);
        uint16_t at = crtc_memory_address(counter);
        uint8_t code = planes[0][at], attribute = planes[1][at];
        uint8_t glyph = planes[2][static_cast<uint16_t>(glyph_offset(code, attribute) + y % height)];
        uint8_t mode = attr[vga::attr::mode_control];
        unsigned column = x % dots;
        // The font has only eight columns. The ninth is background, except that codes C0h-DFh
        // repeat the eighth when mode control bit 2 is set, so that line-drawing characters join
        // up.
        bool dot = column < 8 ? (glyph >> (7 - column) & 1) : ((mode & 0x04) && code >= 0xC0 && code <= 0xDF && (glyph & 1));
        // With blinking enabled, attribute bit 7 is the blink flag and not part of the colour: 9Fh
        // has background 1 with it and 9 without it.
        uint8_t background = (mode & 0x08) ? (attribute >> 4 & 7) : (attribute >> 4);
        return dot ? (attribute & 15) : background;
    }
    }
}

// Logs after the access, so the entry holds the value actually returned; ports that the adapter
// does not answer leave no entry.
bool Vga::port_in(uint16_t port, uint8_t& value) {
    if (!in(port, value)) return false;
    if (logging) log.push_back({false, port, value, machine().interrupts_enabled});
    return true;
}

bool Vga::port_out(uint16_t port, uint8_t value) {
    if (!out(port, value)) return false;
    if (logging) log.push_back({true, port, value, machine().interrupts_enabled});
    return true;
}

bool Vga::in(uint16_t port, uint8_t& value) {
    // The CRTC ports move with Misc Output bit 0, so they are compared at run time ahead of the
    // switch over the fixed ports.
    uint16_t crtc_port = crtc_base();
    if (port == crtc_port) {
        value = crtc_index;
    } else if (port == vga::data_port(crtc_port)) {
        value = crtc_index < crtc.size() ? crtc[crtc_index] : 0xFF;
    } else if (port == static_cast<uint16_t>(crtc_port + vga::input_status_from_crtc)) {
        // Input status 1 (3DAh/3BAh): resets the attribute flip-flop; the
        // retrace bits change at every read so that wait loops end.
        attr_expects_data = false;
        status_toggle_ ^= 0x09;
        value = status_toggle_;
    } else {
        switch (port) {
        case vga::attribute_port:
            value = (attr_expects_data && !attr_index_reads_in_data_state) ? 0 : attr_index;
            break;
        // Reading the data leaves the flip-flop as it is, unlike a read of input status 1.
        case vga::attribute_data_read: {
            uint8_t i = attr_index & vga::attr::index_mask;
            value = i < attr.size() ? attr[i] : 0;
            break;
        }
        case vga::sequencer_index: value = seq_index; break;
        case vga::data_port(vga::sequencer_index): value = seq_index < seq.size() ? seq[seq_index] : 0xFF; break;
        case vga::pixel_mask: value = pixel_mask; break;
        case vga::dac_read_index: value = dac_state_; break;
        case vga::dac_write_index: value = dac_write_index; break;
        case vga::dac_data:
            value = dac[dac_read_index][dac_read_component];
            // After blue the position moves on to the next entry's red, and the 8-bit index wraps
            // from 255 to 0. Reads and writes keep separate positions.
            if (++dac_read_component == 3) dac_read_component = 0, ++dac_read_index;
            break;
        case vga::misc_output_read: value = misc_output; break;
        case vga::graphics_index: value = gc_index; break;
        case vga::data_port(vga::graphics_index): value = gc_index < gc.size() ? gc[gc_index] : 0xFF; break;
        default: return false;
        }
    }
    return true;
}

bool Vga::out(uint16_t port, uint8_t value) {
    uint16_t crtc_port = crtc_base();
    if (port == crtc_port) {
        crtc_index = static_cast<uint8_t>(value & 0x3F);
    } else if (port == vga::data_port(crtc_port)) {
        // An index without a register still counts as answered; the value is dropped, and reading
        // it gives FFh.
        if (crtc_index >= crtc.size()) return true;
        // Register 11h bit 7 protects 00h-07h, all but the line compare's
        // bit 8 in register 07h.
        if ((crtc[vga::crtc::vertical_retrace_end] & 0x80) && crtc_index <= vga::crtc::overflow) {
            // Every table in mode_tables sets the protection bit, so after set_mode a program has
            // to clear it in register 11h before it can change these registers.
            uint8_t& overflow = crtc[vga::crtc::overflow];
            if (crtc_index == vga::crtc::overflow) overflow = static_cast<uint8_t>((overflow & ~0x10) | (value & 0x10));
            return true;
        }
        crtc[crtc_index] = value;
    } else {
        switch (port) {
        case vga::attribute_port:
            if (!attr_expects_data) {
                // Bit 5 is kept along with the index because display_enabled reads it: an index
                // written without it turns the display off.
                attr_index = static_cast<uint8_t>(value & 0x3F);
            } else if ((attr_index & vga::attr::index_mask) < attr.size()) {
                attr[attr_index & vga::attr::index_mask] = value;
            }
            // Toggles even when the data had no register to go to, so that index and data writes
            // stay in step.
            attr_expects_data = !attr_expects_data;
            break;
        case vga::misc_output_write: misc_output = value; break;
        case vga::sequencer_index: seq_index = static_cast<uint8_t>(value & 7); break;
        case vga::data_port(vga::sequencer_index): if (seq_index < seq.size()) seq[seq_index] = value; break;
        case vga::pixel_mask: pixel_mask = value; break;
        case vga::dac_read_index: dac_read_index = value, dac_read_component = 0, dac_state_ = 3; break;
        case vga::dac_write_index: dac_write_index = value, dac_write_component = 0, dac_state_ = 0; break;
        case vga::dac_data:
            // Each component takes effect at once, without waiting for the third. After write
            // index 5, six data writes fill entries 5 and 6.
            dac[dac_write_index][dac_write_component] = static_cast<uint8_t>(value & 0x3F);
            if (++dac_write_component == 3) dac_write_component = 0, ++dac_write_index;
            break;
        case vga::graphics_index: gc_index = static_cast<uint8_t>(value & 0x0F); break;
        case vga::data_port(vga::graphics_index): if (gc_index < gc.size()) gc[gc_index] = value; break;
        default: return false;
        }
    }
    return true;
}

}  // namespace sim
