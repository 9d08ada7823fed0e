// The installed copy at work, on VSNAP.EXE's own bytes: installation,
// then a foreground program that waits for a key, the real
// Shift+PrintScreen (IRQ 1, the BIOS's INT 09h, INT 05h), the capture on
// the next timer tick through the stub's dispatcher, and the foreground
// going on with its key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "capture/data_block.h"
#include "capture/install_sizes.h"
#include "platform/sim/bios.h"
#include "platform/sim/dos_files.h"
#include "platform/sim/ems.h"
#include "platform/sim/vga.h"
#include "tests/host/vsnap_pc.h"

namespace {

using namespace vsnap_test;

struct Resident : ::testing::Test {
    sim::Dos* dos = nullptr;
    sim::DosMemory* memory = nullptr;
    sim::Vga* vga = nullptr;
    sim::Bios* bios = nullptr;
    sim::DosFiles* files = nullptr;
    sim::Keyboard* keys = nullptr;
    sim::Ems* ems = nullptr;
    std::filesystem::path folder;

    void boot(bool with_ems, bool with_upper) {
        dos = &sim::boot();
        sim::Machine& m = sim::machine();
        memory = &m.add_first<sim::DosMemory>(with_upper ? uint16_t(0xD000) : uint16_t(0), uint16_t(0xE000));
        if (with_ems) ems = &m.add<sim::Ems>();
        vga = &m.add<sim::Vga>();
        files = &m.add<sim::DosFiles>();
        keys = &m.add<sim::Keyboard>();
        bios = m.find<sim::Bios>();
        folder = test_folder("resident");
        files->drives['C'] = folder.string();
        lay_out_chain_after_a_shell(*memory);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::vector<uint8_t> file(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Every pixel of the file against the planes (no split, start 0).
    int wrong_pixels(const std::vector<uint8_t>& d) {
        uint16_t rows = static_cast<uint16_t>(vga->vertical_display_end() + 1), chars = vga->chars_per_line();
        if (d.size() != 118u + size_t(chars) * 4 * rows) return -1;
        int wrong = 0;
        for (uint16_t y = 0; y < rows; ++y)
            for (uint16_t x = 0; x < chars * 8; ++x) {
                uint8_t b = d[118 + size_t(rows - 1 - y) * chars * 4 + x / 2];
                wrong += ((x & 1) ? (b & 15) : (b >> 4)) != vga->pixel(static_cast<uint16_t>(y * vga->row_bytes()), x);
            }
        return wrong;
    }
    void draw() {
        vga->set_mode(0x12);
        uint32_t x = 99;
        for (auto& plane : vga->planes)
            for (uint8_t& b : plane) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    }
    // Steps until the copy is idle again: no request, no capture running,
    // the speaker off.
    bool run_until_idle(uint16_t copy, uint64_t limit = 2000000) {
        for (uint64_t done = 0; done < limit; done += 5000) {
            if (!run_foreground(5000)) return false;
            uint16_t flags = sim::machine().read16(copy, vsnap::block::option_flags);
            if (!(flags & (vsnap::opt::capture_busy | vsnap::opt::capture_request)) && (bios->port61 & 3) == 0) return true;
        }
        return false;
    }
};

TEST_F(Resident, ShiftPrintScreenCapturesWhileTheForegroundWaitsForAKey) {
    struct Case { bool ems, upper; };
    for (Case c : {Case{false, false}, Case{false, true}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::to_string(c.ems) + std::to_string(c.upper));
        boot(c.ems, c.upper);
        dos->current_directory = "";
        draw();
        run_vsnap("/N5 /FC:\\");
        // The copy's stub is where INT 05h points.
        uint16_t copy = sim::machine().read16(0, 0x05 * 4 + 2);
        ASSERT_NE(copy, sim::rom_seg);

        sim::load_code_next(key_waiter(), "FG");
        ASSERT_TRUE(run_foreground(20000));
        keys->press_print_screen();
        ASSERT_TRUE(run_until_idle(copy));
        EXPECT_EQ(keys->print_screens, 1u);
        EXPECT_EQ(wrong_pixels(file("VSNAP05.BMP")), 0);
        ASSERT_EQ(bios->tones().size(), 1u);

        // Without Shift the key is the BIOS's alone.
        keys->press_print_screen(false);
        ASSERT_TRUE(run_until_idle(copy));
        EXPECT_FALSE(std::filesystem::exists(folder / "VSNAP06.BMP"));

        // The foreground gets its key and ends.
        keys->type({'x'});
        sim::RunResult ended{};
        EXPECT_FALSE(run_foreground(100000, &ended));
        EXPECT_EQ(ended.code, 'x');
    }
}

}  // namespace

namespace {

using namespace vsnap_test;

// Another program's timer handler, installed before VSNAP, that goes on
// to the BIOS and returns with interrupts enabled (RETF 2), as some do:
// the copy must still claim its capture with interrupts off, so that no
// second tick can start a second capture in between, and let them in
// again for the capture itself.
TEST_F(Resident, CaptureIsClaimedWithInterruptsOffWhateverTheChainReturnsWith) {
    boot(false, false);
    dos->current_directory = "";
    draw();
    const uint8_t handler[] = {
        0x9C,                                 // pushf
        0x9A, static_cast<uint8_t>(sim::rom_entry(0x08)), static_cast<uint8_t>(sim::rom_entry(0x08) >> 8),
        static_cast<uint8_t>(sim::rom_seg), static_cast<uint8_t>(sim::rom_seg >> 8),   // call far BIOS
        0xFB,                                 // sti
        0xCA, 0x02, 0x00,                     // retf 2
    };
    sim::Machine& m = sim::machine();
    m.write_bytes(0x0060, 0, handler, sizeof handler);
    m.write16(0, 0x08 * 4, 0x0000);
    m.write16(0, 0x08 * 4 + 2, 0x0060);
    run_vsnap("/FC:\\");
    uint16_t copy = m.read16(0, 0x05 * 4 + 2);
    ASSERT_NE(copy, sim::rom_seg);

    // The capture's file calls reach DOS with interrupts on: the copy
    // lets interrupts in again once it has claimed the capture.
    struct FileCallWatch : sim::Device {
        int calls = 0, with_interrupts_off = 0;
        bool interrupt(uint8_t number, pc::Regs& r) override {
            uint8_t f = pc::hi(r.ax);
            if (number == 0x21 && (f == 0x3C || f == 0x40 || f == 0x3E)) {
                ++calls;
                with_interrupts_off += !sim::machine().interrupts_enabled;
            }
            return false;
        }
    };
    FileCallWatch& watch = m.add_first<FileCallWatch>();
    // The capture entry puts its INT 24h handler in place with interrupts
    // on too: nothing between the claim and the job holds them off.
    int vector_writes = 0, vector_writes_with_interrupts_off = 0;
    uint32_t high_byte = sim::linear(copy, vsnap::block::option_flags_high);
    int claims = 0, claims_with_interrupts_on = 0;
    m.on_store = [&](uint32_t a, uint8_t v) {
        if (a >= 0x24 * 4 && a < 0x24 * 4 + 4) {
            ++vector_writes;
            vector_writes_with_interrupts_off += !m.interrupts_enabled;
        }
        if (a != high_byte || !(v & (vsnap::opt::capture_busy >> 8)) || (m.read8(copy, vsnap::block::option_flags_high) &
                                                                         (vsnap::opt::capture_busy >> 8)))
            return;
        ++claims;
        claims_with_interrupts_on += m.interrupts_enabled;
    };
    sim::load_code_next(key_waiter(), "FG");
    ASSERT_TRUE(run_foreground(20000));
    keys->press_print_screen();
    ASSERT_TRUE(run_until_idle(copy));
    m.on_store = nullptr;
    EXPECT_EQ(claims, 1);
    EXPECT_EQ(claims_with_interrupts_on, 0);
    EXPECT_GT(watch.calls, 2);
    EXPECT_EQ(watch.with_interrupts_off, 0);
    EXPECT_GT(vector_writes, 0);
    EXPECT_EQ(vector_writes_with_interrupts_off, 0);
    EXPECT_EQ(wrong_pixels(file("VSNAP00.BMP")), 0);
}

}  // namespace

namespace {

using namespace vsnap_test;

// The build bounds the private stack (frames, DOS calls and nested
// interrupts counted); here its deepest use is measured on the core: a
// capture while another program's timer handler, hooked on top of the
// copy, takes the ticks that come during it.
TEST_F(Resident, DeepestUseOfThePrivateStackStaysWithinTheBuildsBound) {
    boot(false, false);
    dos->current_directory = "";
    draw();
    run_vsnap("/FC:\\");
    sim::Machine& m = sim::machine();
    uint16_t copy = m.read16(0, 0x05 * 4 + 2);
    ASSERT_NE(copy, sim::rom_seg);
    uint16_t stack_top = m.read16(copy, vsnap::block::private_stack);
    uint16_t stack_seg = m.read16(copy, vsnap::block::private_stack + 2);

    // The other program's handler keeps eight registers, then goes on to
    // the copy's.
    uint16_t previous_off = m.read16(0, 0x08 * 4), previous_seg = m.read16(0, 0x08 * 4 + 2);
    const uint8_t handler[] = {
        0x50, 0x53, 0x51, 0x52, 0x56, 0x57, 0x55, 0x1E,   // push ax bx cx dx si di bp ds
        0x9C,                                             // pushf
        0x9A, static_cast<uint8_t>(previous_off), static_cast<uint8_t>(previous_off >> 8),
        static_cast<uint8_t>(previous_seg), static_cast<uint8_t>(previous_seg >> 8),   // call far
        0x1F, 0x5D, 0x5F, 0x5E, 0x5A, 0x59, 0x5B, 0x58,   // pop in reverse
        0xCF,                                             // iret
    };
    m.write_bytes(0x0060, 0, handler, sizeof handler);
    m.write16(0, 0x08 * 4, 0x0000);
    m.write16(0, 0x08 * 4 + 2, 0x0060);

    const uint16_t size = vsnap::private_stack_bytes;
    uint16_t bottom = static_cast<uint16_t>(stack_top - size);
    for (uint16_t i = 0; i < size; ++i) m.at(stack_seg, static_cast<uint16_t>(bottom + i)) = 0xA5;
    sim::load_code_next(key_waiter(), "FG");
    ASSERT_TRUE(run_foreground(20000));
    keys->press_print_screen();
    ASSERT_TRUE(run_until_idle(copy));
    EXPECT_EQ(wrong_pixels(file("VSNAP00.BMP")), 0);

    uint16_t untouched = 0;
    while (untouched < size && m.read8(stack_seg, static_cast<uint16_t>(bottom + untouched)) == 0xA5) ++untouched;
    uint16_t deepest = static_cast<uint16_t>(size - untouched);

    // The build's figure, from its report.
    std::ifstream report(std::string(VSNAP_ELF).substr(0, std::string(VSNAP_ELF).size() - 4) + ".report");
    std::string line;
    unsigned bound = 0;
    while (std::getline(report, line))
        if (std::sscanf(line.c_str(), "private stack %u bytes at most", &bound) == 1) break;
    ASSERT_GT(bound, 0u) << "no stack figure in VSNAP.report";
    std::printf("private stack: %u bytes used on the core, %u bounded by the build, %u there\n", deepest, bound, size);
    RecordProperty("private_stack_used", deepest);
    EXPECT_GT(deepest, 0u);
    EXPECT_LE(deepest, bound);
}

}  // namespace
