// VUEX drawing 2- and 16-colour images into the simulated VGA.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/host/vuex_fixture.h"
#include "viewer/display.h"
#include "viewer/header.h"

namespace {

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

struct Layout {
    int32_t width;
    uint16_t bits;
    uint16_t chars_per_line;
    int16_t w;
    uint16_t nb;
    uint8_t mask;
    int32_t length;
};

TEST(VuexDisplay, DrawingValues) {
    const Layout cases[] = {
        {640, 4, 80, 640, 80, 0xFF, 320},      {643, 4, 100, 643, 81, 0xE0, 324},
        {10, 4, 80, 10, 2, 0xC0, 8},           {800, 1, 100, 800, 100, 0xFF, 100},
        {16, 1, 80, 16, 2, 0xFF, 4},           {1024, 4, 100, 800, 100, 0xFF, 512},
        {800, 4, 80, 640, 80, 0xFF, 400},      {1, 1, 80, 1, 1, 0x80, 4},
        {7, 4, 80, 7, 1, 0xFE, 4},             {1056, 4, 132, 800, 100, 0xFF, 528},
        {0x10280, 4, 80, 640, 80, 0xFF, 0x8140},   // low 16 bits give w, L the full width
        {0, 4, 80, 0, 0, 0xFF, 0},             {-8, 4, 80, -8, 0, 0xFF, 0},
        {-64, 4, 80, -64, 0, 0xFF, -28},
        {0x8000, 1, 80, -32768, 0, 0xFF, 4096},
    };
    for (const Layout& c : cases) {
        SCOPED_TRACE(c.width);
        BmpHeader h = vuex_test::capture_header(c.width, 480, c.bits);
        vuex::ScreenGeometry g{c.chars_per_line, 480, 80, 0};
        int16_t w = vuex::drawn_width(h, g);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(vuex::plane_bytes(w), c.nb);
        if (c.nb) {
            EXPECT_EQ(vuex::last_byte_mask(w), c.mask);
        }
        EXPECT_EQ(vuex::stored_row_length(h), c.length);
    }
    // Rows: the low 16 bits of biHeight, signed, or the screen's rows.
    vuex::ScreenGeometry g{80, 480, 80, 0};
    EXPECT_EQ(vuex::drawn_rows(vuex_test::capture_header(8, 600), g), 480);
    EXPECT_EQ(vuex::drawn_rows(vuex_test::capture_header(8, 3), g), 3);
    EXPECT_EQ(vuex::drawn_rows(vuex_test::capture_header(8, -3), g), -3);
    EXPECT_EQ(vuex::drawn_rows(vuex_test::capture_header(8, 0x1FFFF), g), -1);
    // Screen row 0 shows the last stored row, the bottom row the first.
    BmpHeader h = vuex_test::capture_header(640, 480);
    EXPECT_EQ(vuex::stored_row_position(h, 320, 0), 118 + 479 * 320);
    EXPECT_EQ(vuex::stored_row_position(h, 320, 479), 118);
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
// The planes are read back just before the mode goes back to text.
TEST(VuexDisplay, ImagesAreDrawnTopLeftAndClipped) {
    const ImageCase cases[] = {
        {"640x480 4-bit", 640, 480, 4, pattern, 640, 480, 640, 480},
        {"643x20 4-bit", 643, 20, 4, pattern, 643, 20, 800, 600},
        {"10x3 4-bit", 10, 3, 4, pattern, 10, 3, 640, 480},
        {"800x600 1-bit", 800, 600, 1, stripes, 800, 600, 800, 600},
        {"16x2 1-bit", 16, 2, 1, stripes, 16, 2, 640, 480},
        {"13x5 1-bit", 13, 5, 1, stripes, 13, 5, 640, 480},
        {"1024x768 4-bit", 1024, 768, 4, pattern, 800, 600, 800, 600},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        vuex_test::Viewer v;
        v.add_file("IMAGE.BMP", make_bmp(c.width, c.height, c.bits, c.f));
        v.keyboard().type({0x1B});
        // Look at the screen when the program asks for the key.
        struct Snapshot : sim::Device {
            sim::Vga* vga;
            std::array<std::vector<uint8_t>, 4> planes;
            bool taken = false;
            bool interrupt(uint8_t number, pc::Regs& r) override {
                if (number == 0x21 && pc::hi(r.ax) == 0x06 && !taken) planes = vga->planes, taken = true;
                return false;
            }
        };
        Snapshot& snap = v.machine().add_first<Snapshot>();
        snap.vga = &v.vga();
        sim::RunResult r = v.run("IMAGE.BMP");
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.output, "");
        ASSERT_TRUE(snap.taken);
        EXPECT_EQ(v.bios().modes_set.back(), 0x03);
        v.vga().planes = snap.planes;
        v.vga().set_start_address(0);
        v.vga().crtc[0x13] = static_cast<uint8_t>(c.screen_w / 16);
        expect_screen(v.vga(), c.w, c.h, c.f, c.screen_w, c.screen_h);
        if (c.bits == 1) {
            for (int p = 1; p < 4; ++p) EXPECT_EQ(std::count(snap.planes[p].begin(), snap.planes[p].end(), 0), 0x10000);
        }
        EXPECT_EQ(sim::open_stream_count(), 0);
    }
}

// Direct calls on a prepared adapter: the header is read, the mode is set
// by the test, and the drawing must not depend on what the Graphics
// Controller held before.
void prepare(vuex_test::Viewer& v, const std::vector<uint8_t>& file) {
    sim::load_program({});
    v.add_file("IMG.BMP", file);
    ASSERT_EQ(vuex::read_header("IMG.BMP"), 0);
    v.vga().set_mode(0x12);
    v.keyboard().type({'k'});
}

class DirectDraw : public ::testing::Test {
protected:
    void load(const std::vector<uint8_t>& file) { prepare(v, file); }
    vuex_test::Viewer v;
};

TEST_F(DirectDraw, GraphicsControllerIsSetUpAndPaletteLoaded) {
    load(make_bmp(24, 6, 4, pattern));
    sim::Vga& vga = v.vga();
    vga.gc[0x05] = 0x02;   // write mode 2
    vga.gc[0x01] = 0x0F;   // set/reset on every plane
    vga.gc[0x00] = 0x0A;
    vga.gc[0x08] = 0x0F;   // half the bits
    vga.gc[0x03] = 0x18;   // XOR
    vga.set_start_address(0x0140);
    vga.logging = true;
    EXPECT_EQ(vuex::show_image("IMG.BMP"), 0);
    expect_screen(vga, 24, 6, pattern, 640, 480);
    EXPECT_EQ(vga.gc[0x05], 0x00);
    EXPECT_EQ(vga.gc[0x01], 0x00);
    EXPECT_EQ(vga.gc[0x08], 0xFF);
    EXPECT_EQ(vga.gc[0x03], 0x00);
    EXPECT_EQ(vga.seq[0x02], 0x08);   // the last plane written
    // Nothing above the start address was touched.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(std::count(vga.planes[p].begin(), vga.planes[p].begin() + 0x140, 0), 0x140);

    // Palette registers k -> DAC k + 1, border -> DAC 0; DAC 1 to 16 from
    // the colour table (i, 2i, 3i) * 4 shifted to 6 bits; DAC 0 black.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(vga.attr[k], k + 1);
    EXPECT_EQ(vga.attr[0x11], 0);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vga.dac[i + 1][0], 3 * i);
        EXPECT_EQ(vga.dac[i + 1][1], 2 * i);
        EXPECT_EQ(vga.dac[i + 1][2], i);
    }
    EXPECT_EQ(vga.dac[0], (std::array<uint8_t, 3>{0, 0, 0}));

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
    for (size_t i = first_crtc - 1; i < last_gc; ++i) EXPECT_FALSE(vga.log[i].interrupts_enabled) << i;
    for (size_t i = first_map_mask - 1; i < vga.log.size(); ++i) EXPECT_TRUE(vga.log[i].interrupts_enabled) << i;
    ASSERT_EQ(v.bios().palette_calls.size(), 18u);
    for (const auto& call : v.bios().palette_calls) EXPECT_FALSE(call.interrupts_enabled);
    EXPECT_TRUE(v.machine().interrupts_enabled);
}

// DAC registers loaded: 2^bits from the table, then DAC 0; the others keep
// the mode set's colours.  Bit counts 0, 2 and 3 draw nothing.
TEST(DirectDrawSizes, PaletteSizeFollowsTheBitCount) {
    for (uint16_t bits : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(bits);
        vuex_test::Viewer fresh;
        BmpHeader h = vuex_test::capture_header(64, 4, bits);
        std::vector<uint8_t> file = vuex_test::bytes_of(h);
        file.resize(118 + 4 * 64, 0xFF);
        prepare(fresh, file);
        auto defaults = fresh.vga().dac;
        EXPECT_EQ(vuex::show_image("IMG.BMP"), 0);
        unsigned n = 1u << bits;
        ASSERT_EQ(fresh.bios().palette_calls.size(), n + 2);
        for (unsigned i = 0; i < n; ++i) EXPECT_EQ(fresh.bios().palette_calls[i + 1].bx, i + 1);
        EXPECT_EQ(fresh.bios().palette_calls.back().bx, 0);
        for (unsigned d = n + 1; d < 256; ++d) EXPECT_EQ(fresh.vga().dac[d], defaults[d]) << d;
        bool drawn = bits == 1 || bits == 4;
        EXPECT_EQ(std::count(fresh.vga().planes[0].begin(), fresh.vga().planes[0].end(), 0) < 0x10000, drawn);
    }
}

// Sizes that draw nothing, and a screen wider than the plane buffers.
TEST(DirectDrawSizes, NothingIsDrawnForEmptyOrNegativeSizes) {
    const struct {
        int32_t width, height;
    } cases[] = {{0, 10}, {-16, 10}, {0x18000, 10}, {16, 0}, {16, -5}, {16, 0x28000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        vuex_test::Viewer fresh;
        std::vector<uint8_t> file = make_bmp(16, 10, 4, pattern);
        BmpHeader h = vuex_test::capture_header(c.width, c.height);
        h.bfSize = 118;
        std::memcpy(file.data(), &h, 54);
        prepare(fresh, file);
        if (HasFatalFailure()) return;
        EXPECT_EQ(vuex::show_image("IMG.BMP"), 0);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(std::count(fresh.vga().planes[p].begin(), fresh.vga().planes[p].end(), 0), 0x10000);
        EXPECT_EQ(fresh.keyboard().delivered, 1u);   // it still waited for the key
    }
}

TEST_F(DirectDraw, ScreenWiderThan800PixelsDraws800) {
    load(make_bmp(1056, 4, 4, pattern));
    sim::Vga& vga = v.vga();
    vga.crtc[0x01] = 131;   // 132 character clocks, 1056 pixels
    vga.crtc[0x13] = 66;
    EXPECT_EQ(vuex::show_image("IMG.BMP"), 0);
    expect_screen(vga, 800, 4, pattern, 1056, 6);
}

// Rows beyond the end of the file are drawn from what the row buffer last
// held; a seek before the start of the file is ignored.
TEST_F(DirectDraw, ShortFileRepeatsTheLastRowRead) {
    load(make_bmp(16, 4, 4, pattern, 2));   // stored rows for screen rows 3 and 2 only
    EXPECT_EQ(vuex::show_image("IMG.BMP"), 0);
    auto row_of = [](int y) { return [y](int x, int) { return pattern(x, y); }; };
    sim::Vga& vga = v.vga();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(vga.pixel(static_cast<uint16_t>(y * 80), static_cast<uint16_t>(x)), row_of(y < 2 ? 2 : y)(x, 0))
                << x << "," << y;
    // One seek to bfOffBits, then one per row, in increasing file order.
    std::vector<int32_t> seeks = sim::stream_seeks();
    std::vector<int32_t> want = {118, 118, 118 + 8, 118 + 2 * 8, 118 + 3 * 8};
    ASSERT_GE(seeks.size(), want.size());
    EXPECT_EQ(std::vector<int32_t>(seeks.end() - 5, seeks.end()), want);
}

TEST_F(DirectDraw, SeekBeforeTheStartIsIgnored) {
    std::vector<uint8_t> file = make_bmp(8, 2, 4, pattern);
    BmpHeader h = vuex_test::capture_header(8, 2);
    h.bfOffBits = 0xFFFFFF00;   // negative as a signed file position
    std::memcpy(file.data(), &h, 54);
    load(file);
    EXPECT_EQ(vuex::show_image("IMG.BMP"), 0);
    // The reads go on from the start of the file: row 1 shows bytes 0-3
    // ("BM" and bfSize), row 0 bytes 4-7.
    sim::Vga& vga = v.vga();
    EXPECT_EQ(vga.pixel(80, 0), 0x4);    // high nibble of 'B' (42h)
    EXPECT_EQ(vga.pixel(80, 1), 0x2);
    EXPECT_EQ(vga.pixel(80, 2), 0x4);    // 'M' (4Dh)
    EXPECT_EQ(vga.pixel(80, 3), 0xD);
}

}  // namespace
