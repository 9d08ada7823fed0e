// The screen reader on VESA screens: VSNAP.EXE's own capture code on the
// core against the simulated VESA BIOS and frame buffer, whose memory and
// mode give the expected pictures.
#include <functional>

#include "platform/sim/vesa_bios.h"
#include "platform/sim/vesa_frame_buffer.h"
#include "tests/host/vsnap_capture_fixture.h"

namespace {

using vsnap_test::CaptureMachine;

using Bmp = vsnap_test::CapturedBmp;

// Every test gets a frame buffer and a VESA BIOS placed ahead of the devices the base fixture set
// up. A test describes the BIOS through `vesa`, calls set_mode, gives the reader a buffer,
// captures, and compares the file with `frame`.
struct Vesa : CaptureMachine {
    Vesa()
        : frame(sim::machine().add_first<sim::VesaFrameBuffer>()),
          vesa(sim::machine().add_first<sim::VesaBios>(frame)) {}

    // Sets `mode` (added to the BIOS's list) and fills video memory with
    // a pattern of its own.
    void set_mode(const sim::VesaMode& mode) {
        // The list is replaced, so the BIOS knows just the mode under test, and it has to be
        // written out before the mode is set.
        vesa.modes = {mode};
        vesa.write_mode_list();
        pc::Regs r{};
        r.ax = 0x4F02;
        r.bx = mode.number;
        // A failed ASSERT leaves only set_mode; the calling test carries on after it.
        ASSERT_TRUE(vesa.interrupt(0x10, r));
        ASSERT_EQ(r.ax, 0x004F);
        uint32_t x = 4321;
        // The low byte of this generator would repeat every 256 bytes, and a row read from the
        // wrong bank could then still match. Bits 16 to 23 repeat only after 16 MiB. The fill
        // follows the mode set because a VESA mode set with bit 15 of BX clear also clears video
        // memory.
        for (uint8_t& b : frame.memory) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    }
    Bmp shot() { return Bmp{file("SHOT.BMP")}; }

    // Must stay declared before `vesa`: members are initialised in declaration order, and the BIOS
    // is built from this reference.
    sim::VesaFrameBuffer& frame;
    sim::VesaBios& vesa;
};

sim::VesaMode packed(uint16_t number, uint16_t width, uint16_t height) { return {number, width, height, 8}; }

// Every shown pixel of the file against video memory from the display
// start, with the bits outside `kept` cleared; the failures counted.
int wrong_pixels(const Bmp& b, const sim::VesaFrameBuffer& f, uint16_t sx, uint16_t sy, uint32_t kept) {
    // Only the video memory side is masked, so the file itself must hold zeros outside `kept`.
    // With 0xFFFFFF, memory AB123456h needs 00123456h in the file; a copied AB counts as wrong.
    int wrong = 0;
    for (uint16_t y = 0; y < f.height; ++y)
        for (uint16_t x = 0; x < f.width; ++x)
            wrong += b.raw(x, y) != (f.pixel(static_cast<uint16_t>(x + sx), static_cast<uint16_t>(y + sy)) & kept);
    return wrong;
}

TEST_F(Vesa, ModesAsTheyLook) {
    struct Case {
        const char* what;
        sim::VesaMode mode;
        std::function<void(sim::VesaBios&)> set;
        uint16_t file_bits;
        uint32_t compression, kept;
    };
    // The inner lambda copies both numbers, since it runs in the loop below, long after this call
    // has returned. Granularity is the step in which a window can be placed, not its size: with 32
    // KiB steps, byte 100000 is at offset 1696 of a window set to position 3.
    auto bios = [](uint16_t gran, uint16_t window) {
        return [=](sim::VesaBios& v) { v.granularity_kib = gran, v.window_kib = window; };
    };
    // A plain 32-bit BMP has blue in the lowest byte. With red there instead, the file has to
    // carry colour masks, hence compression 3 in the table.
    sim::VesaMode bgr32 = sim::direct_mode(0x142, 640, 480, 32);
    bgr32.red_position = 0, bgr32.blue_position = 16;
    sim::VesaMode bgr555 = sim::direct_mode(0x110, 640, 480, 15);
    bgr555.red_position = 0, bgr555.blue_position = 10;
    // Six bits of red from bit 10 and five of green from bit 5 give the masks FC00h and 03E0h, so
    // a reader that assumes 5-6-5 for 16 bits fails.
    sim::VesaMode wide565 = sim::direct_mode(0x111, 640, 480, 16);
    wide565.red_position = 10, wide565.red_size = 6, wide565.green_position = 5, wide565.green_size = 5;
    // Rows and pixels are meant to straddle banks. At 800 bytes a line, row 81 starts at 64800 and
    // crosses 64 KiB at x = 736; at 3 bytes a pixel without padding, pixel 21845 has one byte
    // before the boundary and two after it.
    const Case cases[] = {
        {"640x480x8, 64 KiB banks", packed(0x101, 640, 480), bios(64, 64), 8, 0, 0xFF},
        {"800x600x8, 32 KiB banks", packed(0x103, 800, 600), bios(32, 64), 8, 0, 0xFF},
        {"1024x768x8, 4 KiB granularity", packed(0x105, 1024, 768), bios(4, 64), 8, 0, 0xFF},
        {"640x480x8, window B only", packed(0x101, 640, 480), [](sim::VesaBios& v) { v.window_b_only = true; }, 8, 0, 0xFF},
        {"640x480x8, display start 13,7 and 256 bytes more a line", packed(0x101, 640, 480),
         [](sim::VesaBios& v) { v.start_x = 13, v.start_y = 7, v.pitch_padding = 256; }, 8, 0, 0xFF},
        {"640x480x16, a logical scan line longer than the record's", sim::direct_mode(0x111, 640, 480, 16),
         [](sim::VesaBios& v) { v.logical_padding = 320; }, 16, 3, 0xFFFF},
        {"640x480x15, the plain 16-bit file's 5-5-5", sim::direct_mode(0x110, 640, 480, 15), bios(64, 64), 16, 0, 0xFFFF},
        {"15 bits, red and blue swapped", bgr555, bios(64, 64), 16, 3, 0xFFFF},
        {"800x600x16 with masks", sim::direct_mode(0x114, 800, 600, 16), bios(32, 64), 16, 3, 0xFFFF},
        {"16 bits, 6-5-5 fields", wide565, bios(64, 64), 16, 3, 0xFFFF},
        {"640x480x24, pixels across banks", sim::direct_mode(0x112, 640, 480, 24), bios(64, 64), 24, 0, 0xFFFFFF},
        {"800x600x32, reserved bytes set, start fails", sim::direct_mode(0x115, 800, 600, 32),
         [](sim::VesaBios& v) { v.start_fails = true, v.start_x = 5, v.start_y = 5; }, 32, 0, 0xFFFFFF},
        {"32 bits, red and blue swapped", bgr32, bios(32, 64), 32, 3, 0xFFFFFF},
        // 2560 pixels of 32 bits (QEMU's BIOS lists 2560x1600x32): a row of
        // 80 Ki bits, shortened here to the simulated video memory.
        {"2560x24x32, rows of more than 64 Ki bits", sim::direct_mode(0x18C, 2560, 24, 32), bios(64, 64), 32, 0, 0xFFFFFF},
        {"800x600x8, a BIOS that changes BP", packed(0x103, 800, 600), [](sim::VesaBios& v) { v.changes_bp = true; }, 8, 0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one BIOS and each sets only what it needs, so everything a case can
        // change is reset first. Otherwise the display start 13,7 would leak into the next case.
        vesa.granularity_kib = vesa.window_kib = 64;
        vesa.window_b_only = false;
        vesa.start_x = vesa.start_y = vesa.pitch_padding = vesa.logical_padding = 0;
        vesa.start_fails = vesa.changes_bp = false;
        c.set(vesa);
        set_mode(c.mode);
        const uint32_t gran = uint32_t(vesa.granularity_kib) * 1024;
        // Not zero, so that a reader which simply selects bank 0 at the end is caught, and a
        // multiple of the granularity, as a window position has to be.
        frame.window_position = 3 * gran;       // where the program left the bank
        // The longest row in the table, 2560 pixels of 4 bytes, takes 10240 bytes and fits.
        use_buffer(0x6010, 0x0006, 14282);
        ASSERT_EQ(capture(), 0);
        EXPECT_EQ(frame.window_position, 3 * gran) << "the bank is put back";
        EXPECT_EQ(vesa.window_function_calls(), 0u);
        Bmp b = shot();
        ASSERT_EQ(b.width(), c.mode.width);
        ASSERT_EQ(b.height(), c.mode.height);
        EXPECT_EQ(b.bits(), c.file_bits);
        EXPECT_EQ(b.compression(), c.compression);
        EXPECT_EQ(b.le32(2), b.d.size());
        // The pixel data must end exactly at the end of the file. For 640x480x8 that is 54 + 1024
        // + 307200 = 308278 bytes.
        ASSERT_EQ(b.le32(10) + b.stride() * b.height(), b.d.size());
        if (c.compression == 3) {
            // The masks follow the 14-byte and 40-byte headers, at offsets 54, 58 and 62, in the
            // order red, green, blue.
            const uint8_t f[] = {c.mode.red_size, c.mode.red_position, c.mode.green_size, c.mode.green_position,
                                 c.mode.blue_size, c.mode.blue_position};
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(b.le32(54 + 4 * i), ((1u << f[2 * i]) - 1) << f[2 * i + 1]) << "mask " << i;
        }
        // Where 4F07h fails the start is 0,0.
        const uint16_t sx = vesa.start_fails ? 0 : vesa.start_x, sy = vesa.start_fails ? 0 : vesa.start_y;
        // The size checks above come first, so pixels are compared only in a file of the right
        // shape.
        EXPECT_EQ(wrong_pixels(b, frame, sx, sy, c.kept), 0);
    }
}

// The 256 DAC colours: 6-bit values times 4, an 8-bit DAC's as they are.
TEST_F(Vesa, ColoursAtTheDacsWidth) {
    for (int i = 0; i < 256; ++i) vga.dac[i] = {uint8_t(i & 0x3F), uint8_t((i * 7) & 0x3F), uint8_t(63 - (i & 0x3F))};
    for (bool eight : {false, true}) {
        SCOPED_TRACE(eight ? "8-bit DAC" : "6-bit DAC");
        // The width field is 8 in both passes and only the switchable flag differs, so the first
        // pass still demands values times 4.
        vesa.dac_switchable = eight;
        vesa.dac_bits = 8;
        // These values do not fit in 6 bits, so a reader that still multiplies by 4 or masks to 6
        // bits fails here.
        if (eight) vga.dac[200] = {0xFF, 0x81, 0x03};
        set_mode(packed(0x101, 640, 480));
        use_buffer(0x6010, 0x0006, 1600);
        ASSERT_EQ(capture(), 0);
        Bmp b = shot();
        ASSERT_EQ(b.le32(10), 54u + 1024);
        // BMP palette entries are stored blue, green, red, zero. In the 6-bit pass entry 10 is 10,
        // 6, 53 in the DAC and 212, 24, 40, 0 in the file.
        for (int i = 0; i < 256; ++i) {
            const unsigned scale = eight ? 1 : 4;
            EXPECT_EQ(b.d[54 + 4 * i + 2], vga.dac[i][0] * scale) << i;
            EXPECT_EQ(b.d[54 + 4 * i + 1], vga.dac[i][1] * scale) << i;
            EXPECT_EQ(b.d[54 + 4 * i], vga.dac[i][2] * scale) << i;
            EXPECT_EQ(b.d[54 + 4 * i + 3], 0) << i;
        }
    }
}

// Screens the reader cannot take right make no file, and the job says so.
TEST_F(Vesa, RefusedScreensCreateNothing) {
    // `m` is a copy, so the change stays in the case being built.
    auto with = [](sim::VesaMode m, std::function<void(sim::VesaMode&)> f) { return f(m), m; };
    struct Case {
        const char* what;
        sim::VesaMode mode;
        uint16_t buffer;
    };
    // In the mode attributes, bit 4 means graphics and is clear in 000Bh; 00DBh has bit 6 set,
    // meaning no banked window, and bit 7, a linear buffer. A 24-bit BMP has no masks to describe
    // red first. In the last case a row needs 640 * 4 = 2560 bytes against 1600.
    const Case cases[] = {
        {"VESA text mode", with(packed(0x108, 80, 60), [](sim::VesaMode& m) { m.attributes = 0x000B; }), 14282},
        {"linear frame buffer only", with(packed(0x101, 640, 480), [](sim::VesaMode& m) { m.attributes = 0x00DB; }), 14282},
        {"4-bit packed", {0x102, 800, 600, 4}, 14282},
        {"1024x768 in 16 colours, planes of 96 KiB",
         with({0x104, 1024, 768, 4}, [](sim::VesaMode& m) { m.memory_model = 3, m.planes = 4; }), 14282},
        {"24 bits, red first", with(sim::direct_mode(0x112, 640, 480, 24), [](sim::VesaMode& m) { m.red_position = 0, m.blue_position = 16; }), 14282},
        {"640x480x32 rows longer than the buffer", sim::direct_mode(0x112, 640, 480, 32), 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_mode(c.mode);
        use_buffer(0x6010, 0x0006, c.buffer);
        set_output_path("C:\\VSNAP00.BMP");
        EXPECT_EQ(run_capture_job(), 1);
        EXPECT_FALSE(exists("VSNAP00.BMP"));
    }
}

// Planar 16-colour VESA modes that the VGA's registers describe go to the
// VGA's reader; a VGA mode with a VESA BIOS present too.
TEST_F(Vesa, VgaModesStayWithTheVgaReaders) {
    fill_planes();
    // The VGA pass has to run first, as the other one leaves the VESA mode set.
    for (bool planar_vesa : {false, true}) {
        SCOPED_TRACE(planar_vesa ? "VESA 102h" : "VGA mode");
        if (planar_vesa) {
            // set_mode is not used here: it passes the number without bit 15 and fills the frame
            // buffer, while this pass needs the planes filled above.
            sim::VesaMode m{0x102, 640, 480, 4};
            m.memory_model = 3, m.planes = 4;
            vesa.modes = {m};
            pc::Regs r{};
            r.ax = 0x4F02, r.bx = 0x8102;    // memory kept: the VGA planes show
            vesa.interrupt(0x10, r);
            frame.active = false;            // the VGA shows the planes
        }
        use_buffer(0x6010, 0x0006, 1600);
        ASSERT_EQ(capture(), 0);
        Bmp b = shot();
        // Both passes expect the same 4-bit file, whichever BIOS set the mode.
        EXPECT_EQ(b.bits(), 4);
        EXPECT_EQ(b.width(), 640u);
        EXPECT_EQ(b.height(), 480u);
    }
}

}  // namespace
