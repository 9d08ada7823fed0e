// Runs VUEX.EXE's own bytes on the simulated PC's core (vuex_pc.h), and
// makes the BMP files the tests give it.
#pragma once
#include <stdint.h>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/bmp_header.h"
#include "tests/host/vuex_pc.h"

namespace vuex_test {

// A header as VSNAP writes it for a w x h screen; colour i is (i, 2i, 3i) * 4.
inline BmpHeader capture_header(int32_t width, int32_t height, uint16_t bits = 4) {
    BmpHeader h{};
    h.bfType = bmp_type_bm;
    h.bfOffBits = 118;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    uint32_t row = ((uint32_t(width) * bits + 31) / 32) * 4;
    uint32_t rows = height < 0 ? 0u - uint32_t(height) : uint32_t(height);
    h.biSizeImage = row * rows;
    h.bfSize = 118 + h.biSizeImage;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 2835;
    h.biClrUsed = h.biClrImportant = 16;
    for (int i = 0; i < 16; ++i) {
        h.colour_table[i][0] = uint8_t(4 * i);
        h.colour_table[i][1] = uint8_t(8 * i);
        h.colour_table[i][2] = uint8_t(12 * i);
        h.colour_table[i][3] = 0;
    }
    return h;
}

inline std::vector<uint8_t> bytes_of(const BmpHeader& h) {
    auto p = reinterpret_cast<const uint8_t*>(&h);
    return std::vector<uint8_t>(p, p + sizeof h);
}

// The header followed by zero bytes up to the end of its image data (as
// far as bfOffBits and the size give it), so that the file is complete.
inline std::vector<uint8_t> with_image(const BmpHeader& h) {
    std::vector<uint8_t> b = bytes_of(h);
    uint32_t row = ((uint32_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    uint32_t rows = h.biHeight < 0 ? 0u - uint32_t(h.biHeight) : uint32_t(h.biHeight);
    uint64_t end = uint64_t(h.bfOffBits) + uint64_t(row) * rows;
    if (end > b.size() && end < (64u << 20)) b.resize(static_cast<size_t>(end), 0);
    return b;
}

// VUEX.EXE on the simulated PC, with what the tests look at: the screen as
// it stood when the program first asked for a key, and a way to change the
// adapter after a mode set.
class Viewer : public ViewerPc {
public:
    Viewer() { machine().add_first<Hooks>(*this); }

    // Called right after the BIOS has set a graphics mode (12h or 6Ah) for
    // the program: the test may change the adapter before VUEX reads it.
    std::function<void(sim::Vga&)> after_mode_set;

    // The planes as they stood when the program first asked for a key,
    // that is when the image was drawn; `drawn` says whether it asked.
    std::array<std::vector<uint8_t>, 4> shown;
    std::array<std::array<uint8_t, 3>, 256> shown_dac{};
    std::array<uint8_t, vga::attr::count> shown_attr{};
    std::unique_ptr<sim::Vga> shown_vga;   // the adapter's registers, planes and DAC
    std::vector<uint8_t> shown_frame;   // the VESA frame buffer
    uint16_t shown_vesa_mode = 0;       // the VESA mode in force, 0 for none
    bool drawn = false;

    // The screen at each wait for a key (the first poll after the key
    // before it was read whole): the colour index each pixel shows and the
    // mode, for runs over several pictures and pans.
    struct Shot {
        std::unique_ptr<sim::Vga> vga;
        std::vector<uint8_t> frame;
        uint16_t vesa_mode = 0;
        uint16_t pitch = 0;
        uint16_t mode = 0;   // the VESA mode, else the BIOS mode in force
        int index(int x, int y) const {
            if (vesa_mode) return frame[size_t(y) * pitch + size_t(x)];
            return vga->shown_pixel(uint16_t(x), uint16_t(y));
        }
    };
    std::vector<Shot> shots;

    // What the screen showed at the key wait at pixel x, y: red, green,
    // blue widened to 8 bits (the low bits 0), and how many bits of each
    // the screen has (6 for the DAC).
    struct Rgb {
        int c[3];
        int bits[3];
    };
    Rgb shown_rgb(int x, int y) const {
        Rgb out{};
        auto from_dac = [&](uint8_t index) {
            for (int c = 0; c < 3; ++c) out.c[c] = shown_vga->dac[index][c] << 2, out.bits[c] = 6;
        };
        if (shown_vesa_mode) {
            const sim::VesaMode* m = vesa().find(shown_vesa_mode);
            int bytes = (m->bits + 7) / 8;
            size_t at = size_t(y) * frame().pitch + size_t(x) * bytes;
            uint32_t p = 0;
            for (int i = 0; i < bytes; ++i) p |= uint32_t(shown_frame[at + i]) << (8 * i);
            if (m->bits == 8) return from_dac(uint8_t(p)), out;
            const uint8_t pos[3] = {m->red_position, m->green_position, m->blue_position};
            const uint8_t size[3] = {m->red_size, m->green_size, m->blue_size};
            for (int c = 0; c < 3; ++c)
                out.c[c] = int((p >> pos[c]) & ((1u << size[c]) - 1)) << (8 - size[c]), out.bits[c] = size[c];
            return out;
        }
        uint8_t v = shown_vga->shown_pixel(uint16_t(x), uint16_t(y));
        from_dac(shown_vga->shown() == sim::Vga::Shown::planar16 ? shown_vga->attr[v & 15] : v);
        return out;
    }
    // The mode the image was shown in: the VESA mode, else the BIOS mode
    // set before text mode came back.
    uint16_t shown_mode() const {
        if (shown_vesa_mode) return shown_vesa_mode;
        return bios().modes_set.size() >= 2 ? bios().modes_set[bios().modes_set.size() - 2] : 0xFFFF;
    }

    // Runs VUEX.EXE with the command tail; `eflags` is the flags register
    // it starts with.
    sim::RunResult run(const std::string& tail, uint32_t eflags = 0x0202) {
        drawn = false;
        shots.clear();
        new_wait_ = true;
        second_byte_ = false;
        return ViewerPc::run(tail, eflags);
    }

    // The planes, palette and DAC as the program left them at the key
    // wait, with the screen geometry of a w-pixel-wide screen starting at
    // address 0, for pixel checks after the run.
    void look_at_shown(int screen_w) {
        vga().planes = shown;
        vga().dac = shown_dac;
        vga().attr = shown_attr;
        vga().set_start_address(0);
        vga().crtc[0x13] = static_cast<uint8_t>(screen_w / 16);
    }

private:
    bool new_wait_ = true, second_byte_ = false;

    // At each DOS 06h poll: a shot when a whole key has been read since
    // the last one; then whether the byte about to be read completes a key.
    void on_poll() {
        if (new_wait_) {
            Shot s;
            s.vga = std::make_unique<sim::Vga>(vga());
            s.vesa_mode = vesa().current;
            if (s.vesa_mode) s.frame = frame().memory, s.pitch = frame().pitch;
            s.mode = s.vesa_mode ? s.vesa_mode : (bios().modes_set.empty() ? 0x03 : bios().modes_set.back());
            shots.push_back(std::move(s));
            new_wait_ = false;
        }
        if (keyboard().pending.empty()) return;
        uint8_t b = keyboard().pending.front();
        bool lead = b == 0x00 || b == 0x80 || (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (second_byte_) second_byte_ = false, new_wait_ = true;
        else if (lead) second_byte_ = true;
        else new_wait_ = true;
    }

    struct Hooks : sim::Device {
        Viewer& v;
        explicit Hooks(Viewer& viewer) : v(viewer) {}
        bool interrupt(uint8_t number, pc::Regs& r) override {
            if (number == 0x21 && pc::hi(r.ax) == 0x06) v.on_poll();
            if (number == 0x21 && pc::hi(r.ax) == 0x06 && !v.drawn) {
                v.shown = v.vga().planes, v.shown_dac = v.vga().dac, v.shown_attr = v.vga().attr;
                v.shown_frame = v.frame().memory, v.shown_vesa_mode = v.vesa().current;
                v.shown_vga = std::make_unique<sim::Vga>(v.vga());
                v.drawn = true;
            }
            if (number == 0x10 && pc::hi(r.ax) == 0x00 && v.after_mode_set && (pc::lo(r.ax) & 0x7F) != 0x03) {
                v.vesa().interrupt(number, r);
                v.bios().interrupt(number, r);
                v.after_mode_set(v.vga());
                return true;
            }
            return false;
        }
    };
};

// Pixel colour of an image as a function of x and y (top row y = 0).
using PixelFunction = int (*)(int x, int y);

inline int pattern(int x, int y) { return (x * 3 + y * 5 + (x >> 4)) & 15; }
inline int stripes(int x, int y) { return ((x + y) / 3) & 1; }
inline int four(int x, int y) { return (x + 2 * y + (x >> 3)) & 3; }

// How a made file lays itself out.
struct Layout {
    uint32_t info_size = 40;   // 40, or 108 (V4) and 124 (V5)
    bool top_down = false;     // rows stored from the top, height negative
    int32_t stored = -1;       // rows stored (-1: all)
    uint16_t colours = 16;     // colour-table entries in the file
};

// The colour table of made files: entry i is (4i, 8i, 12i) as blue,
// green, red, for i < 16.
inline std::array<uint8_t, 4> table_entry(int i) {
    return {uint8_t(4 * i), uint8_t(8 * i), uint8_t(12 * i), 0};
}

// A complete BMP file: file header, info header, colour table and rows,
// each padded to 4 bytes.  Pixels beyond the width (padding bits) are all
// ones, so that a missing mask shows.
inline std::vector<uint8_t> make_bmp(int32_t width, int32_t height, uint16_t bits, PixelFunction f,
                                     Layout layout = {}) {
    int32_t stored = layout.stored < 0 ? height : layout.stored;
    uint32_t length = ((uint32_t(width) * bits + 31) / 32) * 4;
    uint32_t offset = 14 + layout.info_size + 4u * layout.colours;
    std::vector<uint8_t> file(offset, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) { file[at] = uint8_t(v), file[at + 1] = uint8_t(v >> 8); };
    put16(0, bmp_type_bm);
    put32(2, offset + length * uint32_t(height));
    put32(10, offset);
    put32(14, layout.info_size);
    put32(18, uint32_t(width));
    put32(22, uint32_t(layout.top_down ? -height : height));
    put16(26, 1);
    put16(28, bits);
    put32(34, length * uint32_t(height));
    put32(38, 2835);
    put32(42, 2835);
    put32(46, layout.colours);
    put32(50, layout.colours);
    for (int i = 0; i < layout.colours; ++i) {
        std::array<uint8_t, 4> e = table_entry(i);
        std::copy(e.begin(), e.end(), file.begin() + 14 + layout.info_size + 4 * i);
    }
    for (int32_t k = 0; k < stored; ++k) {
        int y = layout.top_down ? k : height - 1 - k;
        std::vector<uint8_t> row(length, 0xFF);
        for (int x = 0; x < width; ++x) {
            int c = f(x, y);
            int per_byte = 8 / bits;
            int shift = 8 - bits * (x % per_byte + 1);
            uint8_t& b = row[x / per_byte];
            b = uint8_t((b & ~(((1 << bits) - 1) << shift)) | c << shift);
        }
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

}  // namespace vuex_test
