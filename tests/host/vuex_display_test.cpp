// VUEX drawing 2-, 4- and 16-colour images into the simulated VGA: VUEX.EXE
// runs on the core, so the real row conversion (viewer/row_planes.S), the
// real port sequences and the real interrupt flag are what is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/host/vuex_fixture.h"
#include "viewer/layout.h"

namespace {

using vuex_test::Layout;
using vuex_test::make_bmp;
using vuex_test::pattern;
using vuex_test::stripes;

// Checks every pixel of the screen: the image's pixels in the top-left
// w x h corner, colour 0 everywhere else.
void expect_screen(sim::Vga& vga, int w, int h, vuex_test::PixelFunction f, int screen_w, int screen_h) {
    int wrong = 0;
    for (int y = 0; y < screen_h && wrong < 5; ++y)
        for (int x = 0; x < screen_w && wrong < 5; ++x) {
            int want = x < w && y < h ? f(x, y) : 0;
            int got = vga.pixel(static_cast<uint16_t>(vga.start_address() + y * vga.row_bytes()), static_cast<uint16_t>(x));
            if (got != want) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << got << ", want " << want;
                ++wrong;
            }
        }
}

// DAC registers 1 to n hold the made files' colour table, shifted to 6 bits.
void expect_table_in_dac(sim::Vga& vga, int n) {
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        std::array<uint8_t, 4> e = vuex_test::table_entry(i);
        EXPECT_EQ(vga.dac[i + 1], (std::array<uint8_t, 3>{uint8_t(e[2] >> 2), uint8_t(e[1] >> 2), uint8_t(e[0] >> 2)}));
    }
}

// The drawing values, natively: the same C++ is compiled into VUEX.
TEST(VuexDisplay, DrawingValues) {
    struct Case {
        int32_t width;
        uint16_t bits;
        uint16_t chars_per_line;
        int16_t w;
        uint16_t nb;
        uint8_t mask;
        int32_t length;
    } const cases[] = {
        {640, 4, 80, 640, 80, 0xFF, 320},      {643, 4, 100, 643, 81, 0xE0, 324},
        {10, 4, 80, 10, 2, 0xC0, 8},           {800, 1, 100, 800, 100, 0xFF, 100},
        {16, 1, 80, 16, 2, 0xFF, 4},           {1024, 4, 100, 800, 100, 0xFF, 512},
        {800, 4, 80, 640, 80, 0xFF, 400},      {1, 1, 80, 1, 1, 0x80, 4},
        {7, 4, 80, 7, 1, 0xFE, 4},             {1056, 4, 132, 800, 100, 0xFF, 528},
        {13, 2, 80, 13, 2, 0xF8, 4},           {127, 2, 80, 127, 16, 0xFE, 32},
        // The width is cut to the screen as a 32-bit number; L from the full width.
        {0x10280, 4, 80, 640, 80, 0xFF, 0x8140},  {0x8000, 1, 80, 640, 80, 0xFF, 4096},
        {0, 4, 80, 0, 0, 0xFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        BmpHeader h = vuex_test::capture_header(c.width, 480, c.bits);
        vuex::ScreenGeometry g{c.chars_per_line, 480, 80, 0};
        // The width shown: the picture's, cut to the screen's (at most 800).
        uint16_t room = vuex::planar_view_width(g);
        int16_t w = static_cast<int16_t>(static_cast<uint32_t>(c.width) < room ? c.width : room);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(vuex::plane_bytes(w), c.nb);
        if (c.nb) {
            EXPECT_EQ(vuex::last_byte_mask(w), c.mask);
        }
        EXPECT_EQ(vuex::stored_row_length(h), c.length);
    }
    // Rows: the height without its sign; the screen's rows.
    EXPECT_EQ(vuex::image_rows(vuex_test::capture_header(8, -3)), 3u);
    EXPECT_EQ(vuex::image_rows(vuex_test::capture_header(8, INT32_MIN)), 0x80000000u);
    EXPECT_EQ(vuex::planar_view_rows(vuex::ScreenGeometry{80, 480, 80, 0}), 480);
    EXPECT_EQ(vuex::planar_view_rows(vuex::ScreenGeometry{80, 0xFFFF, 80, 0}), 0x7FFF);
    // Bottom-up: screen row 0 shows the last stored row, the bottom row the
    // first.  Top-down: screen row y shows stored row y.
    BmpHeader h = vuex_test::capture_header(640, 480);
    EXPECT_EQ(vuex::stored_row_position(h, 320, 0), 118 + 479 * 320);
    EXPECT_EQ(vuex::stored_row_position(h, 320, 479), 118);
    h.biHeight = -480;
    EXPECT_EQ(vuex::stored_row_position(h, 320, 0), 118);
    EXPECT_EQ(vuex::stored_row_position(h, 320, 479), 118 + 479 * 320);
    // The colour table behind the info header: entries up to the image data.
    struct Entries {
        uint32_t info_size, offset;
        uint16_t bits, entries;
    } const entries[] = {{40, 118, 4, 16}, {108, 186, 4, 16}, {124, 202, 4, 16}, {124, 146, 1, 2}, {124, 146, 4, 2},
                         {108, 122, 4, 0}, {108, 100, 4, 0},  {40, 70, 2, 4},    {0xFFFFFFF8u, 200, 4, 0}};
    for (const Entries& e : entries) {
        SCOPED_TRACE(e.info_size);
        BmpHeader t = vuex_test::capture_header(8, 8, e.bits);
        t.biSize = e.info_size;
        t.bfOffBits = e.offset;
        EXPECT_EQ(vuex::colour_entries_in_file(t), e.entries);
    }
}

struct ImageCase {
    const char* what;
    int32_t width, height;
    uint16_t bits;
    vuex_test::PixelFunction f;
    int w, h;                      // what is shown
    int screen_w, screen_h;
};

// Whole runs: the mode is chosen, the image drawn, the key waited for.
// The planes are looked at when the program asks for the key.
void expect_images(const std::vector<ImageCase>& cases, Layout layout = {}) {
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        vuex_test::Viewer v;
        // Larger than 800x600: on mode 6Ah only when no VESA 256-colour mode holds it.
        v.vesa().present = c.width <= 800 && c.height <= 600;
        v.add_file("IMAGE.BMP", make_bmp(c.width, c.height, c.bits, c.f, layout));
        v.keyboard().type({0x1B});
        sim::RunResult r = v.run("IMAGE.BMP");
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.output, "");
        ASSERT_TRUE(v.drawn);
        EXPECT_EQ(v.bios().modes_set.back(), 0x03);
        v.look_at_shown(c.screen_w);
        expect_screen(v.vga(), c.w, c.h, c.f, c.screen_w, c.screen_h);
        expect_table_in_dac(v.vga(), 1 << c.bits);
        for (int p = c.bits; p < 4; ++p) EXPECT_EQ(std::count(v.shown[p].begin(), v.shown[p].end(), 0), 0x10000) << p;
        EXPECT_EQ(v.files().open_count(), 0);
    }
}

TEST(VuexDisplay, ImagesAreDrawnTopLeftAndClipped) {
    expect_images({
        {"640x480 4-bit", 640, 480, 4, pattern, 640, 480, 640, 480},
        {"643x20 4-bit", 643, 20, 4, pattern, 643, 20, 800, 600},
        {"10x3 4-bit", 10, 3, 4, pattern, 10, 3, 640, 480},
        {"800x600 1-bit", 800, 600, 1, stripes, 800, 600, 800, 600},
        {"16x2 1-bit", 16, 2, 1, stripes, 16, 2, 640, 480},
        {"13x5 1-bit", 13, 5, 1, stripes, 13, 5, 640, 480},
        {"1024x768 4-bit", 1024, 768, 4, pattern, 800, 600, 800, 600},
    });
}

// A top-down file (negative height) shows its first stored row at the
// top; the mode follows the height without its sign.
TEST(VuexDisplay, TopDownFilesAreDrawnFromTheTop) {
    Layout top_down;
    top_down.top_down = true;
    expect_images({
        {"640x480 4-bit", 640, 480, 4, pattern, 640, 480, 640, 480},
        {"643x481 4-bit", 643, 481, 4, pattern, 643, 481, 800, 600},
        {"13x5 1-bit", 13, 5, 1, stripes, 13, 5, 640, 480},
        {"21x7 2-bit", 21, 7, 2, vuex_test::four, 21, 7, 640, 480},
        {"1024x768 4-bit", 1024, 768, 4, pattern, 800, 600, 800, 600},
    },
                  top_down);
}

// 2 bits a pixel: four colours, planes 0 and 1, DAC 1 to 4.
TEST(VuexDisplay, TwoBitFilesShowFourColours) {
    Layout four_colours;
    four_colours.colours = 4;
    expect_images({
        {"127x64 2-bit", 127, 64, 2, vuex_test::four, 127, 64, 640, 480},
        {"800x600 2-bit", 800, 600, 2, vuex_test::four, 800, 600, 800, 600},
        {"9x3 2-bit", 9, 3, 2, vuex_test::four, 9, 3, 640, 480},
    },
                  four_colours);
}

// Info headers of 108 (V4) and 124 bytes (V5): the colour table follows
// the header, at 14 + biSize.
TEST(VuexDisplay, ColourTableFollowsALongerInfoHeader) {
    for (uint32_t info_size : {108u, 124u}) {
        SCOPED_TRACE(info_size);
        Layout layout;
        layout.info_size = info_size;
        expect_images({{"33x9 4-bit", 33, 9, 4, pattern, 33, 9, 640, 480}, {"13x5 1-bit", 13, 5, 1, stripes, 13, 5, 640, 480}},
                      layout);
        layout.colours = 2;
        expect_images({{"13x5 1-bit, 2 colours", 13, 5, 1, stripes, 13, 5, 640, 480}}, layout);
    }
}

// The dump of a V5 file lists the table that follows its header.
TEST(VuexDisplay, DumpOfALongerHeaderListsItsTable) {
    vuex_test::Viewer v;
    Layout layout;
    layout.info_size = 124;
    v.add_file("V5.BMP", make_bmp(8, 2, 4, pattern, layout));
    sim::RunResult r = v.run("V5.BMP d");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.output.find("*  HeadSize : 124 \r\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("*        15:  60- 120- 180-   0 \r\n"), std::string::npos) << r.output;
}

// Drawing on an adapter whose Graphics Controller the test left in another
// state, with the start address moved: VUEX sets it up itself.
TEST(VuexDisplay, GraphicsControllerIsSetUpAndPaletteLoaded) {
    vuex_test::Viewer v;
    v.add_file("IMG.BMP", make_bmp(24, 6, 4, pattern));
    v.keyboard().type({'k'});
    v.after_mode_set = [](sim::Vga& vga) {
        vga.gc[0x05] = 0x02;   // write mode 2
        vga.gc[0x01] = 0x0F;   // set/reset on every plane
        vga.gc[0x00] = 0x0A;
        vga.gc[0x08] = 0x0F;   // half the bits
        vga.gc[0x03] = 0x18;   // XOR
        vga.set_start_address(0x0140);
        vga.logging = true;
    };
    sim::RunResult r = v.run("IMG.BMP");
    EXPECT_EQ(r.code, 0);
    ASSERT_TRUE(v.drawn);
    sim::Vga& vga = v.vga();
    v.look_at_shown(640);
    vga.set_start_address(0x0140);
    expect_screen(vga, 24, 6, pattern, 640, 480);
    expect_table_in_dac(vga, 16);
    // Nothing above the start address was touched.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(std::count(v.shown[p].begin(), v.shown[p].begin() + 0x140, 0), 0x140);

    ASSERT_EQ(v.bios().palette_calls.size(), 18u);
    EXPECT_EQ(v.bios().palette_calls[0].ax, 0x1002);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v.bios().palette_calls[i + 1].bx, i + 1);
    EXPECT_EQ(v.bios().palette_calls[17].bx, 0);

    // Interrupts are off from the first CRTC access to the fourth GC write
    // (the palette calls included), and on while the rows are drawn.
    size_t first_crtc = 0, last_gc = 0, first_map_mask = 0;
    for (size_t i = 0; i < vga.log.size(); ++i) {
        const sim::Vga::Access& a = vga.log[i];
        if (!first_crtc && (a.port == 0x3D4 || a.port == 0x3D5)) first_crtc = i + 1;
        if (a.port == 0x3CE || a.port == 0x3CF) last_gc = i + 1;
        if (!first_map_mask && a.out && a.port == 0x3C4) first_map_mask = i + 1;
    }
    ASSERT_TRUE(first_crtc && last_gc && first_map_mask);
    EXPECT_LT(last_gc, first_map_mask);
    for (size_t i = first_crtc - 1; i < last_gc; ++i) EXPECT_FALSE(vga.log[i].interrupts_enabled) << i;
    for (size_t i = first_map_mask - 1; i < vga.log.size(); ++i) EXPECT_TRUE(vga.log[i].interrupts_enabled) << i;
    for (const auto& call : v.bios().palette_calls) EXPECT_FALSE(call.interrupts_enabled);
    // The four GC words, index then value, and the Map Mask for each plane:
    // once per plane for the block of all 6 rows.
    std::vector<sim::Vga::Access> gc(vga.log.begin() + static_cast<long>(last_gc) - 8, vga.log.begin() + static_cast<long>(last_gc));
    std::vector<sim::Vga::Access> want_gc = {{true, 0x3CE, 0x05, false}, {true, 0x3CF, 0x00, false},
                                             {true, 0x3CE, 0x01, false}, {true, 0x3CF, 0x00, false},
                                             {true, 0x3CE, 0x08, false}, {true, 0x3CF, 0xFF, false},
                                             {true, 0x3CE, 0x03, false}, {true, 0x3CF, 0x00, false}};
    EXPECT_EQ(gc, want_gc);
    std::vector<uint8_t> map_masks;
    for (size_t i = first_map_mask - 1; i + 1 < vga.log.size(); ++i)
        if (vga.log[i].out && vga.log[i].port == 0x3C4 && vga.log[i].value == 0x02) map_masks.push_back(vga.log[i + 1].value);
    ASSERT_EQ(map_masks.size(), 4u);
    for (size_t i = 0; i < map_masks.size(); ++i) EXPECT_EQ(map_masks[i], 1u << (i % 4)) << i;
}

// DAC registers loaded: 2^bits from the table, then DAC 0; the others keep
// the mode set's colours.  Palette register k leads to DAC k + 1.
TEST(VuexDisplay, PaletteSizeFollowsTheBitCount) {
    for (uint16_t bits : {1, 2, 4}) {
        SCOPED_TRACE(bits);
        vuex_test::Viewer v;
        v.add_file("IMG.BMP", make_bmp(64, 4, bits, pattern));
        v.keyboard().type({'k'});
        std::array<std::array<uint8_t, 3>, 256> defaults{};
        v.after_mode_set = [&](sim::Vga& vga) { defaults = vga.dac; };
        EXPECT_EQ(v.run("IMG.BMP").code, 0);
        ASSERT_TRUE(v.drawn);
        unsigned n = 1u << bits;
        ASSERT_EQ(v.bios().palette_calls.size(), n + 2);
        for (unsigned i = 0; i < n; ++i) EXPECT_EQ(v.bios().palette_calls[i + 1].bx, i + 1);
        EXPECT_EQ(v.bios().palette_calls.back().bx, 0);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(v.shown_attr[k], k + 1);
        EXPECT_EQ(v.shown_attr[0x11], 0);
        EXPECT_EQ(v.shown_dac[0], (std::array<uint8_t, 3>{0, 0, 0}));
        v.look_at_shown(640);
        expect_table_in_dac(v.vga(), int(n));
        for (unsigned d = n + 1; d < 256; ++d) EXPECT_EQ(v.shown_dac[d], defaults[d]) << d;
    }
}

TEST(VuexDisplay, ScreenWiderThan800PixelsDraws800) {
    vuex_test::Viewer v;
    v.add_file("IMG.BMP", make_bmp(1056, 4, 4, pattern));
    v.vesa().present = false;
    v.keyboard().type({'k'});
    v.after_mode_set = [](sim::Vga& vga) {
        vga.crtc[0x01] = 131;   // 132 character clocks, 1056 pixels
        vga.crtc[0x13] = 66;
    };
    EXPECT_EQ(v.run("IMG.BMP").code, 0);
    ASSERT_TRUE(v.drawn);
    v.look_at_shown(1056);
    expect_screen(v.vga(), 800, 4, pattern, 1056, 6);
}

// With the start address moved up, the bottom rows of an 800x600 screen
// lie past the end of video memory's segment: they wrap to its start, as
// the adapter's addresses do, one row straddling the end.
TEST(VuexDisplay, RowsPastTheEndOfVideoMemoryWrapToItsStart) {
    for (uint16_t bits : {1, 4}) {
        SCOPED_TRACE(bits);
        vuex_test::PixelFunction f = bits == 1 ? stripes : pattern;
        vuex_test::Viewer v;
        v.add_file("IMG.BMP", make_bmp(800, 600, bits, f));
        v.keyboard().type({'k'});
        v.after_mode_set = [](sim::Vga& vga) { vga.set_start_address(0x2012); };   // row 573 crosses 64 KiB
        EXPECT_EQ(v.run("IMG.BMP").code, 0);
        ASSERT_TRUE(v.drawn);
        v.look_at_shown(800);
        v.vga().set_start_address(0x2012);
        expect_screen(v.vga(), 800, 600, f, 800, 600);
    }
}

// The file is read in increasing order of position, bottom-up and top-down
// files alike: each DOS read starts where the one before it ended.
TEST(VuexDisplay, RowsAreReadInFileOrder) {
    for (bool top_down : {false, true}) {
        SCOPED_TRACE(top_down);
        vuex_test::Viewer v;
        Layout layout;
        layout.top_down = top_down;
        v.add_file("IMG.BMP", make_bmp(640, 480, 4, pattern, layout));
        v.keyboard().type({'k'});
        EXPECT_EQ(v.run("IMG.BMP").code, 0);
        // The display's handle: the one of the last read.
        const auto& reads = v.files().reads;
        ASSERT_FALSE(reads.empty());
        uint16_t handle = reads.back().handle;
        std::vector<sim::DosFiles::Read> display;
        for (const auto& r : reads)
            if (r.handle == handle) display.push_back(r);
        // Who opened it last: the display (the header check closed its own).
        size_t first = 0;
        for (size_t i = 1; i < display.size(); ++i)
            if (display[i].position < display[i - 1].position + display[i - 1].given) first = i;
        ASSERT_LT(first, display.size());
        EXPECT_EQ(display[first].position, 118u);
        for (size_t i = first + 1; i < display.size(); ++i)
            EXPECT_EQ(display[i].position, display[i - 1].position + display[i - 1].given) << i;
        EXPECT_EQ(display.back().position + display.back().given, 118u + 640 * 480 / 2);
    }
}

// A program started with the direction flag set (DOS does not promise it
// clear): the start-up clears it before its string instructions, so the
// static storage, the row conversion's LODSB and the copies go forwards.
TEST(VuexDisplay, StartsRightWithTheDirectionFlagSet) {
    vuex_test::Viewer v;
    v.add_file("IMG.BMP", make_bmp(40, 6, 4, pattern));
    v.keyboard().type({'k'});
    sim::RunResult r = v.run("IMG.BMP", 0x0602);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, "");
    ASSERT_TRUE(v.drawn);
    v.look_at_shown(640);
    expect_screen(v.vga(), 40, 6, pattern, 640, 480);
    expect_table_in_dac(v.vga(), 16);
}

}  // namespace
