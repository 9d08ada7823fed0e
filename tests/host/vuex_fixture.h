// Runs VUEX on the simulated PC: DOS, the video BIOS, the keyboard, and a
// host folder that stands for the current directory.
#pragma once
#include <stdint.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bmp_header.h"
#include "platform/sim/dos.h"
#include "platform/sim/file_stream.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/vga.h"
#include "platform/sim/video_bios.h"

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
    h.biSizeImage = row * uint32_t(height);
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

class Viewer {
public:
    Viewer() : dos_(sim::boot()) {
        char pattern[] = "/tmp/vuex-test-XXXXXX";
        folder_ = mkdtemp(pattern);
        sim::set_file_folder(folder_);
        keyboard_ = &machine().add<sim::Keyboard>();
        bios_ = &machine().add<sim::VideoBios>();
        vga_ = &machine().add<sim::Vga>();
        vga_->set_mode(0x03);
        machine().write16(0x40, 0x63, 0x3D4);   // the CRTC port, as the BIOS keeps it
        keyboard_->empty_poll_limit = 100000;
    }
    ~Viewer() { std::filesystem::remove_all(folder_); }

    sim::Machine& machine() { return sim::machine(); }
    sim::Keyboard& keyboard() { return *keyboard_; }
    sim::VideoBios& bios() { return *bios_; }
    sim::Vga& vga() { return *vga_; }
    const std::string& folder() const { return folder_; }

    void add_file(const std::string& name, const std::vector<uint8_t>& data) {
        std::ofstream(folder_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }

    sim::RunResult run(const std::string& tail) {
        sim::ProgramSetup setup;
        setup.file_name = "VUEX";
        setup.tail = tail;
        sim::load_program(setup);
        return sim::run_program();
    }

private:
    sim::Dos& dos_;
    std::string folder_;
    sim::Keyboard* keyboard_;
    sim::VideoBios* bios_;
    sim::Vga* vga_;
};

}  // namespace vuex_test

namespace vuex_test {

// Pixel colour of an image as a function of x and y (top row y = 0).
using PixelFunction = int (*)(int x, int y);

inline int pattern(int x, int y) { return (x * 3 + y * 5 + (x >> 4)) & 15; }
inline int stripes(int x, int y) { return ((x + y) / 3) & 1; }

// A complete BMP file: header and `stored` rows bottom-up, each padded to
// 4 bytes.  Pixels beyond the width (padding bits) are all ones, so that
// a missing mask shows.
inline std::vector<uint8_t> make_bmp(int32_t width, int32_t height, uint16_t bits, PixelFunction f,
                                     int32_t stored = -1) {
    if (stored < 0) stored = height;
    BmpHeader h = capture_header(width, height, bits);
    std::vector<uint8_t> file = bytes_of(h);
    uint32_t length = ((uint32_t(width) * bits + 31) / 32) * 4;
    for (int32_t k = 0; k < stored; ++k) {
        int y = height - 1 - k;
        std::vector<uint8_t> row(length, 0xFF);
        for (int x = 0; x < width; ++x) {
            int c = f(x, y);
            if (bits == 4) {
                uint8_t& b = row[x / 2];
                b = x % 2 ? uint8_t((b & 0xF0) | c) : uint8_t((b & 0x0F) | c << 4);
            } else {
                uint8_t bit = uint8_t(0x80 >> (x % 8));
                row[x / 8] = c ? uint8_t(row[x / 8] | bit) : uint8_t(row[x / 8] & ~bit);
            }
        }
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

}  // namespace vuex_test
