// VSNAP.EXE's own bytes where DOS's state or an unusual command line used
// to mislead it: a current directory that ends in a two-byte character
// whose second byte is 5Ch, /F forms that are no drive letter, /F with a
// path that copies nothing, a copy in upper memory behind an owned last
// conventional block (and two copies at once), and an expanded-memory
// manager whose 5301h reads the handle name from ES:DI.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "capture/data_block.h"
#include "capture/hooked_vectors.h"
#include "capture/install_sizes.h"
#include "platform/sim/cpu.h"
#include "platform/sim/dos_files.h"
#include "platform/sim/ems.h"
#include "platform/sim/vga.h"
#include "tests/host/vsnap_pc.h"

namespace {

using namespace vsnap_test;

const std::string already =
    "\a* VSNAP は、すでに常駐しています。\n* VSNAP /? で、起動オプションの一覧を表示します。\n";
const std::string not_resident = "\a* VSNAP は常駐していません。\n";

std::string path_line(const std::string& path) { return "* ファイル出力パス： " + path + " \n"; }

// A run's output with DOS's CR LF line ends as LF.
std::string text_of(const sim::RunResult& r) {
    std::string t;
    for (char c : r.output)
        if (c != '\r') t += c;
    return t;
}

struct Faults : ::testing::Test {
    sim::Dos* dos = nullptr;
    sim::DosMemory* memory = nullptr;
    sim::Ems* ems = nullptr;
    std::filesystem::path folder;

    void boot(bool with_ems = false, bool with_upper = true) {
        dos = &sim::boot();
        sim::Machine& m = sim::machine();
        memory = &m.add_first<sim::DosMemory>(with_upper ? uint16_t(0xD000) : uint16_t(0), uint16_t(0xE000));
        if (with_ems) ems = &m.add<sim::Ems>();
        m.add<sim::Vga>().set_mode(0x12);
        auto& files = m.add<sim::DosFiles>();
        folder = vsnap_test::test_folder("faults");
        files.drives['C'] = folder.string();
        vsnap_test::lay_out_chain_after_a_shell(*memory);
    }
    void TearDown() override {
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    static void free_block(uint16_t segment) { vsnap_test::free_block(segment); }
    static uint16_t print_screen_segment() { return sim::machine().read16(0, 0x05 * 4 + 2); }
    // A resident program of 100h paragraphs at the very top of
    // conventional memory: the last conventional block has an owner.
    void occupy_top_of_conventional_memory() {
        for (const sim::Block& b : memory->blocks())
            if (!b.upper() && b.owner == 0 && uint32_t(b.segment()) + b.size == sim::upper_link_header) {
                memory->carve(static_cast<uint16_t>(sim::upper_link_header - 0x100), 0x100, 0x0777, "TOPPROG");
                return;
            }
        FAIL() << "no free block at the top of conventional memory";
    }
    void rename_block(uint16_t segment, const char* name) {
        for (uint16_t i = 0; i < 8; ++i) sim::machine().at(static_cast<uint16_t>(segment - 1), static_cast<uint16_t>(8 + i)) = name[i];
    }
};

// The current directory as DOS 47h gives it, and the path /P completes.
TEST_F(Faults, CurrentDirectoryEndingInATrailByte5ChGetsItsSeparator) {
    struct Case { const char* directory; const char* path; };
    const Case cases[] = {
        {"", "C:\\VSNAP00.BMP"},
        {"WORK", "C:\\WORK\\VSNAP00.BMP"},
        {"表", "C:\\表\\VSNAP00.BMP"},              // 95h 5Ch
        {"WORK\\ソ", "C:\\WORK\\ソ\\VSNAP00.BMP"},  // 83h 5Ch
        {"十", "C:\\十\\VSNAP00.BMP"},              // 8Fh 5Ch
        {"構", "C:\\構\\VSNAP00.BMP"},              // 8Dh 5Ch
        {"能A", "C:\\能A\\VSNAP00.BMP"},
        {"ｿ", "C:\\ｿ\\VSNAP00.BMP"},                // one byte, BFh: no lead byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        boot();
        dos->current_directory = c.directory;
        sim::RunResult r = run_vsnap("/P");
        EXPECT_NE(text_of(r).find(path_line(c.path)), std::string::npos) << r.output;
    }
}

// With the current directory C:\WORK: what /F makes of its text, and
// whether /P could write there (exit code 0) or not (1: no such drive or
// directory).
TEST_F(Faults, PathOptionForms) {
    struct Case { const char* tail; const char* path; int code; };
    const Case cases[] = {
        {"/P /F\\", "\\VSNAP00.BMP", 0},                    // the root of the current drive
        {"/P /F.", ".\\VSNAP00.BMP", 0},
        {"/P /F-", "-\\VSNAP00.BMP", 1},
        {"/P /F1:", "1:\\VSNAP00.BMP", 1},
        {"/P /Fd:", "D:\\WORK\\VSNAP00.BMP", 1},             // letters keep the drive-only form
        {"/P /FA", "A:\\WORK\\VSNAP00.BMP", 1},
        {"/P /F\x81\x40/N7", "C:\\WORK\\VSNAP07.BMP", 0},   // full-width space: as /F alone
        {"/P /FA: /F\x81\x40", "A:\\WORK\\VSNAP00.BMP", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        boot();
        std::filesystem::create_directories(folder / "WORK");
        dos->current_directory = "WORK";
        sim::RunResult r = run_vsnap(c.tail);
        EXPECT_NE(text_of(r).find(path_line(c.path)), std::string::npos) << r.output;
        EXPECT_EQ(r.code, c.code);
    }
    // A byte of 80h-FFh that begins no full-width space is still refused.
    boot();
    sim::RunResult r = run_vsnap("/P /F\x81\x41");
    EXPECT_NE(text_of(r).find("<"), std::string::npos);
    EXPECT_EQ(r.code, 2);
}

// DOS's usual state: upper memory unlinked, so the last conventional block
// is a "Z"; here it belongs to a resident program.
TEST_F(Faults, CopyInUpperMemoryIsFoundBehindAnOwnedLastBlock) {
    for (bool with_ems : {false, true}) {
        SCOPED_TRACE(with_ems);
        boot(with_ems);
        ASSERT_EQ(run_vsnap("").code, 0);
        uint16_t copy = print_screen_segment();
        ASSERT_GE(copy, 0xA000);
        occupy_top_of_conventional_memory();
        ASSERT_FALSE(memory->linked);

        sim::RunResult status = run_vsnap("/A");
        EXPECT_EQ(status.code, 0) << status.output;
        EXPECT_NE(text_of(status).find("* VSNAP は稼働中です。"), std::string::npos);
        sim::RunResult second = run_vsnap("");
        EXPECT_NE(text_of(second).find(already), std::string::npos) << second.output;
        EXPECT_EQ(second.code, 2);
        EXPECT_EQ(print_screen_segment(), copy);
        EXPECT_EQ(run_vsnap("/R").code, 0);
        EXPECT_NE(text_of(run_vsnap("/A")).find(not_resident), std::string::npos);
        EXPECT_FALSE(memory->linked);
    }
}

// Two copies that both match (an older one went unseen when the newer was
// installed): the one INT 05h points into is the one acted on.
TEST_F(Faults, OfTwoCopiesTheOneInt05hPointsIntoWins) {
    boot();
    ASSERT_EQ(run_vsnap("/E").code, 0);
    uint16_t older = print_screen_segment();
    rename_block(older, "HIDDEN  ");
    ASSERT_EQ(run_vsnap("/E").code, 0);
    uint16_t newer = print_screen_segment();
    ASSERT_NE(newer, older);
    rename_block(older, "VSNAP   ");

    sim::RunResult first = run_vsnap("/R");
    EXPECT_EQ(first.code, 0) << first.output;
    EXPECT_EQ(print_screen_segment(), older);
    sim::RunResult second = run_vsnap("/R");
    EXPECT_EQ(second.code, 0) << second.output;
    EXPECT_EQ(print_screen_segment(), sim::rom_seg);
    EXPECT_NE(text_of(run_vsnap("/A")).find(not_resident), std::string::npos);
}

// DOSBox 0.74's 5301h reads the name from ES:DI.  The handle must bear the
// instance name there too, and a handle left behind by a copy whose DOS
// memory was freed must be given back by the next installation.
TEST_F(Faults, EmsHandleNamedUnderAManagerThatReadsEsDi) {
    boot(true);
    ems->set_name_from_es_di = true;
    size_t handles = ems->handle_count();
    uint16_t free_pages = ems->free_pages();
    ASSERT_EQ(run_vsnap("").code, 0);
    uint16_t copy = print_screen_segment();
    uint16_t handle = sim::machine().read16(copy, vsnap::block::ems_handle);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(ems->handle_name(handle), "VSNAP   ");

    // What a resident-program manager does: vectors back, block freed,
    // the EMS handle forgotten.
    for (const vsnap::HookedVector& v : vsnap::hooked_vectors) {
        sim::machine().write16(0, static_cast<uint16_t>(v.number * 4), sim::machine().read16(copy, v.saved_field));
        sim::machine().write16(0, static_cast<uint16_t>(v.number * 4 + 2),
                               sim::machine().read16(copy, static_cast<uint16_t>(v.saved_field + 2)));
    }
    free_block(copy);
    ASSERT_EQ(ems->handle_count(), handles + 1);

    ASSERT_EQ(run_vsnap("").code, 0);
    EXPECT_EQ(ems->handle_count(), handles + 1);
    EXPECT_EQ(ems->free_pages(), free_pages - vsnap::ems_copy_pages);
    int named = 0;
    for (uint16_t h = 0; h < 256; ++h) named += ems->handle_exists(h) && ems->handle_name(h) == "VSNAP   ";
    EXPECT_EQ(named, 1);
    ASSERT_EQ(run_vsnap("/R").code, 0);
    EXPECT_EQ(ems->handle_count(), handles);
    EXPECT_EQ(ems->free_pages(), free_pages);
}

// The offset of `name` in a program's segment, from its ELF file.
uint16_t elf_symbol(const char* elf, const std::string& name) {
    std::unique_ptr<FILE, int (*)(FILE*)> nm(popen((std::string("nm ") + elf).c_str(), "r"), pclose);
    char line[512];
    while (nm && std::fgets(line, sizeof line, nm.get())) {
        unsigned long value;
        char type, sym[400];
        if (std::sscanf(line, "%lx %c %399s", &value, &type, sym) == 3 && name == sym) return static_cast<uint16_t>(value);
    }
    ADD_FAILURE() << "no symbol " << name << " in " << elf;
    return 0;
}

// The start-up's processor test, on the program's own bytes.  The core is
// a 386 or later; an 8086 and a 286 are modelled where they differ, in the
// FLAGS image that PUSHF stores after the test wrote IOPL and NT: an
// 8086 (8088, 80186) stores bits 12-15 as ones, a 286 in real mode as
// zeros.
TEST(StartUp, ProcessorsOlderThanThe386AreRefusedWithTheProgramsMessage) {
    enum class Cpu { i8086, i286, i386 };
    struct Program { const char* exe; const char* elf; const char* message; uint8_t code; };
    const Program programs[] = {
        {VSNAP_EXE, VSNAP_ELF, "\a* VSNAP の実行には 80386 以上の CPU が必要です。\r\n", 2},
        {VUEX_EXE, VUEX_ELF, "\a* VUEX の実行には 80386 以上の CPU が必要です。\r\n", 1},
    };
    for (const Program& p : programs) {
        for (Cpu cpu : {Cpu::i8086, Cpu::i286, Cpu::i386}) {
            SCOPED_TRACE(std::string(p.exe) + " " + std::to_string(static_cast<int>(cpu)));
            sim::boot();
            sim::ProgramSetup setup;
            setup.tail = "/?";   // VSNAP: the help; VUEX: a file it cannot open
            setup.paragraphs = sim::exe_paragraphs(sim::exe_file(p.exe));
            sim::load_program(setup);
            sim::start_exe(sim::exe_file(p.exe));
            sim::Machine& m = sim::machine();
            uint32_t read_point = sim::linear(static_cast<uint16_t>(m.psp + 0x10), elf_symbol(p.elf, "pc_cpu_flags_read"));
            int reads = 0;
            if (cpu != Cpu::i386)
                m.cpu().on_instruction(read_point, [&m, &reads, cpu] {
                    ++reads;
                    sim::CpuRegs r = m.cpu().regs();
                    uint16_t stored = m.read16(r.ss, static_cast<uint16_t>(r.esp));
                    stored = cpu == Cpu::i8086 ? static_cast<uint16_t>(stored | 0xF000) : static_cast<uint16_t>(stored & 0x0FFF);
                    m.write16(r.ss, static_cast<uint16_t>(r.esp), stored);
                });
            sim::RunResult r = sim::run_exe();
            if (cpu == Cpu::i386) {
                EXPECT_EQ(r.output.find("80386"), std::string::npos);
                EXPECT_NE(r.output.size(), 0u);
            } else {
                EXPECT_EQ(reads, 1);
                EXPECT_EQ(r.output, p.message);
                EXPECT_EQ(r.code, p.code);
                EXPECT_FALSE(r.resident);
            }
        }
    }
}

}  // namespace
