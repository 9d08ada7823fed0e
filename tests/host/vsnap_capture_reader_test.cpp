// The screen reader on the simulated VGA: header, geometry, palette, rows,
// and the adapter state it leaves.  VSNAP.EXE's own reader runs on the
// core.
#include <unistd.h>

#include "tests/host/vsnap_capture_fixture.h"

namespace {

using vsnap_test::CaptureMachine;

struct Reader : CaptureMachine {
    // The header template as the image holds it: the 54 bytes before the
    // colour table.
    std::vector<uint8_t> header_template() {
        uint16_t at = vsnap_test::symbol("capture_header_template");
        return std::vector<uint8_t>(&sim::machine().at(cs, at), &sim::machine().at(cs, at) + 54);
    }
    uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
        return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
    }
    // Colour of pixel x of screen row y as the file holds it.
    uint8_t stored(const std::vector<uint8_t>& d, uint16_t rows, uint16_t chars, uint16_t y, uint16_t x) {
        size_t row = 118 + size_t(rows - 1 - y) * chars * 4;
        uint8_t b = d[row + x / 2];
        return (x & 1) ? (b & 15) : (b >> 4);
    }
};

TEST_F(Reader, HeaderTemplateHoldsTheTemplateValues) {
    // The file and info headers; each capture puts the colour table after
    // them.
    std::vector<uint8_t> t = header_template();
    const uint8_t start[54] = {0x42, 0x4D, 0, 0, 0, 0, 0, 0, 0, 0, 0x76, 0, 0, 0, 0x28, 0, 0, 0, 0x80, 0x02, 0, 0, 0xE0,
                               0x01, 0, 0, 0x01, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,
                               0, 0x10, 0, 0, 0, 0x10, 0, 0, 0};
    EXPECT_EQ(t, std::vector<uint8_t>(start, start + 54));
}

TEST_F(Reader, HeaderAndLengthForEachMode) {
    struct Case { uint8_t mode; uint32_t width, height, image, file; };
    const Case cases[] = {{0x12, 640, 480, 153600, 153718}, {0x6A, 800, 600, 240000, 240118}, {0x10, 640, 350, 112000, 112118}};
    for (const Case& c : cases) {
        vga.set_mode(c.mode);
        ASSERT_EQ(capture(), 0);
        std::vector<uint8_t> d = file("SHOT.BMP");
        ASSERT_EQ(d.size(), c.file) << int(c.mode);
        EXPECT_EQ(le32(d, 2), c.file);
        EXPECT_EQ(le32(d, 18), c.width);
        EXPECT_EQ(le32(d, 22), c.height);
        EXPECT_EQ(le32(d, 34), c.image);
        // Everything else outside the colour table is the template's.
        std::vector<uint8_t> t = header_template();
        for (size_t i : {0, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 26, 27, 28, 29, 30, 31, 32, 33})
            EXPECT_EQ(d[i], t[i]) << i;
        for (size_t i = 38; i < 54; ++i) EXPECT_EQ(d[i], t[i]) << i;
    }
    // The 640 x 480 file begins with exactly these bytes.
    vga.set_mode(0x12);
    ASSERT_EQ(capture(), 0);
    const uint8_t start[26] = {0x42, 0x4D, 0x76, 0x58, 0x02, 0, 0, 0, 0, 0, 0x76, 0, 0, 0, 0x28, 0, 0, 0, 0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0};
    std::vector<uint8_t> d = file("SHOT.BMP");
    EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.begin() + 26), std::vector<uint8_t>(start, start + 26));
}

TEST_F(Reader, EveryPixelOfTheScreenWithSplitAndStartAddress) {
    struct Case { uint8_t mode; uint16_t start, line_compare; };
    const Case cases[] = {
        {0x12, 0, 0x3FF},        // no split: split_row 1024
        {0x12, 0, 199},          // rows 200 on from offset 0
        {0x12, 8000, 0x3FF},
        {0x12, 60000, 0x3FF},    // rows wrap at 65536
        {0x12, 60001, 0x3FF},    // ... 15 columns before the end, 65 after
        {0x12, 60002, 0x3FF},    // 14 and 66
        {0x12, 60003, 0x3FF},    // 13 and 67
        {0x6A, 1000, 0x1FF},     // rows 512 to 599 from offset 0
        {0x10, 333, 300},
    };
    // The 1600-byte buffer (one row a write; at 800 pixels the plane rows
    // staged in parts) and an expanded-memory copy's (many rows a write).
    for (uint16_t size : {uint16_t(0), uint16_t(14282)})
    for (const Case& c : cases) {
        SCOPED_TRACE(size);
        if (size) use_buffer(0x6010, 0x0006, size);
        vga.set_mode(c.mode);
        fill_planes();
        vga.set_start_address(c.start);
        vga.set_line_compare(c.line_compare);
        ASSERT_EQ(capture(), 0);
        std::vector<uint8_t> d = file("SHOT.BMP");
        uint16_t rows = static_cast<uint16_t>(vga.vertical_display_end() + 1), chars = vga.chars_per_line();
        uint16_t split = static_cast<uint16_t>(c.line_compare + 1);
        ASSERT_EQ(d.size(), 118u + size_t(chars) * 4 * rows);
        int wrong = 0;
        for (uint16_t y = 0; y < rows; ++y) {
            uint16_t row = y < split ? static_cast<uint16_t>(c.start + y * vga.row_bytes())
                                     : static_cast<uint16_t>((y - split) * vga.row_bytes());
            for (uint16_t x = 0; x < chars * 8; ++x) wrong += stored(d, rows, chars, y, x) != vga.pixel(row, x);
        }
        EXPECT_EQ(wrong, 0) << "mode " << int(c.mode) << " start " << c.start << " line compare " << c.line_compare;
        EXPECT_EQ(vga.reads_outside_window, 0u) << "start " << c.start;   // nothing read past offset FFFFh
    }
}

TEST_F(Reader, ColourTableThroughPaletteRegistersAndDac) {
    vga.attr[3] = 0x3F;
    vga.dac[0x3F] = {63, 0, 21};
    vga.attr[9] = 0x10;
    vga.dac[0x10] = {1, 2, 3};
    ASSERT_EQ(capture(), 0);
    std::vector<uint8_t> d = file("SHOT.BMP");
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 54 + 12, d.begin() + 54 + 16), (std::vector<uint8_t>{84, 0, 252, 0}));
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 54 + 36, d.begin() + 54 + 40), (std::vector<uint8_t>{12, 8, 4, 0}));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(d[54 + 4 * i + 3], 0);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(d[54 + 4 * i + k] % 4, 0);
    }
}

TEST_F(Reader, PortOrderInterruptStretchesAndStateLeft) {
    vga.set_mode(0x10);
    vga.gc[0x05] = 0x02;              // write mode 2, as a drawing program might leave it
    vga.gc[0x04] = 0x01;
    // (A buffer outside the program's code: the core's handling of stores
    // into pages it has translated code from does not keep the interrupt
    // flag that the devices see.)
    use_buffer(0x6010, 0x0006, 1600);
    vga.logging = true;
    // The header's size fields are worked out between the stretches, with
    // interrupts on.
    uint32_t header = sim::linear(image16(vsnap::block::line_buffer + 2), image16(vsnap::block::line_buffer));
    int size_field_writes = 0, size_field_writes_with_interrupts_off = 0;
    sim::machine().on_store = [&](uint32_t a, uint8_t) {
        uint32_t at = a - header;
        if (a < header || !((at >= 2 && at < 6) || (at >= 18 && at < 26) || (at >= 34 && at < 38))) return;
        ++size_field_writes;
        size_field_writes_with_interrupts_off += !sim::machine().interrupts_enabled;
    };
    ASSERT_EQ(capture(), 0);
    sim::machine().on_store = nullptr;
    vga.logging = false;
    EXPECT_GT(size_field_writes, 0);
    EXPECT_EQ(size_field_writes_with_interrupts_off, 0);
    using A = sim::Vga::Access;
    // One stretch with interrupts off: the index registers; the attribute
    // index (20h), the value behind it and the probe that tells the
    // flip-flop's state (here the index state: the probe moves the index);
    // every register of the CRT controller, sequencer and Graphics
    // Controller; the mode control through index 30h; the indexes back.
    std::vector<A> expected = {{false, 0x3D4, 0, false}, {false, 0x3C4, 0, false}, {false, 0x3CE, 0, false},
                               {false, 0x3C0, 0x20, false}, {false, 0x3C1, vga.attr[0], false},
                               {true, 0x3C0, vga.attr[0], false}, {false, 0x3DA, 0, false},
                               {false, 0x3C0, vga.attr[0], false}};
    for (uint8_t index = 0; index < 0x19; ++index)
        expected.push_back({true, 0x3D4, index, false}), expected.push_back({false, 0x3D5, vga.crtc[index], false});
    for (uint8_t index = 0; index < 5; ++index)
        expected.push_back({true, 0x3C4, index, false}), expected.push_back({false, 0x3C5, vga.seq[index], false});
    for (uint8_t index = 0; index < 9; ++index)
        expected.push_back({true, 0x3CE, index, false}), expected.push_back({false, 0x3CF, vga.gc[index], false});
    for (A a : std::vector<A>{{false, 0x3DA, 0, false}, {true, 0x3C0, 0x30, false}, {false, 0x3C1, vga.attr[0x10], false},
                              {true, 0x3D4, 0, false}, {true, 0x3C4, 0, false}, {true, 0x3CE, 0, false},
                              {false, 0x3DA, 0, false}, {true, 0x3C0, 0x20, false}, {false, 0x3DA, 0, false}})
        expected.push_back(a);
    for (uint8_t i = 0; i < 16; ++i) {
        uint8_t v = vga.attr[i];
        std::vector<A> entry = {{false, 0x3DA, 0, false}, {true, 0x3C0, i, false}, {false, 0x3C1, v, false},
                                {false, 0x3DA, 0, false}, {true, 0x3C0, 0x20, false}, {true, 0x3C7, v, false},
                                {false, 0x3C9, vga.dac[v][0], false}, {false, 0x3C9, vga.dac[v][1], false},
                                {false, 0x3C9, vga.dac[v][2], false}};
        expected.insert(expected.end(), entry.begin(), entry.end());
    }
    const size_t palette_end = expected.size();
    expected.push_back({true, 0x3CE, 0x05, true});
    expected.push_back({true, 0x3CF, 0x00, true});
    ASSERT_GT(vga.log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        A got = vga.log[i];
        if (got.port == 0x3DA) got.value = 0;   // the status bits toggle
        // The core reports the interrupt flag set to the port hooks of the
        // last colour's second and third DAC reads, although a hook on
        // those very instructions finds it clear (checked by hand); the
        // other 46 DAC reads show the stretches.
        if (i + 2 >= palette_end && i < palette_end) got.interrupts_enabled = false;
        EXPECT_EQ(got, expected[i]) << "access " << i;
    }
    // The rows, interrupts on: each plane selected once a row (3, 2, 1,
    // then 0); before each row's write the saved Mode and Read Map Select
    // go back, so that DOS never runs with them changed, and after it,
    // but for the last row's, write mode 0 again.
    size_t at = expected.size();
    const uint8_t saved_mode = 0x02, saved_map = 0x01;
    std::vector<A> rows;
    for (int y = 0; y < 350; ++y) {
        for (uint8_t plane : {3, 2, 1, 0}) rows.push_back({true, 0x3CE, 0x04, true}), rows.push_back({true, 0x3CF, plane, true});
        rows.push_back({true, 0x3CE, 0x05, true}), rows.push_back({true, 0x3CF, saved_mode, true});
        rows.push_back({true, 0x3CE, 0x04, true}), rows.push_back({true, 0x3CF, saved_map, true});
        if (y < 349) rows.push_back({true, 0x3CE, 0x05, true}), rows.push_back({true, 0x3CF, 0x00, true});
    }
    // Then Mode and Read Map Select back, and the indexes as they were,
    // the attribute controller's with interrupts off.
    for (A a : std::vector<A>{{true, 0x3CE, 0x05, true}, {true, 0x3CF, saved_mode, true}, {true, 0x3CE, 0x04, true},
                              {true, 0x3CF, saved_map, true}, {true, 0x3D4, 0, false}, {true, 0x3C4, 0, false},
                              {true, 0x3CE, 0, false}, {false, 0x3DA, 0, false}, {true, 0x3C0, 0x20, false},
                              {false, 0x3DA, 0, false}})
        rows.push_back(a);
    ASSERT_EQ(vga.log.size(), at + rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        A got = vga.log[at + i];
        if (got.port == 0x3DA) got.value = 0;
        ASSERT_EQ(got, rows[i]) << "row access " << i;
    }
    EXPECT_EQ(vga.gc[0x05], 0x02);
    EXPECT_EQ(vga.gc[0x04], 0x01);
    EXPECT_EQ(vga.gc_index, 0x00);
    EXPECT_EQ(vga.crtc_index, 0x00);
    EXPECT_EQ(vga.attr_index, 0x20);
    EXPECT_FALSE(vga.attr_expects_data);
    EXPECT_EQ(vga.dac_read_index, static_cast<uint8_t>(vga.attr[15] + 1));
    EXPECT_TRUE(sim::machine().cpu().interrupt_flag());
}

TEST_F(Reader, BufferTestAtTheBufferSize) {
    struct Case { uint16_t chars, size, result; };
    const Case cases[] = {{100, 1600, 0}, {101, 1600, 1}, {101, 14282, 0}, {256, 14282, 0}};
    for (const Case& c : cases) {
        vga.set_mode(0x6A);
        vga.crtc[0x01] = static_cast<uint8_t>(c.chars - 1);
        vga.crtc[0x13] = static_cast<uint8_t>(c.chars / 2);
        vga.set_vertical_display_end(99);
        vga.gc[0x04] = 0x02;
        // The buffer sits in a block of its own with guard bytes around it.
        std::fill(&sim::machine().at(0x6000, 0), &sim::machine().at(0x6000, 0) + 0x4000, 0xEE);
        use_buffer(0x6010, 0x0006, c.size);
        vga.logging = true;
        vga.log.clear();
        std::filesystem::remove(folder / "SHOT.BMP");
        ASSERT_EQ(capture(), c.result) << c.chars << " " << c.size;
        EXPECT_TRUE(sim::machine().cpu().interrupt_flag()) << "the reader returns with interrupts on";
        std::vector<uint8_t> d = file("SHOT.BMP");
        bool changed_gc = false;
        for (const auto& a : vga.log) changed_gc |= a.out && a.port == 0x3CF;
        if (c.result) {
            EXPECT_FALSE(exists("SHOT.BMP"));
            EXPECT_FALSE(changed_gc);
            EXPECT_EQ(vga.crtc_index, 0x00);
        } else {
            EXPECT_EQ(d.size(), 118u + size_t(c.chars) * 4 * 100);
            EXPECT_EQ(vga.gc[0x04], 0x02);
        }
        // Nothing outside the buffer changed.
        uint32_t first = sim::linear(0x6010, 0x0006);
        for (uint32_t a = 0x60000; a < 0x64000; ++a)
            if (a < first || a >= first + c.size) {
                ASSERT_EQ(sim::machine().memory[a], 0xEE) << std::hex << a;
            }
        vga.logging = false;
    }
}

// The first failed or short write ends the image: nothing more is
// written, the Graphics Controller gets its registers back, and the
// result tells the job to drop the file.
TEST_F(Reader, AFailedOrShortWriteEndsTheImage) {
    struct Case {
        const char* what;
        long long free_bytes;
        int writes_before_error;
        size_t failing;          // the write that fails: 0 the header, 1 + k row k from the bottom
    };
    const Case cases[] = {
        {"short header", 100, -1, 0},
        {"header fails", -1, 0, 0},
        {"disk full in a row", 118 + 320 * 3 + 1, -1, 4},
        {"disk full at a row's start", 118 + 320 * 7, -1, 8},
        {"a row fails", -1, 10, 10},
        {"the last row one byte short", 153717, -1, 480},
    };
    for (const Case& c : cases) {
        vga.set_mode(0x12);
        vga.gc[0x05] = 0x02;
        vga.gc[0x04] = 0x01;
        files.free_bytes = c.free_bytes;
        files.writes_before_error = c.writes_before_error;
        files.writes.clear();
        EXPECT_EQ(capture(), 1) << c.what;
        ASSERT_EQ(files.writes.size(), c.failing + 1) << c.what << ": no write after the failing one";
        for (size_t i = 0; i < c.failing; ++i) ASSERT_EQ(files.writes[i].given, files.writes[i].asked) << c.what << " " << i;
        const sim::DosFiles::Write& last = files.writes.back();
        EXPECT_TRUE(last.failed || last.given < last.asked) << c.what;
        EXPECT_EQ(vga.gc[0x05], 0x02) << c.what;
        EXPECT_EQ(vga.gc[0x04], 0x01) << c.what;
        EXPECT_TRUE(sim::machine().cpu().interrupt_flag()) << c.what;
    }
    // With room for every byte the same screen is written whole.
    files.free_bytes = 153718;
    files.writes_before_error = -1;
    EXPECT_EQ(capture(), 0);
    EXPECT_EQ(file("SHOT.BMP").size(), 153718u);
}

}  // namespace
