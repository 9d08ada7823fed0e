// The installed copy at work, on VSNAP.EXE's own bytes: installation,
// then a foreground program that waits for a key, the real
// Shift+PrintScreen (IRQ 1, the BIOS's INT 09h, INT 05h), the capture on
// the next timer tick through the stub's dispatcher, and the foreground
// going on with its key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "capture/data_block.h"
#include "capture/install_sizes.h"
#include "platform/sim/bios.h"
#include "platform/sim/dos_files.h"
#include "platform/sim/ems.h"
#include "platform/sim/vesa_bios.h"
#include "platform/sim/vesa_frame_buffer.h"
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

namespace {

using namespace vsnap_test;

// Where the tests' stand-in BIOS routines and the foreground's phase byte
// lie: 0060:0000-00FF, below DOS's list of lists.
constexpr uint16_t helper_seg = 0x0060;
constexpr uint16_t phase_off = 0x00F0;
enum Phase : uint8_t { before = 0, busy = 1, done = 2 };

// Waits five timer ticks with interrupts enabled, watching the BIOS's
// tick count; with `idle_calls` it raises INT 28h once a tick, as DOS
// does while it waits for a key.  Keeps every register but AX and CX.
std::vector<uint8_t> wait_five_ticks(bool idle_calls) {
    std::vector<uint8_t> code = {
        0xFB, 0x06, 0x6A, 0x40, 0x07,   // sti; push es; push 40h; pop es
        0xB9, 0x05, 0x00,               // mov cx,5
        0x26, 0xA1, 0x6C, 0x00,         // t: mov ax,es:[6Ch]
    };
    if (idle_calls) code.insert(code.end(), {0xCD, 0x28});   //    int 28h
    code.insert(code.end(), {0x26, 0x3B, 0x06, 0x6C, 0x00,  // u: cmp ax,es:[6Ch]
                             0x74, 0xF9,                                             //    je u
                             0xE2, static_cast<uint8_t>(idle_calls ? 0xF1 : 0xF3),   // loop t
                             0x07});                                                 // pop es
    return code;
}

// A BIOS service that takes a while: five ticks, then IRET.
std::vector<uint8_t> slow_bios(bool idle_calls) {
    std::vector<uint8_t> code = wait_five_ticks(idle_calls);
    code.push_back(0xCF);
    return code;
}

// The foreground: sets its phase byte to `busy`, runs `body`, sets it to
// `done` and waits for a key through the BIOS.
std::vector<uint8_t> phased_foreground(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> code = {
        0xFB,                                                   // sti
        0xB8, helper_seg & 0xFF, helper_seg >> 8, 0x8E, 0xD8,   // mov ax,helper_seg; mov ds,ax
        0xC6, 0x06, phase_off & 0xFF, phase_off >> 8, busy,     // mov byte [phase],busy
    };
    code.insert(code.end(), body.begin(), body.end());
    code.insert(code.end(), {0xC6, 0x06, phase_off & 0xFF, phase_off >> 8, done});
    code.insert(code.end(), key_waiter().begin(), key_waiter().end());
    return code;
}

// A body that runs five ticks long on a stack in DOS's own segment (the
// one of the InDOS byte), InDOS 0, as DOS does on its way out of a call,
// or, with `idle_calls`, while it waits for a key.
std::vector<uint8_t> on_dos_stack(bool idle_calls) {
    std::vector<uint8_t> code = {
        0x8C, 0xD6, 0x89, 0xE7,                                          // mov si,ss; mov di,sp
        0xB8, sim::indos_seg & 0xFF, sim::indos_seg >> 8,                // mov ax,indos_seg
        0xFA, 0x8E, 0xD0, 0xBC, 0x00, 0x04,                              // cli; mov ss,ax; mov sp,400h
    };
    std::vector<uint8_t> wait = wait_five_ticks(idle_calls);
    code.insert(code.end(), wait.begin(), wait.end());
    code.insert(code.end(), {0xFA, 0x8E, 0xD6, 0x89, 0xFC, 0xFB});    // cli; mov ss,si; mov sp,di; sti
    return code;
}

// A request made while the foreground is busy: a timer tick on DOS's own
// stack or inside a BIOS disk or video call waits, DOS's idle call on its
// own stack may capture (but not inside the BIOS); each request gives one
// capture, its file created in the phase the case names.
TEST_F(Resident, CaptureWaitsWhileDosRunsOnItsOwnStackOrTheBiosIsBusy) {
    struct Case {
        const char* what;
        uint8_t slow_vector;          // the stand-in BIOS's vector, or 0
        bool idle_calls;
        std::vector<uint8_t> body;
        Phase created_in;
    };
    const std::vector<uint8_t> int13 = {0xB4, 0x02, 0xCD, 0x13}, int10 = {0xB4, 0x0F, 0xCD, 0x10};
    const Case cases[] = {
        {"tick on DOS's stack", 0, false, on_dos_stack(false), done},
        {"idle call on DOS's stack", 0, true, on_dos_stack(true), busy},
        {"tick inside INT 13h", 0x13, false, int13, done},
        {"tick inside INT 10h", 0x10, false, int10, done},
        {"idle call inside INT 13h", 0x13, true, int13, done},
        {"idle call inside INT 10h", 0x10, true, int10, done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot(false, false);
        dos->current_directory = "";
        draw();
        sim::Machine& m = sim::machine();
        if (c.slow_vector) {
            std::vector<uint8_t> bios_code = slow_bios(c.idle_calls);
            m.write_bytes(helper_seg, 0, bios_code.data(), bios_code.size());
            m.write16(0, static_cast<uint16_t>(c.slow_vector * 4), 0);
            m.write16(0, static_cast<uint16_t>(c.slow_vector * 4 + 2), helper_seg);
        }
        run_vsnap("/FC:\\");
        uint16_t copy = m.read16(0, 0x05 * 4 + 2);
        ASSERT_NE(copy, sim::rom_seg);

        struct CreateWatch : sim::Device {
            std::vector<uint8_t> phases;
            bool interrupt(uint8_t number, pc::Regs& r) override {
                if (number == 0x21 && pc::hi(r.ax) == 0x3C) phases.push_back(sim::machine().read8(helper_seg, phase_off));
                return false;
            }
        };
        CreateWatch& creates = m.add_first<CreateWatch>();
        sim::load_code_next(phased_foreground(c.body), "FG");
        auto run_until_phase = [&](Phase p) {
            for (int i = 0; i < 20000 && m.read8(helper_seg, phase_off) != p; ++i)
                if (!run_foreground(100)) return false;
            return m.read8(helper_seg, phase_off) == p;
        };
        ASSERT_TRUE(run_until_phase(busy));
        keys->press_print_screen();
        ASSERT_TRUE(run_until_phase(done));
        ASSERT_TRUE(run_until_idle(copy));
        EXPECT_EQ(keys->print_screens, 1u);
        EXPECT_EQ(creates.phases, std::vector<uint8_t>{c.created_in});
        EXPECT_EQ(wrong_pixels(file("VSNAP00.BMP")), 0);
        EXPECT_EQ(bios->tones().size(), 1u);
        EXPECT_EQ(m.read16(copy, vsnap::block::bios_busy), 0);
    }
}

// A request made while the program in front is inside a VESA bank switch
// (4F05h) that takes five ticks: the ticks inside the call start no
// capture and make no VESA call; the first tick after it captures the
// 256-colour screen once, and the program's new bank is where the capture
// leaves the window.
TEST_F(Resident, VesaCaptureWaitsForTheProgramsBankSwitch) {
    boot(false, false);
    dos->current_directory = "";
    sim::Machine& m = sim::machine();
    sim::VesaFrameBuffer& frame = m.add_first<sim::VesaFrameBuffer>();
    sim::VesaBios& vesa = m.add_first<sim::VesaBios>(frame);
    pc::Regs set{};
    set.ax = 0x4F02, set.bx = 0x101;   // 640x480, 256 colours
    ASSERT_TRUE(vesa.interrupt(0x10, set));
    uint32_t x = 77;
    for (uint8_t& b : frame.memory) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);

    // The video BIOS before the copy: while the foreground is in its busy
    // phase a call waits five ticks before it goes on to the ROM's entry.
    std::vector<uint8_t> bios_code = {
        0x1E, 0x50, 0xB8, helper_seg & 0xFF, helper_seg >> 8, 0x8E, 0xD8,   // push ds; push ax; mov ds,helper_seg
        0x80, 0x3E, phase_off & 0xFF, phase_off >> 8, busy,                  // cmp byte [phase],busy
        0x58, 0x1F, 0x75, 0x00,                                              // pop ax; pop ds; jne chain
        0x50, 0x51,                                                          // push ax; push cx
    };
    const size_t skip_from = bios_code.size() - 2;
    const std::vector<uint8_t> wait = wait_five_ticks(false);
    bios_code.insert(bios_code.end(), wait.begin(), wait.end());
    bios_code.insert(bios_code.end(), {0x59, 0x58});                        // pop cx; pop ax
    bios_code[skip_from - 1] = static_cast<uint8_t>(bios_code.size() - skip_from);
    const uint16_t rom10 = sim::rom_entry(0x10);
    bios_code.insert(bios_code.end(), {0xEA, uint8_t(rom10), uint8_t(rom10 >> 8), uint8_t(sim::rom_seg), uint8_t(sim::rom_seg >> 8)});
    ASSERT_LE(bios_code.size(), size_t(phase_off));
    m.write_bytes(helper_seg, 0, bios_code.data(), bios_code.size());
    m.write16(0, 0x10 * 4, 0);
    m.write16(0, 0x10 * 4 + 2, helper_seg);
    run_vsnap("/FC:\\");
    const uint16_t copy = m.read16(0, 0x05 * 4 + 2);
    ASSERT_NE(copy, sim::rom_seg);
    ASSERT_EQ(m.read16(0, 0x10 * 4 + 2), copy);

    // Every VESA call and file creation that reaches the BIOS and DOS,
    // with the foreground's phase at that moment.
    struct Call {
        uint8_t phase;
        uint16_t ax, bx, dx;
    };
    struct Watch : sim::Device {
        std::vector<Call> vesa_calls;
        std::vector<uint8_t> creates;
        bool interrupt(uint8_t number, pc::Regs& r) override {
            const uint8_t phase = sim::machine().read8(helper_seg, phase_off);
            if (number == 0x10 && pc::hi(r.ax) == 0x4F) vesa_calls.push_back({phase, r.ax, r.bx, r.dx});
            if (number == 0x21 && pc::hi(r.ax) == 0x3C) creates.push_back(phase);
            return false;
        }
    };
    Watch& watch = m.add_first<Watch>();
    // The foreground: the window to bank 3 (AX = 4F05h, BX = 0, DX = 3).
    sim::load_code_next(phased_foreground({0xB8, 0x05, 0x4F, 0x31, 0xDB, 0xBA, 0x03, 0x00, 0xCD, 0x10}), "FG");
    for (int i = 0; i < 20000 && m.read16(copy, vsnap::block::bios_busy) == 0; ++i) ASSERT_TRUE(run_foreground(100));
    ASSERT_NE(m.read16(copy, vsnap::block::bios_busy), 0) << "the foreground is inside INT 10h";
    keys->press_print_screen();
    for (int i = 0; i < 20000 && m.read8(helper_seg, phase_off) != done; ++i) ASSERT_TRUE(run_foreground(100));
    ASSERT_TRUE(run_until_idle(copy));

    ASSERT_FALSE(watch.vesa_calls.empty());
    const Call& own = watch.vesa_calls[0];
    EXPECT_EQ(own.phase, busy);
    EXPECT_EQ(own.ax, 0x4F05);
    EXPECT_EQ(own.dx, 3);
    for (size_t i = 1; i < watch.vesa_calls.size(); ++i)
        EXPECT_EQ(watch.vesa_calls[i].phase, done) << "VESA call " << std::hex << watch.vesa_calls[i].ax << " inside the program's";
    EXPECT_GT(watch.vesa_calls.size(), 2u) << "the capture asked the VESA BIOS";
    EXPECT_EQ(watch.creates, std::vector<uint8_t>{done});
    EXPECT_EQ(frame.window_position, 3u * 0x10000) << "the program's bank";
    EXPECT_EQ(bios->tones().size(), 1u);
    EXPECT_EQ(m.read16(copy, vsnap::block::bios_busy), 0);

    const std::vector<uint8_t> d = file("VSNAP00.BMP");
    ASSERT_EQ(d.size(), 54u + 1024 + 640u * 480);
    int wrong = 0;
    for (uint16_t y = 0; y < 480; ++y)
        for (uint16_t x = 0; x < 640; ++x) wrong += d[54 + 1024 + size_t(479 - y) * 640 + x] != frame.pixel(x, y);
    EXPECT_EQ(wrong, 0);
}

// The copy's INT 10h and INT 13h hooks hand the caller exactly what the
// BIOS behind them gives, compared with the same call made to that BIOS
// directly: every register and flag, whether the BIOS returns through
// its frame (IRET) or with its own flags (RETF 2), and the BIOS sees the
// caller's registers and flags.
TEST_F(Resident, BiosHooksGiveTheCallerWhatTheBiosReturns) {
    struct Bios {
        const char* what;
        std::vector<uint8_t> code;
        bool carry;          // what the caller gets back in CF
        bool reports_frame;  // AX = the flags the BIOS found in its frame
    };
    const Bios services[] = {
        // The frame's flags and the caller's BP seen, BP changed: AX = the
        // frame's flags, BP = BP xor 5A5Ah, CF set in the frame; IRET.
        {"IRET, carry set in its frame",
         {0x55, 0x89, 0xE5, 0x8B, 0x46, 0x06, 0x80, 0x4E, 0x06, 0x01, 0x5D, 0x81, 0xF5, 0x5A, 0x5A, 0xCF}, true, true},
        // The same with the frame's carry cleared.
        {"IRET, carry clear in its frame",
         {0x55, 0x89, 0xE5, 0x8B, 0x46, 0x06, 0x80, 0x66, 0x06, 0xFE, 0x5D, 0x81, 0xF5, 0x5A, 0x5A, 0xCF}, false, true},
        // Its own flags: STI, then carry set or clear, RETF 2.
        {"RETF 2, carry set", {0xFB, 0x8C, 0xC0, 0xF9, 0xCA, 0x02, 0x00}, true, false},     // sti; mov ax,es; stc; retf 2
        {"RETF 2, carry clear", {0xFB, 0x8C, 0xC0, 0xF8, 0xCA, 0x02, 0x00}, false, false},  // sti; mov ax,es; clc; retf 2
    };
    // The caller's flags: OF DF IF SF ZF AF PF CF all set, then all clear.
    const uint32_t caller_flags[] = {0x0ED7, 0x0002};
    const uint8_t caller[] = {0xCD, 0x13, 0xCB, 0xCD, 0x10, 0xCB};   // int 13h; retf; int 10h; retf
    boot(false, false);
    sim::Machine& m = sim::machine();
    // Each service at its own place: the core keeps what it has translated.
    const uint16_t bios_off = 0x0000, caller_off = 0x0080;
    m.write_bytes(helper_seg, caller_off, caller, sizeof caller);
    for (size_t i = 0; i < std::size(services); ++i)
        m.write_bytes(helper_seg, static_cast<uint16_t>(bios_off + 0x20 * i), services[i].code.data(), services[i].code.size());
    for (uint8_t v : {0x10, 0x13}) {
        m.write16(0, static_cast<uint16_t>(v * 4), bios_off);
        m.write16(0, static_cast<uint16_t>(v * 4 + 2), helper_seg);
    }
    run_vsnap("/FC:\\");
    uint16_t copy = m.read16(0, 0x05 * 4 + 2);
    ASSERT_NE(copy, sim::rom_seg);
    ASSERT_EQ(m.read16(0, 0x13 * 4 + 2), copy);

    for (size_t i = 0; i < std::size(services); ++i)
        for (uint8_t v : {0x13, 0x10})
            for (uint32_t flags : caller_flags) {
                const Bios& b = services[i];
                SCOPED_TRACE(std::string(b.what) + (v == 0x10 ? ", INT 10h" : ", INT 13h") + ", caller's flags " +
                             std::to_string(flags));
                const uint16_t service = static_cast<uint16_t>(bios_off + 0x20 * i);
                // The other hook's vector goes to the ROM: each hook must
                // take its own.
                const uint8_t other = v == 0x10 ? 0x13 : 0x10;
                auto saved = [](uint8_t n) { return n == 0x10 ? vsnap::block::saved_int10 : vsnap::block::saved_int13; };
                m.write16(copy, saved(v), service);
                m.write16(copy, static_cast<uint16_t>(saved(v) + 2), helper_seg);
                m.write16(copy, saved(other), sim::rom_entry(other));
                m.write16(copy, static_cast<uint16_t>(saved(other) + 2), sim::rom_seg);
                auto call = [&](uint16_t vector_seg, uint16_t vector_off) {
                    m.write16(0, static_cast<uint16_t>(v * 4), vector_off);
                    m.write16(0, static_cast<uint16_t>(v * 4 + 2), vector_seg);
                    sim::CpuRegs r;
                    r.eax = 0x12340200, r.ebx = 0x5678ABCD, r.ecx = 0x9ABC0001, r.edx = 0xDEF00080;
                    r.esi = 0x11112222, r.edi = 0x33334444, r.ebp = 0x55556666;
                    r.ds = 0x1111, r.es = 0x2222, r.fs = 0x3333, r.gs = 0x4444;
                    r.ss = helper_seg, r.esp = 0xABCD00E0;   // the high half is the program's, not the stack's
                    r.eflags = flags;
                    m.cpu().far_call(helper_seg, static_cast<uint16_t>(caller_off + (v == 0x10 ? 3 : 0)), r);
                    return r;
                };
                sim::CpuRegs direct = call(helper_seg, service);
                sim::CpuRegs hooked = call(copy, v == 0x10 ? layout().video_bios : layout().disk_bios);
                EXPECT_EQ(hooked.eflags, direct.eflags);
                EXPECT_EQ((hooked.eflags & 1) != 0, b.carry);
                EXPECT_EQ(hooked.eax, direct.eax);
                if (b.reports_frame) {
                    EXPECT_EQ(hooked.eax & 0xFFFF, flags);
                }
                for (auto [h, d] : {std::pair{hooked.ebx, direct.ebx}, {hooked.ecx, direct.ecx}, {hooked.edx, direct.edx},
                                    {hooked.esi, direct.esi}, {hooked.edi, direct.edi}, {hooked.ebp, direct.ebp},
                                    {hooked.esp, direct.esp}})
                    EXPECT_EQ(h, d);
                for (auto [h, d] : {std::pair{hooked.ds, direct.ds}, {hooked.es, direct.es}, {hooked.fs, direct.fs},
                                    {hooked.gs, direct.gs}, {hooked.ss, direct.ss}})
                    EXPECT_EQ(h, d);
                EXPECT_EQ(m.read16(copy, vsnap::block::bios_busy), 0);
            }
}

}  // namespace

namespace {

using namespace vsnap_test;

// The copy in expanded memory maps its pages over another program's two
// pages in physical pages 0 and 1 for each capture and puts them back.
// With two pages its rows run on past the first page's end, and the file
// is /P's; with one page free it takes that one; when the second page
// will not map, no capture runs in a half-mapped buffer.
TEST_F(Resident, CopyInExpandedMemoryMapsItsPagesOverTheProgramsAndPutsThemBack) {
    struct Case { const char* name; bool one_page_free, second_map_fails; uint16_t pages; bool captured; };
    for (Case c : {Case{"two pages", false, false, 2, true}, Case{"one page free", true, false, 1, true},
                   Case{"second map fails", false, true, 2, false}}) {
        SCOPED_TRACE(c.name);
        boot(true, true);
        dos->current_directory = "";
        draw();
        sim::Machine& m = sim::machine();
        const uint16_t other = ems->allocate_for_test(2, "APP");
        auto page_seg = [](uint16_t p) { return static_cast<uint16_t>(sim::ems_frame_seg + p * (sim::ems_page_bytes >> 4)); };
        auto pattern = [](uint16_t p, uint16_t i) { return static_cast<uint8_t>(0x5A ^ i ^ (i >> 8) ^ p); };
        for (uint8_t p = 0; p < 2; ++p) {
            ems->map_for_test(p, other, p);
            for (uint16_t i = 0; i < sim::ems_page_bytes; ++i) m.at(page_seg(p), i) = pattern(p, i);
        }
        auto others_pages_in_frame = [&] {
            for (uint8_t p = 0; p < 2; ++p) {
                if (!(ems->page_map()[p] == sim::Ems::Mapping{other, p})) return false;
                for (uint16_t i = 0; i < sim::ems_page_bytes; ++i)
                    if (m.at(page_seg(p), i) != pattern(p, i)) return false;
            }
            return true;
        };
        if (c.one_page_free) ems->allocate_for_test(static_cast<uint16_t>(ems->free_pages() - 1), "FILL");

        run_vsnap("/N5 /FC:\\");
        const uint16_t copy = m.read16(0, 0x05 * 4 + 2);
        const uint16_t handle = m.read16(copy, vsnap::block::ems_handle);
        ASSERT_NE(handle, 0);
        EXPECT_EQ(ems->pages_of(handle), c.pages);
        EXPECT_TRUE(others_pages_in_frame()) << "after installation";
        if (c.second_map_fails) ems->failing_physical = 1;

        sim::load_code_next(key_waiter(), "FG");
        ASSERT_TRUE(run_foreground(20000));
        keys->press_print_screen();
        ASSERT_TRUE(run_until_idle(copy));
        EXPECT_TRUE(others_pages_in_frame()) << "after the capture";
        EXPECT_FALSE(ems->has_saved_map(handle));
        keys->type({'x'});
        EXPECT_FALSE(run_foreground(100000));
        if (!c.captured) {
            EXPECT_FALSE(std::filesystem::exists(folder / "VSNAP05.BMP"));
            EXPECT_TRUE(bios->tones().empty());
            continue;
        }
        EXPECT_EQ(wrong_pixels(file("VSNAP05.BMP")), 0);
        if (c.pages == 2) {
            // The rows of a write reached the second page.
            std::vector<uint8_t> second = ems->page(handle, 1);
            EXPECT_LT(std::count(second.begin(), second.begin() + 0x3000, 0), 0x3000);
            ASSERT_EQ(run_vsnap("/P /N6 /FC:\\").code, 0);
            EXPECT_EQ(file("VSNAP05.BMP"), file("VSNAP06.BMP"));
        }
    }
}

}  // namespace
