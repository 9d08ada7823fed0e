// VUEX.EXE on the simulated PC with the formats it reads: each file made
// here, shown on the screen VUEX picks, every pixel compared with the
// colour the format gives it (to the screen's precision).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/host/vuex_fixture.h"
#include "tests/host/vuex_image.h"

namespace {

using vuex_test::Colour;
using vuex_test::ImageSpec;

// Every pixel of the image as the format says, the rest of the screen's
// top-left 64 x 16 pixels black or colour 0 (`outside`).
void expect_shown(const vuex_test::Viewer& v, const ImageSpec& s, int shown_w, int shown_h) {
    int wrong = 0;
    for (int y = 0; y < shown_h && wrong < 5; ++y)
        for (int x = 0; x < shown_w && wrong < 5; ++x) {
            vuex_test::Viewer::Rgb got = v.shown_rgb(x, y);
            Colour want = vuex_test::expected_colour(s, x, y);
            for (int c = 0; c < 3; ++c) {
                int precision = std::min(got.bits[c], vuex_test::file_bits(s, c));
                if (std::abs(got.c[c] - want[c]) >= (256 >> precision)) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << got.c[c] << ", want " << want[c];
                    ++wrong;
                    break;
                }
            }
        }
}

struct FormatCase {
    const char* what;
    ImageSpec image;
    uint16_t mode;
};

ImageSpec image(int bits, uint32_t header = 40, uint32_t compression = 0) {
    ImageSpec s;
    s.bits = bits;
    s.header = header;
    s.compression = compression;
    return s;
}
ImageSpec with(ImageSpec s, void (*change)(ImageSpec&)) {
    change(s);
    return s;
}

TEST(VuexFormats, EachFormatIsShownWithItsColours) {
    const FormatCase cases[] = {
        {"1 bit", image(1), 0x12},
        {"2 bits", image(2), 0x12},
        {"4 bits, 3 table entries (other indices black)", with(image(4), [](ImageSpec& s) { s.table = 3; }), 0x12},
        {"4 bits, OS/2 1.x header", image(4, 12), 0x12},
        {"8 bits, full table", image(8), 0x13},
        {"8 bits, biClrUsed 20", with(image(8), [](ImageSpec& s) { s.clr_used = 20; }), 0x13},
        {"8 bits, 52-byte header, top-down", with(image(8, 52), [](ImageSpec& s) { s.top_down = true; }), 0x13},
        {"8 bits, V5 header", image(8, 124), 0x13},
        {"8 bits, OS/2 1.x header", image(8, 12), 0x13},
        {"8 bits, 400 x 300 (VESA 640 x 400)", with(image(8), [](ImageSpec& s) { s.width = 400, s.height = 300; }), 0x100},
        {"16 bits 5-5-5", image(16), 0x10F},
        {"16 bits 5-6-5 bitfields, 56-byte header",
         with(image(16, 56, 3), [](ImageSpec& s) { s.masks[0] = 0xF800, s.masks[1] = 0x07E0, s.masks[2] = 0x001F; }), 0x10F},
        {"16 bits 4-4-4 bitfields after a 40-byte header",
         with(image(16, 40, 3), [](ImageSpec& s) { s.masks[0] = 0x0F00, s.masks[1] = 0x00F0, s.masks[2] = 0x000F; }), 0x10F},
        {"24 bits", image(24), 0x10F},
        {"24 bits, OS/2 1.x header, top rows only on screen", with(image(24, 12), [](ImageSpec& s) { s.height = 230; }), 0x112},
        {"24 bits, 700 x 20 (800 x 600)", with(image(24), [](ImageSpec& s) { s.width = 700, s.height = 20; }), 0x115},
        {"32 bits", image(32), 0x10F},
        {"32 bits bitfields, red and blue swapped, V4 header",
         with(image(32, 108, 3), [](ImageSpec& s) { s.masks[0] = 0xFF, s.masks[1] = 0xFF00, s.masks[2] = 0xFF0000; }), 0x10F},
        {"32 bits bitfields 10-10-10, top-down",
         with(image(32, 124, 3),
              [](ImageSpec& s) { s.masks[0] = 0x3FF00000, s.masks[1] = 0x000FFC00, s.masks[2] = 0x3FF, s.top_down = true; }),
         0x10F},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        vuex_test::Viewer v;
        v.add_file("F.BMP", vuex_test::make_image(c.image));
        v.keyboard().type({0x0D});
        sim::RunResult r = v.run("F.BMP");
        ASSERT_EQ(r.code, 0) << r.output;
        ASSERT_TRUE(v.drawn);
        EXPECT_EQ(v.shown_mode(), c.mode);
        EXPECT_EQ(v.bios().modes_set.back(), 0x03);
        EXPECT_EQ(v.frame().writes_outside, 0u);
        expect_shown(v, c.image, std::min(c.image.width, 640), std::min(c.image.height, 200));
    }
}

// The 16-bit modes' masks and the 15-bit ones: a 24-bit image narrowed
// to each, and a 16-bit 5-5-5 image widened to 5-6-5.
TEST(VuexFormats, DirectColourIsConvertedToTheModesMasks) {
    struct Case {
        const char* what;
        ImageSpec image;
        std::vector<sim::VesaMode> modes;
        uint16_t mode;
    } cases[] = {
        {"24 bits on 5-6-5", image(24), {sim::direct_mode(0x111, 640, 480, 16)}, 0x111},
        {"24 bits on 5-5-5", image(24), {sim::direct_mode(0x110, 640, 480, 15)}, 0x110},
        {"5-5-5 on 5-6-5", image(16), {sim::direct_mode(0x111, 640, 480, 16)}, 0x111},
        {"5-5-5 on 5-5-5 (copied as stored)", image(16), {sim::direct_mode(0x110, 640, 480, 15)}, 0x110},
        {"32 bits on 32 bits (copied as stored)", image(32), {sim::direct_mode(0x112, 640, 480, 32)}, 0x112},
        {"32 bits 10-10-10 on 5-6-5",
         with(image(32, 40, 3), [](ImageSpec& s) { s.masks[0] = 0x3FF00000, s.masks[1] = 0x000FFC00, s.masks[2] = 0x3FF; }),
         {sim::direct_mode(0x111, 640, 480, 16)}, 0x111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vuex_test::Viewer v;
        v.vesa().modes = c.modes;
        v.add_file("F.BMP", vuex_test::make_image(c.image));
        v.keyboard().type({0x0D});
        ASSERT_EQ(v.run("F.BMP").code, 0);
        EXPECT_EQ(v.shown_mode(), c.mode);
        expect_shown(v, c.image, c.image.width, c.image.height);
    }
}

// The screen for each kind of image, with DOSBox's list, shorter lists
// and no VESA BIOS: the smallest listed mode that holds it, 24/32 bits
// before 16 before 15; mode 13h for small 8-bit images and without VESA.
TEST(VuexFormats, ModeChoice) {
    using Modes = std::vector<sim::VesaMode>;
    Modes dosbox = sim::dosbox_vesa_modes();
    Modes no_32;
    for (const sim::VesaMode& m : dosbox)
        if (m.bits != 32) no_32.push_back(m);
    Modes only_15 = {sim::direct_mode(0x110, 640, 480, 15), {0x101, 640, 480, 8}};
    Modes only_8 = {{0x101, 640, 480, 8}, {0x103, 800, 600, 8}};
    struct Case {
        int bits, width, height;
        const Modes* modes;   // null: no VESA BIOS
        uint16_t mode;
    } cases[] = {
        {8, 320, 200, &dosbox, 0x13},    {8, 321, 200, &dosbox, 0x100},   {8, 640, 401, &dosbox, 0x101},
        {8, 1024, 768, &dosbox, 0x105},  {8, 1300, 1100, &dosbox, 0x107}, {8, 640, 480, nullptr, 0x13},
        {24, 100, 100, &dosbox, 0x10F},  {24, 640, 480, &dosbox, 0x112},  {24, 1024, 768, &dosbox, 0x117},
        {24, 640, 480, &no_32, 0x111},   {16, 640, 480, &only_15, 0x110}, {32, 640, 480, &only_8, 0x101},
        {32, 900, 600, &only_8, 0x103},  {24, 200, 100, &only_8, 0x13},   {24, 640, 480, nullptr, 0x13},
        {4, 640, 480, &dosbox, 0x12},    {4, 641, 480, &dosbox, 0x6A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits " + std::to_string(c.width) + "x" + std::to_string(c.height));
        vuex_test::Viewer v;
        if (c.modes) v.vesa().modes = *c.modes;
        else v.vesa().present = false;
        ImageSpec s = image(c.bits);
        s.width = c.width, s.height = c.height;
        v.add_file("F.BMP", vuex_test::make_headers(s, 0));   // the header alone: nothing to draw
        v.keyboard().type({0x0D});
        ASSERT_EQ(v.run("F.BMP").code, 0);
        EXPECT_EQ(v.shown_mode(), c.mode);
        EXPECT_EQ(v.bios().modes_set.back(), 0x03);
    }
}

// A direct-colour image on a 256-colour screen: the colour cube in the
// DAC, each pixel within one cube level of its colour, and areas of one
// colour between two levels mixing both.
TEST(VuexFormats, WithoutDirectColourModesTheColourCubeIsDithered) {
    vuex_test::Viewer v;
    v.vesa().present = false;
    ImageSpec s = image(24);
    v.add_file("F.BMP", vuex_test::make_image(s));
    v.keyboard().type({0x0D});
    ASSERT_EQ(v.run("F.BMP").code, 0);
    EXPECT_EQ(v.shown_mode(), 0x13);
    for (int i = 0; i < 216; ++i) {
        const int levels[3] = {i / 36, i / 6 % 6, i % 6};
        for (int c = 0; c < 3; ++c) ASSERT_EQ(v.shown_vga->dac[i][c], levels[c] * 63 / 5) << i;
    }
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            vuex_test::Viewer::Rgb got = v.shown_rgb(x, y);
            Colour want = vuex_test::direct_colour(x, y);
            for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(got.c[c] - want[c]), 52) << x << "," << y;
        }
    // 40% of the way from level 0 to level 1 (grey 20): 6 or 7 pixels of
    // each 4x4 square light.
    vuex_test::Viewer grey;
    grey.vesa().present = false;
    std::vector<uint8_t> file = vuex_test::make_headers(s, 0);
    for (int k = 0; k < s.height; ++k)
        for (int b = 0; b < 112; ++b) file.push_back(b < 37 * 3 ? 20 : 0);   // 37 pixels, 1 byte of padding
    grey.add_file("G.BMP", file);
    grey.keyboard().type({0x0D});
    ASSERT_EQ(grey.run("G.BMP").code, 0);
    int lit = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) lit += grey.shown_rgb(x, y).c[0] != 0;
    EXPECT_GE(lit, 5);
    EXPECT_LE(lit, 8);
}

// Rows that cross a bank boundary are split there; the banks are set with
// 4F05h, whether or not the mode record names a window function (the LGPL
// VGA BIOS's returns elsewhere); small windows and granularities as the
// mode record gives them.
TEST(VuexFormats, BankedRowsCrossingBanks) {
    struct Case {
        uint16_t granularity, window;
        bool function;
    } cases[] = {{64, 64, true}, {64, 64, false}, {4, 32, true}, {16, 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.granularity) + " KiB granules, " + std::to_string(c.window) + " KiB window");
        vuex_test::Viewer v;
        v.vesa().granularity_kib = c.granularity;
        v.vesa().window_kib = c.window;
        v.vesa().window_function = c.function;
        ImageSpec s = image(8);
        s.width = 777, s.height = 130;   // rows of 800 bytes: row 81 crosses 64 KiB
        v.add_file("F.BMP", vuex_test::make_image(s));
        ImageSpec d = image(24);
        d.width = 500, d.height = 60;    // 640 x 480 x 32: rows of 2560 bytes
        v.add_file("D.BMP", vuex_test::make_image(d));
        v.keyboard().type({0x0D});
        ASSERT_EQ(v.run("F.BMP").code, 0);
        EXPECT_EQ(v.shown_mode(), 0x103);
        EXPECT_GT(v.vesa().window_moves, 0u);
        EXPECT_EQ(v.vesa().window_function_calls(), 0u);
        expect_shown(v, s, s.width, s.height);
        v.keyboard().type({0x0D});
        ASSERT_EQ(v.run("D.BMP").code, 0);
        EXPECT_EQ(v.shown_mode(), 0x112);
        expect_shown(v, d, d.width, d.height);
    }
}

// 24-bit pixels go into a 32-bit mode's window as blue, green, red and a
// reserved 0, exactly as many as the row has: widths around the
// conversion's pairs and groups of 64 pixels, rows split by banks between
// pixels (bottom-up and top-down), and a scan line that is not whole
// pixels (pixels straddling a bank boundary).
TEST(VuexFormats, TrueColourRowsOnA32BitScreenAreExact) {
    struct Case {
        int width, height;
        bool top_down;
        uint16_t granularity, window, padding;
        uint16_t mode;
    } cases[] = {
        {1, 3, false, 64, 64, 0, 0x10F},   {31, 3, false, 64, 64, 0, 0x10F},  {64, 3, false, 64, 64, 0, 0x10F},
        {65, 3, false, 64, 64, 0, 0x10F},  {500, 30, false, 4, 32, 0, 0x112}, {499, 30, true, 4, 32, 0, 0x112},
        {41, 60, false, 64, 64, 2, 0x10F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.top_down ? " top-down" : "") +
                     ", scan line padded by " + std::to_string(c.padding));
        vuex_test::Viewer v;
        v.vesa().granularity_kib = c.granularity;
        v.vesa().window_kib = c.window;
        v.vesa().pitch_padding = c.padding;
        ImageSpec s = image(24);
        s.width = c.width, s.height = c.height, s.top_down = c.top_down;
        v.add_file("F.BMP", vuex_test::make_image(s));
        v.keyboard().type({0x0D});
        ASSERT_EQ(v.run("F.BMP").code, 0);
        ASSERT_EQ(v.shown_mode(), c.mode);
        EXPECT_EQ(v.frame().writes_outside, 0u);
        const sim::VesaMode* m = v.vesa().find(c.mode);
        int wrong = 0;
        for (int y = 0; y < c.height && wrong < 5; ++y)
            for (int x = 0; x < std::min(c.width + 4, int(m->width)) && wrong < 5; ++x) {
                size_t at = size_t(y) * v.frame().pitch + size_t(x) * 4;
                std::vector<int> got(v.shown_frame.begin() + long(at), v.shown_frame.begin() + long(at + 4));
                Colour colour = x < c.width ? vuex_test::expected_colour(s, x, y) : Colour{0, 0, 0};
                std::vector<int> want = {colour[2], colour[1], colour[0], 0};
                if (got != want) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    ++wrong;
                }
            }
    }
}

// A file that ends inside its image: the rows that are there are drawn
// (the last one as far as it goes), the rest stay colour 0, exit code 0.
TEST(VuexFormats, ShortFilesAreDrawnAsFarAsTheyGo) {
    for (int bits : {4, 8, 24}) {
        SCOPED_TRACE(bits);
        ImageSpec s = image(bits);
        s.width = 40, s.height = 10;
        std::vector<uint8_t> file = vuex_test::make_image(s);
        size_t length = (size_t(s.width) * bits + 31) / 32 * 4;
        file.resize(file.size() - 6 * length - length / 2);   // 3 rows and half of the fourth (bottom-up)
        vuex_test::Viewer v;
        v.add_file("S.BMP", file);
        v.keyboard().type({0x0D});
        sim::RunResult r = v.run("S.BMP");
        ASSERT_EQ(r.code, 0) << r.output;
        Colour zero = bits == 24 ? Colour{0, 0, 0} : vuex_test::table_colour(0);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                bool present = y >= 7 || (y == 6 && x < s.width / 2);
                Colour want = present ? vuex_test::expected_colour(s, x, y) : zero;
                vuex_test::Viewer::Rgb got = v.shown_rgb(x, y);
                for (int c = 0; c < 3; ++c) ASSERT_LT(std::abs(got.c[c] - want[c]), 4) << x << "," << y;
            }
    }
}

TEST(VuexFormats, NoMemoryForTheBuffers) {
    vuex_test::Viewer v;
    v.add_file("F.BMP", vuex_test::make_image(image(8)));
    v.program_paragraphs = 0x8F00;   // leaves DOS less than the block
    sim::RunResult r = v.run("F.BMP");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, "\a* メモリが足りません。\r\n");
    EXPECT_TRUE(v.bios().modes_set.empty());
}

}  // namespace
