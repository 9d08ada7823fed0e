// The simulated VGA as programs reach it: through ports and A000h.
#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/sim/vga.h"

namespace {

struct VgaTest : ::testing::Test {
    sim::Machine& m = sim::reset();
    sim::Vga& vga = m.add<sim::Vga>();
    void gc(uint8_t index, uint8_t value) { pc::out16(0x3CE, static_cast<uint16_t>(value << 8 | index)); }
};

TEST_F(VgaTest, ModeTablesGiveTheirGeometry) {
    struct Case { uint8_t mode; uint16_t chars, row_bytes, rows_minus_1; };
    for (Case c : {Case{0x12, 80, 80, 479}, Case{0x10, 80, 80, 349}, Case{0x6A, 100, 100, 599}, Case{0x03, 80, 80, 399},
                   Case{0x13, 80, 80, 399}}) {
        ASSERT_TRUE(vga.set_mode(c.mode));
        EXPECT_EQ(vga.chars_per_line(), c.chars) << int(c.mode);
        EXPECT_EQ(vga.row_bytes(), c.row_bytes) << int(c.mode);
        EXPECT_EQ(vga.vertical_display_end(), c.rows_minus_1) << int(c.mode);
        EXPECT_EQ(vga.line_compare(), 0x3FF) << int(c.mode);
    }
    EXPECT_FALSE(vga.set_mode(0x07));
}

// The three ways processor addresses reach the planes, as the BIOS modes
// and a font loader set them up.
TEST_F(VgaTest, ChainFourOddEvenAndPlanarAddressing) {
    ASSERT_TRUE(vga.set_mode(0x13));   // chain-4: plane = bits 0-1, address with them cleared
    for (uint16_t a = 0; a < 8; ++a) pc::poke8(0xA000, static_cast<uint16_t>(0x100 + a), static_cast<uint8_t>(0x50 + a));
    EXPECT_EQ(vga.planes[1][0x100], 0x51);
    EXPECT_EQ(vga.planes[3][0x104], 0x57);
    EXPECT_EQ(vga.planes[0][0x101], 0x00);
    EXPECT_EQ(pc::peek8(0xA000, 0x106), 0x56);
    EXPECT_EQ(vga.shown(), sim::Vga::Shown::colour256);
    EXPECT_EQ(vga.shown_width(), 320);
    EXPECT_EQ(vga.shown_height(), 200);    // 400 scan lines, each row twice
    EXPECT_EQ(vga.shown_pixel(0x107, 0), 0x57);   // where the processor wrote it
    vga.planes[2][320 + 4] = 0x99;         // row 1 begins 80 doublewords on
    EXPECT_EQ(vga.shown_pixel(6, 1), 0x99);

    ASSERT_TRUE(vga.set_mode(0x03));   // odd/even at B8000h: character, attribute
    pc::poke8(0xB800, 162, 'A');
    pc::poke8(0xB800, 163, 0x1E);
    EXPECT_EQ(vga.planes[0][162], 'A');
    EXPECT_EQ(vga.planes[1][162], 0x1E);
    EXPECT_EQ(vga.planes[2][162], 0x00);
    EXPECT_EQ(pc::peek8(0xB800, 163), 0x1E);
    EXPECT_EQ(vga.shown(), sim::Vga::Shown::text);
    EXPECT_EQ(vga.shown_width(), 720);
    EXPECT_EQ(vga.shown_height(), 400);

    // A font loader's access: planar, plane 2 at A0000h.
    pc::out16(0x3C4, 0x0402);
    pc::out16(0x3C4, 0x0704);
    gc(0x04, 0x02);
    gc(0x05, 0x00);
    gc(0x06, 0x04);
    pc::poke8(0xA000, 'A' * 32 + 3, 0x81);
    EXPECT_EQ(vga.planes[2]['A' * 32 + 3], 0x81);
    EXPECT_EQ(pc::peek8(0xA000, 'A' * 32 + 3), 0x81);
    pc::out16(0x3C4, 0x0302);
    pc::out16(0x3C4, 0x0304);
    gc(0x04, 0x00);
    gc(0x05, 0x10);
    gc(0x06, 0x0E);
    // Character 1 of row 1 (80 characters a row): glyph row 3 is 10000001b.
    EXPECT_EQ(vga.shown_pixel(9, 19), 0x0E);
    EXPECT_EQ(vga.shown_pixel(10, 19), 0x01);
    EXPECT_EQ(vga.shown_pixel(16, 19), 0x0E);
    EXPECT_EQ(vga.shown_pixel(17, 19), 0x01);   // ninth dot: background for 'A'
}

TEST_F(VgaTest, WriteModeZeroHonoursMapMaskSetResetAndBitMask) {
    pc::out16(0x3C4, 0x0502);          // Map Mask: planes 0 and 2
    pc::poke8(0xA000, 10, 0xA5);
    EXPECT_EQ(vga.planes[0][10], 0xA5);
    EXPECT_EQ(vga.planes[1][10], 0x00);
    EXPECT_EQ(vga.planes[2][10], 0xA5);

    pc::out16(0x3C4, 0x0F02);
    gc(0x00, 0x0C);                    // Set/Reset: planes 2 and 3 set
    gc(0x01, 0x0F);                    // for all planes
    gc(0x08, 0xF0);                    // Bit Mask: left four pixels
    pc::peek8(0xA000, 10);             // load the latches
    pc::poke8(0xA000, 10, 0x00);
    EXPECT_EQ(vga.planes[0][10], 0x05);  // left half reset, right half kept
    EXPECT_EQ(vga.planes[2][10], 0xF5);
    EXPECT_EQ(vga.planes[3][10], 0xF0);

    gc(0x01, 0x00);
    gc(0x08, 0xFF);
    gc(0x03, 0x01 | 0x18);             // rotate right by 1, XOR with latches
    pc::peek8(0xA000, 10);
    pc::poke8(0xA000, 10, 0x03);       // rotated: 0x81
    EXPECT_EQ(vga.planes[0][10], 0x84);
    EXPECT_EQ(vga.planes[3][10], 0x71);
}

TEST_F(VgaTest, ReadMapSelectChoosesThePlaneRead) {
    for (int p = 0; p < 4; ++p) vga.planes[p][0x1234] = static_cast<uint8_t>(0x10 + p);
    for (int p = 3; p >= 0; --p) {
        gc(0x04, static_cast<uint8_t>(p));
        EXPECT_EQ(pc::peek8(0xA000, 0x1234), 0x10 + p);
    }
    gc(0x06, 0x0E);                    // memory at B8000h: A000h is plain memory
    EXPECT_EQ(pc::peek8(0xA000, 0x1234), 0);
}

TEST_F(VgaTest, AttributeFlipFlopAndDacAutoIncrement) {
    pc::in8(0x3DA);
    pc::out8(0x3C0, 0x03);             // index 3, display off
    EXPECT_FALSE(vga.display_enabled());
    pc::out8(0x3C0, 0x3F);             // data
    EXPECT_EQ(vga.attr[3], 0x3F);
    EXPECT_EQ(pc::in8(0x3C1), 0x3F);
    pc::in8(0x3DA);
    pc::out8(0x3C0, 0x20);
    EXPECT_TRUE(vga.display_enabled());

    pc::out8(0x3C8, 0x3F);
    for (uint8_t v : {63, 0, 21, 1, 2, 3}) pc::out8(0x3C9, v);
    EXPECT_EQ(vga.dac[0x3F], (std::array<uint8_t, 3>{63, 0, 21}));
    EXPECT_EQ(vga.dac[0x40], (std::array<uint8_t, 3>{1, 2, 3}));
    pc::out8(0x3C7, 0x3F);
    uint8_t read[6];
    for (uint8_t& v : read) v = pc::in8(0x3C9);
    EXPECT_EQ(read[0], 63);
    EXPECT_EQ(read[2], 21);
    EXPECT_EQ(read[5], 3);
    EXPECT_EQ(vga.dac_read_index, 0x41);
}

TEST_F(VgaTest, CrtcProtectionKeepsOnlyLineCompareBit8Writable) {
    ASSERT_TRUE(vga.crtc[0x11] & 0x80);
    pc::out16(0x3D4, 0x0001);          // Horizontal Display End: protected
    EXPECT_EQ(vga.crtc[0x01], 0x4F);
    pc::out16(0x3D4, 0x0007);          // only bit 4 of Overflow changes
    EXPECT_EQ(vga.crtc[0x07], 0x2E);
    pc::out16(0x3D4, 0x1018);
    EXPECT_EQ(vga.line_compare(), 0x210);
    pc::out16(0x3D4, 0x0C11);          // protection off
    pc::out16(0x3D4, 0x6301);
    EXPECT_EQ(vga.chars_per_line(), 100);
}

}  // namespace
