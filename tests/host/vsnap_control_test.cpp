// Later runs of VSNAP against an installed copy on the simulated PC, on
// VSNAP.EXE's own bytes: the copy (the image's own bytes, laid down with
// the data block as installation leaves it) is found in DOS's block chain
// in each of the forms installation leaves, and /A, /S, /K, /N, /F and /R
// read and change it from outside while its handlers take the ticks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture/data_block.h"
#include "capture/hooked_vectors.h"
#include "platform/sim/dos.h"
#include "platform/sim/dos_memory.h"
#include "platform/sim/ems.h"
#include "capture/install_sizes.h"
#include "tests/host/vsnap_pc.h"

namespace {

using namespace vsnap;

const std::string banner = "*                      Torvanelworks VSNAP Ver 0.6\r\n\r\n";
const std::string not_resident = "\a* VSNAP は常駐していません。\r\n";
const std::string active = "* VSNAP は稼働中です。\r\n";
const std::string suspended = "* VSNAP は機能停止中です。\r\n";
const std::string removable = "* 常駐の解除は可能です。\r\n";
const std::string not_removable = "* 常駐の解除は出来ません。\r\n";
const std::string suspend_message = "* VSNAP の機能を一時停止します。\r\n";
const std::string resume_message = "* VSNAP の機能を回復します。\r\n";
const std::string removed = "* VSNAP の常駐を解除しました。\r\n";
const std::string refused = "\a* VSNAP の常駐解除に失敗しました。\r\n";
const std::string too_long = "\a* 書き込みファイルのパス名が長すぎます。\r\n";

std::string path_and_number(const std::string& path, const std::string& number) {
    return "* ファイル出力パス： " + path + " \r\n* ファイル出力番号： " + number + " \r\n";
}

using vsnap_test::layout;
using vsnap_test::paragraphs;
using vsnap_test::sizes;

// The vectors a copy hooks (hooked_vectors): where each lies in the
// table, where the machine's BIOS and DOS leave it, the copy's handler.
uint16_t entry_of(uint8_t number) { return static_cast<uint16_t>(number * 4); }
uint32_t original(uint8_t number) { return uint32_t(sim::rom_seg) << 16 | sim::rom_entry(number); }
uint16_t handler_of(uint8_t number) {
    switch (number) {
    case print_screen_vector: return layout().print_screen;
    case timer_tick_vector: return layout().timer_tick;
    case video_bios_vector: return layout().video_bios;
    case disk_bios_vector: return layout().disk_bios;
    default: return layout().dos_idle;
    }
}
uint32_t vector(uint8_t number) {
    return uint32_t(sim::machine().read16(0, static_cast<uint16_t>(entry_of(number) + 2))) << 16 |
           sim::machine().read16(0, entry_of(number));
}
bool all_vectors_original() {
    for (const HookedVector& v : hooked_vectors)
        if (vector(v.number) != original(v.number)) return false;
    return true;
}

// The forms in which installation leaves a copy.
enum class Form {
    own_upper_block,         // whole image in an upper memory block
    own_low_block,           // whole image in a free block below the program
    program_block,           // everything in its program block
    program_block_buffer,    // image in its program block, buffer and stack apart
    ems_stub_upper_block,    // image in expanded memory, stub in an upper block
    ems_stub_program_block,  // image in expanded memory, stub in its program block
};

struct Copy {
    uint16_t segment = 0;        // where its image (or stub) begins
    uint16_t block = 0;          // the block that holds it
    uint16_t buffer_block = 0;   // the separate line-buffer block, or 0
    uint16_t handle = 0;         // its EMS handle, or 0
};

// Records, at every DOS free (49h), whether the vectors were already back.
struct FreeWatch : sim::Device {
    std::vector<uint16_t> freed;
    bool vectors_back_at_every_free = true;
    bool interrupt(uint8_t number, pc::Regs& r) override {
        if (number != 0x21 || pc::hi(r.ax) != 0x49) return false;
        freed.push_back(r.es);
        vectors_back_at_every_free &= all_vectors_original();
        return false;
    }
};

struct Control : ::testing::Test {
    sim::Dos* dos = nullptr;
    sim::DosMemory* memory = nullptr;
    sim::Ems* ems = nullptr;
    uint16_t caller_handle = 0;  // the page the shell's program keeps mapped

    sim::Machine& m() { return sim::machine(); }

    void SetUp() override {
        dos = &sim::boot();
        dos->current_directory = "WORK";
        memory = &m().add_first<sim::DosMemory>();
        ems = &m().add<sim::Ems>();
        // A program that lays out the chain and then leaves: from here on
        // every program loads into the chain as it stands.
        sim::ProgramSetup loader;
        loader.psp = 0x0800;
        sim::load_program(loader);
        memory->lay_out_upper_memory();
        for (const sim::Block& b : memory->blocks())
            if (b.owner == loader.psp) free(b.segment());
        for (const HookedVector& v : hooked_vectors) set_vector(v.number, original(v.number));
        caller_handle = ems->allocate_for_test(1, "APP");
        ems->map_for_test(0, caller_handle, 0);
        for (uint16_t i = 0; i < 0x100; ++i) m().at(sim::ems_frame_seg, i) = static_cast<uint8_t>(0xA5 ^ i);
    }

    void free(uint16_t segment) {
        pc::Regs r{};
        r.ax = 0x4900;
        r.es = segment;
        pc::int21(r);
    }
    void set_vector(uint8_t number, uint32_t v) {
        m().write16(0, entry_of(number), static_cast<uint16_t>(v));
        m().write16(0, static_cast<uint16_t>(entry_of(number) + 2), static_cast<uint16_t>(v >> 16));
    }
    // Every hooked vector at the copy's handler.
    void point_vectors_at(uint16_t seg) {
        for (const HookedVector& v : hooked_vectors) set_vector(v.number, uint32_t(seg) << 16 | handler_of(v.number));
    }

    // `bytes` of VSNAP's image at seg, its data block as installation
    // leaves it.
    void write_block(uint16_t seg, uint16_t bytes, const std::string& path, int16_t number, uint16_t flags,
                     uint16_t handle, uint16_t buffer_seg) {
        sim::Machine& mm = m();
        const std::vector<uint8_t>& exe = vsnap_test::vsnap_exe();
        size_t module = size_t(exe[8] | exe[9] << 8) * 16;
        mm.write_bytes(seg, 0, &exe[module], bytes);
        mm.write_bytes(seg, block::output_path, path.c_str(), path.size() + 1);
        mm.write16(seg, block::digit_index, static_cast<uint16_t>(path.size() - 6));
        mm.write16(seg, block::file_number, static_cast<uint16_t>(number));
        mm.write16(seg, block::option_flags, flags);
        mm.write16(seg, block::ems_handle, handle);
        mm.write16(seg, block::line_buffer_size, line_buffer_bytes);
        mm.write16(seg, block::line_buffer, buffer_seg == seg ? layout().image : 0);
        mm.write16(seg, block::line_buffer + 2, buffer_seg);
        for (const HookedVector& v : hooked_vectors) {
            mm.write16(seg, v.saved_field, static_cast<uint16_t>(original(v.number)));
            mm.write16(seg, static_cast<uint16_t>(v.saved_field + 2), static_cast<uint16_t>(original(v.number) >> 16));
        }
    }

    // Leaves a copy in the given form, with its captures at C:\VSNAP03.BMP
    // and number 4, and the hooked vectors pointing into it.
    Copy plant(Form form) {
        Copy c;
        const char* name = "VSNAP   ";
        auto own_block = [&](uint16_t seg, uint16_t paragraphs) {
            memory->carve(seg, paragraphs, seg, name);
            c.block = c.segment = seg;
        };
        auto program_block = [&](uint16_t psp, uint16_t paragraphs) {
            memory->carve(psp, paragraphs, psp, name);
            c.block = psp;
            c.segment = static_cast<uint16_t>(psp + 0x10);
        };
        const std::string path = "C:\\VSNAP03.BMP";
        const InstallSizes z = sizes();
        switch (form) {
        case Form::own_upper_block: own_block(0xD101, paragraphs(z.whole_block)); break;
        case Form::own_low_block: own_block(0x0900, paragraphs(z.whole_block)); break;
        case Form::program_block: program_block(0x0C00, resident_paragraphs(z.whole_block)); break;
        case Form::program_block_buffer:
            program_block(0x0C00, resident_paragraphs(z.image));
            memory->carve(0xD101, paragraphs(z.buffer_block), 0xD101, name);
            c.buffer_block = 0xD101;
            break;
        case Form::ems_stub_upper_block: own_block(0xD101, paragraphs(z.stub)); break;
        case Form::ems_stub_program_block: program_block(0x0C00, resident_paragraphs(z.stub)); break;
        }
        bool in_program_block = c.block != c.segment;
        uint16_t flags = in_program_block ? opt::keep_in_place : 0;
        if (form == Form::ems_stub_upper_block || form == Form::ems_stub_program_block) {
            c.handle = ems->allocate_for_test(1, name);
            // The stub's block is as the installing run left it; the one in
            // the page is what the captures use and advance.
            write_block(c.segment, z.stub, "C:\\VSNAP00.BMP", 0, flags, c.handle, sim::ems_frame_seg);
            ems->map_for_test(0, c.handle, 0);
            write_block(sim::ems_frame_seg, z.image, path, 4, 0, 0, sim::ems_frame_seg);
            ems->map_for_test(0, caller_handle, 0);
        } else {
            write_block(c.segment, z.image, path, 4, flags, 0, c.buffer_block ? c.buffer_block : c.segment);
        }
        point_vectors_at(c.segment);
        return c;
    }

    sim::RunResult run(const std::string& tail, const std::string& file_name = "VSNAP") {
        sim::ProgramSetup setup;
        setup.tail = tail;
        setup.file_name = file_name;
        setup.paragraphs = 0x1000;
        sim::load_exe_next(vsnap_test::vsnap_exe(), setup);
        return sim::run_exe();
    }

    // The data block whose settings the copy's captures use.
    uint16_t settings_segment(const Copy& c) { return c.handle ? sim::ems_frame_seg : c.segment; }
    std::vector<uint8_t> settings(const Copy& c) {
        if (!c.handle) return std::vector<uint8_t>(&m().at(c.segment, 0), &m().at(c.segment, 0) + block::end);
        std::vector<uint8_t> page = ems->page(c.handle, 0);
        return std::vector<uint8_t>(page.begin(), page.begin() + block::end);
    }
    static int16_t number_of(const std::vector<uint8_t>& b) {
        return static_cast<int16_t>(b[block::file_number] | b[block::file_number + 1] << 8);
    }
    static std::string path_of(const std::vector<uint8_t>& b) {
        return std::string(reinterpret_cast<const char*>(&b[block::output_path]));
    }
    static uint16_t digit_index_of(const std::vector<uint8_t>& b) {
        return static_cast<uint16_t>(b[block::digit_index] | b[block::digit_index + 1] << 8);
    }
    bool caller_mapping_intact() {
        const sim::Ems::PageMap& map = ems->page_map();
        if (!(map[0] == sim::Ems::Mapping{caller_handle, 0})) return false;
        for (uint16_t i = 0; i < 0x100; ++i)
            if (m().at(sim::ems_frame_seg, i) != static_cast<uint8_t>(0xA5 ^ i)) return false;
        return true;
    }
};

const Form all_forms[] = {Form::own_upper_block,       Form::own_low_block,       Form::program_block,
                          Form::program_block_buffer,  Form::ems_stub_upper_block, Form::ems_stub_program_block};

TEST_F(Control, StatusFindsTheCopyInEachFormAndPrintsFourLines) {
    for (Form form : all_forms) {
        SCOPED_TRACE(static_cast<int>(form));
        SetUp();
        Copy c = plant(form);
        sim::RunResult r = run("/A");
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(r.resident);
        EXPECT_EQ(r.output, banner + active + path_and_number("C:\\VSNAP03.BMP", "04") + removable);
        EXPECT_TRUE(caller_mapping_intact());
        EXPECT_FALSE(ems->has_saved_map(c.handle));
    }
}

TEST_F(Control, CopyInTheLastBlockOfTheChainIsFound) {
    // The copy took the whole upper region, so its block is the "Z" one.
    uint16_t seg = 0xD001;
    memory->carve(seg, static_cast<uint16_t>(0xE000 - seg), seg, "VSNAP   ");
    write_block(seg, layout().image, "C:\\VSNAP03.BMP", 4, 0, 0, seg);
    point_vectors_at(seg);
    EXPECT_EQ(run("/A").output, banner + active + path_and_number("C:\\VSNAP03.BMP", "04") + removable);
}

TEST_F(Control, OnlyTheSameProgramUnderTheSameNameIsFound) {
    struct Case {
        const char* what;
        const char* block_name;        // written into the copy's block header
        int signature_byte;            // changed in the copy, or -1
        const char* file_name;         // of the running program
        bool planted;
    } cases[] = {
        {"no copy: the running program's own blocks do not count", nullptr, -1, "VSNAP", false},
        {"another instance name in the header", "VSNAPXXX", -1, "VSNAP", true},
        {"run under another file name", nullptr, -1, "SNAP2", true},
        {"another version text", nullptr, 26, "VSNAP", true},
        {"differs only after the NUL", nullptr, 28, "VSNAP", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        if (k.planted) {
            Copy c = plant(Form::own_upper_block);
            if (k.block_name) m().write_bytes(static_cast<uint16_t>(c.block - 1), 8, k.block_name, 8);
            if (k.signature_byte >= 0) m().at(c.segment, static_cast<uint16_t>(block::signature + k.signature_byte)) = 'x';
        }
        sim::RunResult r = run("/A", k.file_name);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.output, banner + not_resident);
    }
}

TEST_F(Control, SuspendAndResumeChangeOnlyTheSuspendedBit) {
    Copy c = plant(Form::own_upper_block);
    uint16_t flags_at = static_cast<uint16_t>(block::option_flags);
    uint32_t high_byte = sim::linear(c.segment, static_cast<uint16_t>(flags_at + 1));
    // The copy's own bits in the high byte must survive (busy: as if a
    // capture ran, so that its handlers start none).
    m().write16(c.segment, flags_at, static_cast<uint16_t>(opt::capture_busy | opt::capture_in_critical_error));
    bool high_byte_written = false;
    m().on_store = [&](uint32_t a, uint8_t) { high_byte_written |= a == high_byte; };

    struct Step {
        const char* tail;
        std::string message, state;
        bool suspended_after;
    } steps[] = {
        {"/S", suspend_message, suspended, true},
        {"/S", suspend_message, suspended, true},  // again: same message
        {"/K", resume_message, active, false},
        {"/S /K", resume_message, active, false},  // K wins over S
        {"-s", suspend_message, suspended, true},
        {"/K", resume_message, active, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tail);
        sim::RunResult r = run(s.tail);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.output, banner + s.message + s.state + path_and_number("C:\\VSNAP03.BMP", "04") + removable);
        uint16_t flags = m().read16(c.segment, flags_at);
        EXPECT_EQ((flags & opt::suspend) != 0, s.suspended_after);
        EXPECT_EQ(flags & ~opt::suspend, opt::capture_busy | opt::capture_in_critical_error);
    }
    EXPECT_FALSE(high_byte_written);
}

TEST_F(Control, NumberAndPathAreHandedToTheCopy) {
    struct Case {
        std::string tail;
        std::string shown_path, shown_number;
        bool message_too_long;
    } cases[] = {
        {"/A /N5", "C:\\VSNAP03.BMP", "05", false},
        {"/A /N-5", "C:\\VSNAP03.BMP", "-5", false},
        {"/A /N123", "C:\\VSNAP03.BMP", "123", false},
        {"/A /FD:\\OUT", "D:\\OUT\\VSNAP00.BMP", "04", false},
        {"/A /F", "C:\\WORK\\VSNAP00.BMP", "04", false},
        {"/A /FD:\\OUT /N0", "D:\\OUT\\VSNAP00.BMP", "00", false},
        {"/K /N9", "C:\\VSNAP03.BMP", "09", false},
        // A directory of 68 characters makes a path of 79, which fits; one
        // of 69 does not: the copy keeps its path, the number still goes over.
        {"/A /FD:\\" + std::string(64, 'P'), "D:\\" + std::string(64, 'P') + "\\VSNAP00.BMP", "04", false},
        {"/A /N7 /FD:\\" + std::string(65, 'P'), "C:\\VSNAP03.BMP", "07", true},
    };
    for (Form form : {Form::own_upper_block, Form::ems_stub_upper_block}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.tail + (form == Form::own_upper_block ? " (DOS memory)" : " (EMS)"));
            SetUp();
            Copy c = plant(form);
            uint16_t target = settings_segment(c);
            // Path, digit index and number: what a capture reads to name its file.
            auto in_settings = [&](uint32_t a) {
                uint32_t path = sim::linear(target, block::output_path);
                uint32_t digit = sim::linear(target, block::digit_index);
                uint32_t number = sim::linear(target, block::file_number);
                return (a >= path && a < path + block::output_path_size) || a == digit || a == digit + 1 ||
                       a == number || a == number + 1;
            };
            bool written_with_interrupts_on = false;
            m().on_store = [&](uint32_t a, uint8_t) {
                if (in_settings(a) && m().interrupts_enabled) written_with_interrupts_on = true;
            };
            std::vector<uint8_t> stub_before(&m().at(c.segment, 0), &m().at(c.segment, 0) + block::end);
            sim::RunResult r = run(k.tail);
            m().on_store = nullptr;
            EXPECT_EQ(r.code, 0);
            std::string lead = k.tail.rfind("/K", 0) == 0 ? resume_message : "";
            EXPECT_EQ(r.output, banner + lead + active + (k.message_too_long ? too_long : "") +
                                    path_and_number(k.shown_path, k.shown_number) + removable);
            std::vector<uint8_t> now = settings(c);
            EXPECT_EQ(path_of(now), k.shown_path);
            EXPECT_EQ(digit_index_of(now), k.shown_path.size() - 6);
            EXPECT_EQ(std::to_string(number_of(now)), std::to_string(std::stoi(k.shown_number)));
            EXPECT_FALSE(written_with_interrupts_on);
            if (c.handle) {
                // The stub's block is not where captures look; it stays as it was.
                std::vector<uint8_t> stub_after(&m().at(c.segment, 0), &m().at(c.segment, 0) + block::end);
                stub_after[block::option_flags] = stub_before[block::option_flags];
                EXPECT_EQ(stub_after, stub_before);
            }
            EXPECT_TRUE(caller_mapping_intact());
            EXPECT_FALSE(ems->has_saved_map(c.handle));
        }
    }
}

TEST_F(Control, CopyInExpandedMemoryIsLeftAloneWhenItsPageCannotBeMapped) {
    for (uint8_t failing : {0x44, 0x47}) {
        SCOPED_TRACE(failing);
        SetUp();
        Copy c = plant(Form::ems_stub_upper_block);
        ems->failing[failing] = 0x80;
        bool frame_written = false;
        m().on_store = [&](uint32_t a, uint8_t) {
            frame_written |= a >= sim::linear(sim::ems_frame_seg, 0) && a < sim::linear(sim::ems_frame_seg, 0) + 0x10000;
        };
        sim::RunResult r = run("/A /N7 /FD:\\OUT");
        m().on_store = nullptr;
        ems->failing.clear();
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.output, banner + active + removable);
        EXPECT_FALSE(frame_written);
        EXPECT_TRUE(caller_mapping_intact());
        EXPECT_EQ(number_of(settings(c)), 4);
    }
}

TEST_F(Control, HookAfterTheCopyRefusesRemoval) {
    for (const HookedVector& hooked : hooked_vectors) {
        SCOPED_TRACE(hooked.number);
        SetUp();
        plant(Form::own_upper_block);
        // Another resident program hooks one vector after the copy: its
        // handler at 3000:0010 goes on to the copy's.
        uint32_t previous = vector(hooked.number);
        const uint8_t jump[] = {0xEA, static_cast<uint8_t>(previous), static_cast<uint8_t>(previous >> 8),
                                 static_cast<uint8_t>(previous >> 16), static_cast<uint8_t>(previous >> 24)};
        m().write_bytes(0x3000, 0x0010, jump, sizeof jump);
        set_vector(hooked.number, 0x30000010);
        std::vector<uint32_t> vectors;
        for (const HookedVector& v : hooked_vectors) vectors.push_back(vector(v.number));
        std::vector<sim::Block> chain = memory->blocks();

        sim::RunResult r = run("/R");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.output, banner + refused);
        for (size_t i = 0; i < vectors.size(); ++i) EXPECT_EQ(vector(hooked_vectors[i].number), vectors[i]);
        std::vector<sim::Block> after = memory->blocks();
        ASSERT_EQ(after.size(), chain.size());
        for (size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(after[i].owner, chain[i].owner);

        r = run("/A");
        EXPECT_EQ(r.output, banner + active + path_and_number("C:\\VSNAP03.BMP", "04") + not_removable);
    }
    // The offset halves are not compared: the copy's own segment passes.
    SetUp();
    Copy c = plant(Form::own_upper_block);
    set_vector(dos_idle_vector, uint32_t(c.segment) << 16 | 0x1234);   // never raised here
    EXPECT_EQ(run("/A").output, banner + active + path_and_number("C:\\VSNAP03.BMP", "04") + removable);
}

TEST_F(Control, RemovalPutsTheVectorsBackThenFreesWhatTheCopyHeld) {
    for (Form form : all_forms) {
        SCOPED_TRACE(static_cast<int>(form));
        SetUp();
        uint16_t low_free = memory->free_paragraphs(false), upper_free = memory->free_paragraphs(true);
        size_t handles = ems->handle_count();
        Copy c = plant(form);
        FreeWatch& watch = m().add_first<FreeWatch>();
        bool vector_written_with_interrupts_on = false;
        m().on_store = [&](uint32_t a, uint8_t) {
            for (const HookedVector& v : hooked_vectors)
                if (a >= entry_of(v.number) && a < entry_of(v.number) + 4u && m().interrupts_enabled)
                    vector_written_with_interrupts_on = true;
        };

        sim::RunResult r = run("/R /N5");
        m().on_store = nullptr;
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.output, banner + removed);
        EXPECT_TRUE(all_vectors_original());
        EXPECT_FALSE(vector_written_with_interrupts_on);
        EXPECT_TRUE(watch.vectors_back_at_every_free);
        // The copy's block, and the buffer block when it has one, and
        // nothing else of the copy's (the run's own end frees the rest).
        std::vector<uint16_t> expected = {c.block};
        if (c.buffer_block) expected.insert(expected.begin(), c.buffer_block);
        EXPECT_EQ(watch.freed, expected);
        EXPECT_EQ(memory->free_paragraphs(false), low_free);
        EXPECT_EQ(memory->free_paragraphs(true), upper_free);
        EXPECT_EQ(ems->handle_count(), handles);
        EXPECT_TRUE(caller_mapping_intact());
        if (c.handle) {
            EXPECT_FALSE(ems->handle_exists(c.handle));
        }
        EXPECT_EQ(number_of(std::vector<uint8_t>(&m().at(c.segment, 0), &m().at(c.segment, 0) + block::end)),
                  c.handle ? 0 : 4);  // /N is not applied with /R

        r = run("/A");
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.output, banner + not_resident);
    }
}

}  // namespace
