// A simulated PC for capture tests: DOS with drive C: on a fresh host
// folder, the VGA, the BIOS timer and speaker, and VSNAP.EXE's own image
// loaded as DOS loads it, its data block completed as the program's
// start-up completes it.  The resident routines are called on the core.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/data_block.h"
#include "platform/pc.h"
#include "platform/sim/bios.h"
#include "platform/sim/dos.h"
#include "platform/sim/dos_files.h"
#include "platform/sim/vga.h"
#include "tests/host/vsnap_pc.h"

namespace vsnap_test {

// A BMP file as a capture writes it, read back.
struct CapturedBmp {
    std::vector<uint8_t> d;
    uint32_t le32(size_t at) const { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24; }
    uint16_t le16(size_t at) const { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }
    uint32_t width() const { return le32(18); }
    uint32_t height() const { return le32(22); }
    uint16_t bits() const { return le16(28); }
    uint32_t compression() const { return le32(30); }
    uint32_t stride() const { return (width() * bits() + 31) / 32 * 4; }
    // Where screen row y begins (the file holds the bottom row first).
    size_t row(uint32_t y) const { return le32(10) + size_t(height() - 1 - y) * stride(); }
    // Pixel x of screen row y of a 4- or 8-bit file.
    uint8_t pixel(uint32_t x, uint32_t y) const {
        if (bits() == 8) return d[row(y) + x];
        uint8_t b = d[row(y) + x / 2];
        return (x & 1) ? (b & 15) : (b >> 4);
    }
    // The raw pixel x of screen row y of a file of whole bytes a pixel, little-endian.
    uint32_t raw(uint32_t x, uint32_t y) const {
        size_t at = row(y) + x * bits() / 8;
        uint32_t v = 0;
        for (unsigned i = 0; i < bits() / 8u; ++i) v |= uint32_t(d[at + i]) << (8 * i);
        return v;
    }
};

class CaptureMachine : public ::testing::Test {
public:
    CaptureMachine()
        : dos(sim::boot()),
          vga(sim::machine().add<sim::Vga>()),
          bios(*sim::machine().find<sim::Bios>()),
          files(sim::machine().add<sim::DosFiles>()) {
        folder = std::filesystem::temp_directory_path() /
                 ("vsnap-capture-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(folder);
        files.drives['C'] = folder.string();
        sim::ProgramSetup setup;
        setup.paragraphs = 0x1000;
        sim::load_program(setup);
        sim::start_exe(vsnap_exe());
        cs = static_cast<uint16_t>(sim::machine().psp + 0x10);
        // What the start-up puts into the image: the segment halves.
        sim::machine().write16(cs, vsnap::block::line_buffer + 2, cs);
        sim::machine().write16(cs, vsnap::block::capture_entry_ptr + 2, cs);
    }
    ~CaptureMachine() override { std::filesystem::remove_all(folder); }

    static int& counter() {
        static int n = 0;
        return n;
    }

    // A near call of a routine of the image, on the program's own stack
    // with DS = ES = SS = CS as the foreground and the capture entry have it.
    uint32_t call(const std::string& routine, std::initializer_list<uint32_t> args = {}) {
        sim::CpuRegs r;
        r.cs = r.ds = r.es = r.ss = cs;
        r.esp = symbol("__stack_top");
        r.eflags = 0x0202;
        return sim::machine().cpu().near_call(symbol(routine), args, r);
    }
    // The far entry of a capture, as the dispatcher calls it: on a stack
    // of its own (here the program's), interrupts on.
    void capture_entry() {
        sim::CpuRegs r;
        r.cs = r.ds = r.es = r.ss = cs;
        r.esp = symbol("__stack_top");
        r.eflags = 0x0202;
        sim::machine().cpu().far_call(cs, symbol("capture_entry"), r);
    }
    uint16_t run_capture_job() { return static_cast<uint16_t>(call("run_capture_job")); }

    // The screen reader's two entries as the job calls them: the geometry
    // and, when the screen is accepted, the image into C:\SHOT.BMP
    // (created for the write); the result of the refusing or the writing
    // entry.
    uint16_t capture() {
        uint16_t fits = static_cast<uint16_t>(call("read_screen_geometry"));
        if (fits != 0) return fits;
        const char name[] = "C:\\SHOT.BMP";
        sim::machine().write_bytes(0x0050, 0, name, sizeof name);
        pc::Regs r{};
        r.ax = 0x3C00;
        r.ds = 0x0050;
        pc::int21(r);
        EXPECT_FALSE(r.flags & pc::flag_carry);
        uint16_t handle = r.ax;
        uint16_t result = static_cast<uint16_t>(call("write_screen_image", {handle}));
        r.ax = 0x3E00;
        r.bx = handle;
        pc::int21(r);
        return result;
    }
    // The line buffer the reader gets, in place of the program's own.
    void use_buffer(uint16_t seg, uint16_t off, uint16_t size) {
        set_image16(vsnap::block::line_buffer, off);
        set_image16(vsnap::block::line_buffer + 2, seg);
        set_image16(vsnap::block::line_buffer_size, size);
    }

    uint8_t image8(uint16_t off) { return sim::machine().read8(cs, off); }
    uint16_t image16(uint16_t off) { return sim::machine().read16(cs, off); }
    void set_image16(uint16_t off, uint16_t v) { sim::machine().write16(cs, off, v); }
    void set_output_path(const std::string& text) {
        sim::machine().write_bytes(cs, vsnap::block::output_path, text.c_str(), text.size() + 1);
    }
    std::string output_path() { return sim::machine().read_text(cs, vsnap::block::output_path); }
    int16_t file_number() { return static_cast<int16_t>(image16(vsnap::block::file_number)); }
    void set_file_number(int16_t n) { set_image16(vsnap::block::file_number, static_cast<uint16_t>(n)); }

    bool exists(const std::string& name) { return std::filesystem::exists(folder / name); }
    std::vector<uint8_t> file(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Fills every byte of the four planes with a pattern of its own.
    void fill_planes() {
        uint32_t x = 12345;
        for (auto& plane : vga.planes)
            for (uint8_t& b : plane) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    }

    sim::Dos& dos;
    sim::Vga& vga;
    sim::Bios& bios;
    sim::DosFiles& files;
    std::filesystem::path folder;
    uint16_t cs = 0;
};

}  // namespace vsnap_test
