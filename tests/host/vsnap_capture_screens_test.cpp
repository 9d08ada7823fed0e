// The screen reader on 256-colour and text screens, and the adapter state
// that every kind of capture leaves: VSNAP.EXE's own reader runs on the
// core against the simulated VGA, whose model of what the screen shows
// (sim::Vga::shown_pixel) gives the expected pictures.
#include <functional>
#include <map>

#include "tests/host/vsnap_capture_fixture.h"

namespace {

using vsnap_test::CaptureMachine;

using Bmp = vsnap_test::CapturedBmp;

struct Screens : CaptureMachine {
    void use_buffer(uint16_t size) { CaptureMachine::use_buffer(0x6010, 0x0006, size); }
    // Pixels that differ from what the screen shows.
    int wrong_pixels(const Bmp& b) {
        int wrong = 0;
        for (uint16_t y = 0; y < vga.shown_height(); ++y)
            for (uint16_t x = 0; x < vga.shown_width(); ++x) wrong += b.pixel(x, y) != vga.shown_pixel(x, y);
        return wrong;
    }
    // Random palette registers and DAC entries, so that the colour table
    // shows where each entry came from.
    void shuffle_colours() {
        uint32_t x = 777;
        for (auto& entry : vga.dac)
            for (uint8_t& c : entry) c = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 26);
        for (int i = 0; i < 16; ++i) vga.attr[i] = static_cast<uint8_t>((i * 23 + 5) & 0x3F);
    }
    // The adapter's whole state that a capture must leave as it found it.
    struct State {
        std::array<uint8_t, vga::crtc::count> crtc;
        std::array<uint8_t, vga::seq::count> seq;
        std::array<uint8_t, vga::gc::count> gc;
        std::array<uint8_t, vga::attr::count> attr;
        uint8_t crtc_index, seq_index, gc_index, attr_index;
        bool attr_expects_data;
        // The registers behind the indices, and the attribute controller's
        // index (its bit 5 keeps the display on).
        bool same_registers(const State& o) const {
            return crtc == o.crtc && seq == o.seq && gc == o.gc && attr == o.attr && attr_index == o.attr_index;
        }
        bool operator==(const State& o) const {
            return same_registers(o) && crtc_index == o.crtc_index && seq_index == o.seq_index &&
                   gc_index == o.gc_index && attr_expects_data == o.attr_expects_data;
        }
    };
    State state() const {
        return {vga.crtc, vga.seq, vga.gc, vga.attr, vga.crtc_index, vga.seq_index, vga.gc_index, vga.attr_index,
                vga.attr_expects_data};
    }
    // Captures with the state checked at every DOS write: the adapter's
    // registers as found (DOS runs no program that is between an index and
    // a data write) and interrupts on.  Returns the capture's result.
    uint16_t capture_watching_writes(int& writes_seen) {
        State before = state();
        writes_seen = 0;
        files.on_write = [&] {
            ++writes_seen;
            EXPECT_TRUE(state().same_registers(before)) << "at write " << writes_seen;
            EXPECT_TRUE(sim::machine().interrupts_enabled) << "at write " << writes_seen;
        };
        uint16_t result = capture();
        files.on_write = nullptr;
        return result;
    }
};

// Mode X and its relatives: mode 13h's registers with chain-4 off and byte
// addressing.
void unchain(sim::Vga& v) {
    v.seq[vga::seq::memory_mode] = 0x06;
    v.crtc[vga::crtc::underline_location] = 0x00;
    v.crtc[vga::crtc::mode_control] = 0xE3;
}

TEST_F(Screens, TwoFiveSixColourLayouts) {
    struct Case {
        const char* what;
        std::function<void(sim::Vga&)> set;
        uint16_t width, height;
    };
    const Case cases[] = {
        {"13h", [](sim::Vga&) {}, 320, 200},
        {"13h start 1234, split at 99", [](sim::Vga& v) { v.set_start_address(1234); v.set_line_compare(99); }, 320, 200},
        {"13h double scan instead of two scan lines",
         [](sim::Vga& v) { v.crtc[vga::crtc::max_scan_line] = 0xC0; }, 320, 200},
        {"320x200 unchained", [](sim::Vga& v) { unchain(v); }, 320, 200},
        {"320x240, second page", [](sim::Vga& v) { unchain(v); v.set_vertical_display_end(479); v.set_start_address(19200); }, 320, 240},
        {"320x240, start 8000h, split at 300",
         [](sim::Vga& v) { unchain(v); v.set_vertical_display_end(479); v.set_start_address(0x8000); v.set_line_compare(300); }, 320, 240},
        {"320x240 across 64K", [](sim::Vga& v) { unchain(v); v.set_vertical_display_end(479); v.set_start_address(60000); }, 320, 240},
        {"360x240",
         [](sim::Vga& v) { unchain(v); v.set_vertical_display_end(479); v.crtc[0x01] = 89; v.crtc[0x13] = 45; }, 360, 240},
        {"320x400", [](sim::Vga& v) { unchain(v); v.crtc[vga::crtc::max_scan_line] = 0x40; }, 320, 400},
        {"unchained, word addressing",
         [](sim::Vga& v) { unchain(v); v.crtc[vga::crtc::mode_control] = 0xA3; v.set_start_address(100); }, 320, 200},
    };
    // The 1600-byte buffer (one row a write) and an expanded-memory copy's.
    for (uint16_t size : {uint16_t(1600), uint16_t(14282)})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " buffer " + std::to_string(size));
            vga.set_mode(0x13);
            fill_planes();
            shuffle_colours();
            c.set(vga);
            use_buffer(size);
            ASSERT_EQ(vga.shown(), sim::Vga::Shown::colour256);
            ASSERT_EQ(vga.shown_width(), c.width);
            ASSERT_EQ(vga.shown_height(), c.height);
            int writes = 0;
            ASSERT_EQ(capture_watching_writes(writes), 0);
            Bmp b{file("SHOT.BMP")};
            ASSERT_EQ(b.d.size(), 1078u + size_t(c.width) * c.height);
            EXPECT_EQ(b.le32(2), b.d.size());
            EXPECT_EQ(b.le32(10), 1078u);
            EXPECT_EQ(b.bits(), 8);
            EXPECT_EQ(b.le32(34), size_t(c.width) * c.height);
            EXPECT_EQ(b.le32(46), 256u);
            EXPECT_EQ(b.le32(50), 256u);
            EXPECT_EQ(b.width(), c.width);
            EXPECT_EQ(b.height(), c.height);
            for (int i = 0; i < 256; ++i) {
                std::vector<uint8_t> entry(b.d.begin() + 54 + 4 * i, b.d.begin() + 58 + 4 * i);
                ASSERT_EQ(entry, (std::vector<uint8_t>{uint8_t(vga.dac[i][2] * 4), uint8_t(vga.dac[i][1] * 4),
                                                        uint8_t(vga.dac[i][0] * 4), 0}))
                    << "entry " << i;
            }
            EXPECT_EQ(wrong_pixels(b), 0);
            EXPECT_EQ(vga.reads_outside_window, 0u);
            // The header, then as many rows a write as the buffer holds
            // beside the staging of one row.
            int per_write = size / c.width - 1;
            EXPECT_EQ(writes, 1 + (c.height + per_write - 1) / per_write);
        }
}

TEST_F(Screens, TextLayouts) {
    struct Case {
        const char* what;
        std::function<void(sim::Vga&)> set;
        uint16_t width, height;
    };
    const uint8_t mode = vga::attr::mode_control;
    const Case cases[] = {
        {"80x25, 9 dots, line graphics, blink", [](sim::Vga&) {}, 720, 400},
        {"80x25, 9 dots, no line graphics", [=](sim::Vga& v) { v.attr[mode] = 0x08; }, 720, 400},
        {"80x25, 8 dots, bright background, start 123",
         [=](sim::Vga& v) { v.seq[vga::seq::clocking_mode] |= 1; v.attr[mode] = 0x04; v.set_start_address(123); }, 640, 400},
        {"two fonts by attribute bit 3", [](sim::Vga& v) { v.seq[vga::seq::character_map_select] = 0x12; }, 720, 400},
        {"two fonts, the other way", [](sim::Vga& v) { v.seq[vga::seq::character_map_select] = 0x2D; }, 720, 400},
        {"80x50", [](sim::Vga& v) { v.crtc[vga::crtc::max_scan_line] = 0x47; }, 720, 400},
        {"80x43", [](sim::Vga& v) { v.crtc[vga::crtc::max_scan_line] = 0x47; v.set_vertical_display_end(349); }, 720, 344},
        {"40x25", [](sim::Vga& v) { v.crtc[0x01] = 39; v.crtc[0x13] = 20; }, 360, 400},
        {"40x25, 8 dots", [](sim::Vga& v) { v.crtc[0x01] = 39; v.crtc[0x13] = 20; v.seq[vga::seq::clocking_mode] |= 1; }, 320, 400},
        {"132x25, 9 dots (rows padded)", [](sim::Vga& v) { v.crtc[0x01] = 131; v.crtc[0x13] = 66; }, 1188, 400},
        {"132x43, 8 dots",
         [](sim::Vga& v) {
             v.crtc[0x01] = 131; v.crtc[0x13] = 66; v.seq[vga::seq::clocking_mode] |= 1;
             v.crtc[vga::crtc::max_scan_line] = 0x47; v.set_vertical_display_end(349);
         }, 1056, 344},
        {"double-scanned 80x25 of 8-line characters",
         [](sim::Vga& v) { v.crtc[vga::crtc::max_scan_line] = 0x87; }, 720, 200},
    };
    for (uint16_t size : {uint16_t(1600), uint16_t(14282)})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " buffer " + std::to_string(size));
            vga.set_mode(0x03);
            fill_planes();   // codes, attributes and both fonts
            shuffle_colours();
            c.set(vga);
            use_buffer(size);
            ASSERT_EQ(vga.shown(), sim::Vga::Shown::text);
            ASSERT_EQ(vga.shown_width(), c.width);
            ASSERT_EQ(vga.shown_height(), c.height);
            int writes = 0;
            ASSERT_EQ(capture_watching_writes(writes), 0);
            Bmp b{file("SHOT.BMP")};
            EXPECT_EQ(b.bits(), 4);
            EXPECT_EQ(b.le32(10), 118u);
            EXPECT_EQ(b.width(), c.width);
            EXPECT_EQ(b.height(), c.height);
            ASSERT_EQ(b.d.size(), 118u + b.stride() * c.height);
            EXPECT_EQ(b.le32(2), b.d.size());
            EXPECT_EQ(b.le32(34), b.stride() * c.height);
            for (int i = 0; i < 16; ++i) {
                const auto& dac = vga.dac[vga.attr[i]];
                std::vector<uint8_t> entry(b.d.begin() + 54 + 4 * i, b.d.begin() + 58 + 4 * i);
                EXPECT_EQ(entry, (std::vector<uint8_t>{uint8_t(dac[2] * 4), uint8_t(dac[1] * 4), uint8_t(dac[0] * 4), 0}))
                    << "entry " << i;
            }
            EXPECT_EQ(wrong_pixels(b), 0);
            // The padding of each row is 0.
            size_t used = (c.width + 1) / 2;
            int padding = 0;
            for (uint32_t y = 0; y < c.height; ++y)
                for (size_t k = used; k < b.stride(); ++k) padding += b.d[118 + y * b.stride() + k] != 0;
            EXPECT_EQ(padding, 0);
            EXPECT_EQ(vga.reads_outside_window, 0u);
            // The header, then as many rows a write as the buffer holds beside
            // a character row's codes and glyphs and a row of dots.
            int chars = vga.chars_per_line();
            int per_write = (size - 3 * chars - c.width - 7) / int(b.stride()) + 1;
            EXPECT_EQ(writes, 1 + (c.height + per_write - 1) / per_write);
        }
}

// The glyph bytes come from plane 2 in stretches with interrupts off, the
// sequencer and Graphics Controller set for them only meanwhile.
TEST_F(Screens, FontReadsReprogramTheAdapterOnlyWithInterruptsOff) {
    vga.set_mode(0x03);
    fill_planes();
    vga.logging = true;
    ASSERT_EQ(capture(), 0);
    vga.logging = false;
    // Writes of the sequencer's memory mode and the GC's Misc (index, then
    // data): the font's settings and the saved values.
    std::map<uint8_t, int> memory_modes, miscs;
    int on = 0;
    for (size_t i = 0; i + 1 < vga.log.size(); ++i) {
        const sim::Vga::Access& a = vga.log[i];
        const sim::Vga::Access& data = vga.log[i + 1];
        bool sequencer = a.out && a.port == 0x3C4 && a.value == 0x04 && data.out && data.port == 0x3C5;
        bool misc = a.out && a.port == 0x3CE && a.value == 0x06 && data.out && data.port == 0x3CF;
        if (sequencer) ++memory_modes[data.value];
        if (misc) ++miscs[data.value];
        on += (sequencer || misc) && (a.interrupts_enabled || data.interrupts_enabled);
    }
    // Set and put back once for each of the 400 scan lines.
    EXPECT_EQ(memory_modes, (std::map<uint8_t, int>{{0x02, 400}, {0x06, 400}}));
    EXPECT_EQ(miscs, (std::map<uint8_t, int>{{0x0E, 400}, {0x04, 400}}));
    EXPECT_EQ(on, 0);
}

// A row too long for the line buffer is refused before anything is written;
// the same screen fits the larger buffer.
TEST_F(Screens, RowsTooLongAreRefused) {
    struct Case { uint8_t mode; uint16_t chars, size, result; };
    const Case cases[] = {
        {0x03, 132, 1600, 0}, {0x03, 133, 1600, 1}, {0x03, 134, 14282, 0}, {0x03, 256, 14282, 0},
        {0x13, 200, 1600, 0}, {0x13, 201, 1600, 1}, {0x13, 256, 14282, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " chars " + std::to_string(c.chars) + " buffer " + std::to_string(c.size));
        vga.set_mode(c.mode);
        vga.crtc[0x01] = static_cast<uint8_t>(c.chars - 1);
        vga.crtc[0x13] = static_cast<uint8_t>(c.chars / 2);
        std::fill(&sim::machine().at(0x6000, 0), &sim::machine().at(0x6000, 0) + 0x4000, 0xEE);
        use_buffer(c.size);
        std::filesystem::remove(folder / "SHOT.BMP");
        ASSERT_EQ(capture(), c.result);
        if (c.result) {
            EXPECT_FALSE(exists("SHOT.BMP"));
        } else {
            Bmp b{file("SHOT.BMP")};
            EXPECT_EQ(b.width(), vga.shown_width());
            EXPECT_EQ(wrong_pixels(b), 0);
        }
        uint32_t first = sim::linear(0x6010, 0x0006);
        for (uint32_t a = 0x60000; a < 0x64000; ++a)
            if (a < first || a >= first + c.size) {
                ASSERT_EQ(sim::machine().memory[a], 0xEE) << std::hex << a;
            }
    }
}

// The CGA's graphics modes (4 to 6: CRT mode control C2h or A2h, its
// bit 0 clear, rows interleaved in two banks) are no screen of the readers:
// refused, no file; mode 12h's E3h is taken.
TEST_F(Screens, CgaAddressingIsRefused) {
    for (uint8_t mode_control : {uint8_t(0xC2), uint8_t(0xA2), uint8_t(0xE3)}) {
        SCOPED_TRACE(mode_control);
        vga.set_mode(0x12);
        vga.crtc[vga::crtc::mode_control] = mode_control;
        use_buffer(14282);
        std::filesystem::remove(folder / "SHOT.BMP");
        EXPECT_EQ(capture(), mode_control & 1 ? 0 : 1);
        EXPECT_EQ(exists("SHOT.BMP"), (mode_control & 1) != 0);
    }
}

// Each reader, and a refused screen, leaves every register of the adapter
// as it found it: the index registers too (a capture may land between a
// program's index write and its data write), the attribute controller's
// with its flip-flop state, whatever the value behind that index.
TEST_F(Screens, IndexRegistersArePutBack) {
    struct Case {
        const char* what;
        uint8_t mode;
        uint16_t chars;           // 0: the mode's own
        uint8_t attr_index;       // with bit 5, the palette address source
        bool expects_data;
        uint8_t attr_value;       // what the register behind attr_index holds
        // Where 3C0h reads 0 in the data state, a flip-flop expecting data
        // at an index whose register holds the index itself (or holds 0 at
        // index 1) looks the same as one in the index state.
        bool told_without_index_read;
    };
    const Case cases[] = {
        {"16 colours, flip-flop at data", 0x12, 0, 0x33, true, 0x41, true},
        {"16 colours, flip-flop at index", 0x12, 0, 0x33, false, 0x41, true},
        {"256 colours", 0x13, 0, 0x31, true, 0x05, true},
        {"256 colours, display blanked", 0x13, 0, 0x07, false, 0x2A, true},
        {"256 colours, blanked at data, the register holding 0", 0x13, 0, 0x05, true, 0x00, true},
        {"text", 0x03, 0, 0x34, true, 0x09, true},
        {"text, the value at the index is the index", 0x03, 0, 0x11, true, 0x11, false},
        {"text, the same at the index state", 0x03, 0, 0x11, false, 0x11, true},
        {"text, index 0 at the index state, its register 0", 0x03, 0, 0x20, false, 0x00, true},
        {"refused", 0x03, 200, 0x2B, true, 0x3B, true},
    };
    for (bool index_reads : {true, false})
        for (const Case& c : cases) {
            if (!index_reads && !c.told_without_index_read) continue;
            SCOPED_TRACE(std::string(c.what) + (index_reads ? "" : ", 3C0h reading 0 in the data state"));
            vga.set_mode(c.mode);
            fill_planes();
            vga.attr_index_reads_in_data_state = index_reads;
            if (c.chars) vga.crtc[0x01] = static_cast<uint8_t>(c.chars - 1);
            vga.crtc_index = 0x13;
            vga.seq_index = 0x03;
            vga.gc_index = 0x07;
            vga.attr_index = c.attr_index;
            vga.attr_expects_data = c.expects_data;
            vga.attr[c.attr_index & 0x1F] = c.attr_value;
            if (c.mode != 0x03) vga.gc[vga::gc::mode] |= 0x08;   // read mode 1, as a drawing program may leave it
            State before = state();
            vga.logging = true;
            vga.log.clear();
            EXPECT_EQ(capture(), c.chars ? 1 : 0);
            vga.logging = false;
            State after = state();
            EXPECT_TRUE(after == before);
            EXPECT_EQ(after.crtc_index, 0x13);
            EXPECT_EQ(after.seq_index, 0x03);
            EXPECT_EQ(after.gc_index, 0x07);
            EXPECT_EQ(after.attr_index, c.attr_index);
            EXPECT_EQ(after.attr_expects_data, c.expects_data);
            EXPECT_EQ(after.attr[c.attr_index & 0x1F], c.attr_value);
            EXPECT_TRUE(sim::machine().cpu().interrupt_flag());
            // The attribute controller is reached only with interrupts off.
            int on = 0;
            for (const auto& a : vga.log) on += (a.port == 0x3C0 || a.port == 0x3C1) && a.interrupts_enabled;
            EXPECT_EQ(on, 0);
        }
}

}  // namespace
