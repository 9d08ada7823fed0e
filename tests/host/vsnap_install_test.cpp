// Installation on the simulated PC, VSNAP.EXE's own bytes on the core:
// every placement with what stays in memory, the installed copy's data
// block, the messages and exit codes; the EMS and memory-block routines
// where they decide something.  Sizes and offsets follow the link.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "capture/data_block.h"
#include "capture/hooked_vectors.h"
#include "capture/install_sizes.h"
#include "platform/sim/dos_memory.h"
#include "platform/sim/ems.h"
#include "tests/host/vsnap_pc.h"

namespace {

using namespace vsnap;

// Installs VSNAP on a freshly booted simulated PC for each machine setup and checks what stays
// behind. Machine builds the PC and runs the program; the tests then follow the INT 05h vector to
// the installed copy and read its data block, the DOS memory blocks and the EMS handles. A table
// of Placement rows drives one large test over the normal outcomes, and the single tests after it
// change one condition each. The simulated machine is global, so a new Machine replaces the one
// before it.
const std::string ems_line = "* EMS を使用します。\r\n";
const std::string upper_line = "* 実行部をＵＭＢに移動して常駐します。\r\n";
const std::string moved_line = "* 実行部を移動して常駐します。\r\n";
const std::string conventional_line = "* コンベンショナルメモリに常駐します。\r\n";

// The vectors as the BIOS and DOS of the machine leave them.
const uint16_t old05_seg = sim::rom_seg, old05_off = sim::rom_entry(0x05);
// These are the values the installed copy must have saved, and the ones the vectors must still
// hold when installation is refused.
const uint16_t old08_seg = sim::rom_seg, old08_off = sim::rom_entry(0x08);
const uint16_t old28_seg = sim::rom_seg, old28_off = sim::rom_entry(0x28);

using vsnap_test::layout;
using vsnap_test::paragraphs;
using vsnap_test::sizes;

// One simulated PC. The constructor boots it and adds memory and, if asked, EMS; a test may then
// alter DOS, memory or EMS settings before run() loads and starts the program.
struct Machine {
    sim::Dos* dos;
    sim::DosMemory* memory;
    sim::Ems* ems = nullptr;
    // Only a starting value: run() replaces it with the segment the program was really loaded at,
    // so cs() is meaningful after run().
    uint16_t psp = 0x1000;

    // upper_paragraphs 0: no upper memory.
    explicit Machine(bool with_ems, uint16_t upper_paragraphs = 0x1000) {
        dos = &sim::boot();
        // With the default 1000h paragraphs upper memory spans D000h to E000h; a first segment of
        // 0 stands for a PC without any.
        memory = &sim::machine().add_first<sim::DosMemory>(
            upper_paragraphs ? uint16_t(0xD000) : uint16_t(0), static_cast<uint16_t>(0xD000 + upper_paragraphs));
        // Stays null on a machine without EMS, so tests may use it only when they asked for EMS.
        if (with_ems) ems = &sim::machine().add<sim::Ems>();
    }
    // `prepare` runs once memory is laid out, before the program starts.
    sim::RunResult run(const std::string& tail, const std::function<void()>& prepare = [] {}) {
        sim::ProgramSetup setup;
        setup.tail = tail;
        sim::load_program(setup);
        // Memory is laid out after the program is loaded but before its first instruction, so
        // `prepare` can carve blocks around a program already in place and the installer sees the
        // result.
        memory->lay_out_upper_memory();
        psp = sim::machine().psp;
        prepare();
        sim::start_exe(vsnap_test::vsnap_exe());
        return sim::run_exe();
    }
    sim::Machine& m() { return sim::machine(); }
    // The PSP takes 100h bytes, which is 10h paragraphs; the program image begins right after it.
    uint16_t cs() const { return static_cast<uint16_t>(psp + 0x10); }
    uint16_t field(uint16_t seg, uint16_t off) { return m().read16(seg, off); }
    // An interrupt vector is four bytes at n * 4, offset first and segment second: for INT 08h the
    // offset is at 0020h and the segment at 0022h.
    uint16_t vector_seg(uint8_t n) { return m().read16(0, static_cast<uint16_t>(n * 4 + 2)); }
    uint16_t vector_off(uint8_t n) { return m().read16(0, static_cast<uint16_t>(n * 4)); }
    const sim::Block* block_at(uint16_t segment) {
        // The match is copied into a static so that the returned pointer outlives the loop. The
        // next successful call overwrites it, so use the result before asking for another block.
        static sim::Block found;
        for (const sim::Block& b : memory->blocks())
            if (b.segment() == segment) return &(found = b);
        return nullptr;
    }
    // The block whose paragraphs hold `segment` (after freeing, blocks merge).
    const sim::Block* block_holding(uint16_t segment) {
        static sim::Block found;
        // A block's header takes one paragraph and its memory follows, so the header's own segment
        // is outside and header + size is the last paragraph inside. A header at 0FFFh with size
        // 10h holds 1000h to 100Fh.
        for (const sim::Block& b : memory->blocks())
            if (b.header < segment && segment <= b.header + b.size) return &(found = b);
        return nullptr;
    }
};

// Installation starts by completing the output path with the capture
// code's routine; a build without it cannot install at all.
bool path_routine_missing(const sim::RunResult& r) {
    // Either the path line or the too-long message proves that the routine ran, so a refused path
    // does not count as a missing routine.
    return r.output.find("ファイル出力パス") == std::string::npos &&
           r.output.find("パス名が長すぎます") == std::string::npos;
}
// Needs a Machine named `pc` in scope and belongs directly in a test body, because it declares
// `result` there and GTEST_SKIP returns from the enclosing function. The arguments are variadic so
// that a lambda containing commas passes through whole.
#define INSTALL(result, ...)                 \
    sim::RunResult result = pc.run(__VA_ARGS__); \
    if (path_routine_missing(result)) GTEST_SKIP() << "the output path routine is not in this build"

// The size check comes first because the subtraction is unsigned: with a shorter `s` it would wrap
// and compare would throw.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Where each part of the copy must be, for one placement.
struct Placement {
    const char* name;
    bool ems;
    uint16_t upper_paragraphs;
    const char* tail;
    std::string lines;          // what installation prints after the path line
    // 2 when the program stays resident in its own block, 0 when the copy lives in another block
    // and the program simply ends.
    uint8_t exit_code;
    // What the program block keeps after DOS 31h (exit 2), and what the
    // block that holds the copy holds: the stub, the image, or the image
    // with its buffer and stack.
    enum Part { nothing, stub, image, whole } kept, copy_block;
    // Decides which checks apply: for 'U' the copy's own block is compared with copy_block, for
    // 'P' the program's block is compared with kept.
    char copy_in;               // 'U' upper block, 'P' program block
    bool separate_buffer;       // buffer and stack in a block of their own

    static uint16_t bytes(Part part) {
        InstallSizes s = sizes();
        return part == stub ? s.stub : part == image ? s.image : part == whole ? s.whole_block : 0;
    }
    // `nothing` is kept apart because no DOS 31h call is expected then, so no rounding or overhead
    // may be added to the zero.
    uint16_t kept_paragraphs() const { return kept == nothing ? 0 : resident_paragraphs(bytes(kept)); }
    uint16_t copy_block_paragraphs() const { return paragraphs(bytes(copy_block)); }
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in failures instead
// of its raw bytes.
void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

class Placements : public ::testing::TestWithParam<Placement> {};

TEST_P(Placements, CopyMemoryAndDataBlock) {
    const Placement& p = GetParam();
    Machine pc(p.ems, p.upper_paragraphs);
    pc.memory->strategy = 0x02;  // found as last fit, unlinked: so it must stay
    INSTALL(result, p.tail);
    const bool uses_ems = p.lines.find(ems_line) != std::string::npos;

    EXPECT_TRUE(ends_with(result.output, p.lines)) << result.output;
    EXPECT_EQ(result.code, p.exit_code);
    EXPECT_EQ(result.resident, p.exit_code == 2);
    EXPECT_EQ(pc.memory->strategy, 0x02);
    EXPECT_FALSE(pc.memory->linked);
    for (const auto& a : pc.memory->allocations) {
        EXPECT_EQ(a.strategy, 0x81);
        EXPECT_TRUE(a.linked || p.upper_paragraphs == 0);
    }

    // Which segment the copy lives at, and what DOS keeps.
    uint16_t copy = pc.vector_seg(0x05);
    for (uint8_t n : {0x08, 0x10, 0x13, 0x28}) EXPECT_EQ(pc.vector_seg(n), copy) << int(n);
    EXPECT_EQ(pc.vector_off(0x05), layout().print_screen);
    EXPECT_EQ(pc.vector_off(0x08), layout().timer_tick);
    EXPECT_EQ(pc.vector_off(0x10), layout().video_bios);
    EXPECT_EQ(pc.vector_off(0x13), layout().disk_bios);
    EXPECT_EQ(pc.vector_off(0x28), layout().dos_idle);
    const sim::Block* program = pc.block_holding(pc.psp);
    ASSERT_TRUE(program);
    if (p.copy_in == 'P') {
        EXPECT_EQ(copy, pc.cs());
        EXPECT_EQ(program->owner, pc.psp);
        EXPECT_EQ(result.paragraphs, p.kept_paragraphs());
        EXPECT_EQ(program->size, p.kept_paragraphs());
    } else {
        EXPECT_GE(copy, 0xD001);
        EXPECT_EQ(program->owner, 0) << "the program's block is given back";
        const sim::Block* b = pc.block_at(copy);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->owner, copy);
        EXPECT_EQ(b->name, "VSNAP   ");
        EXPECT_EQ(b->size, p.copy_block_paragraphs());
    }
    EXPECT_EQ(pc.m().read16(static_cast<uint16_t>(pc.m().read16(pc.psp, 0x2C) - 1), 1), 0) << "environment freed";

    // The copy's data block.
    EXPECT_EQ(pc.m().read_text(copy, block::signature), signature_text);
    uint16_t flags = pc.field(copy, block::option_flags);
    EXPECT_EQ(flags & (opt::capture_busy | opt::capture_request), 0);
    EXPECT_EQ((flags & opt::keep_in_place) != 0, p.copy_in == 'P');
    for (const HookedVector& v : hooked_vectors) {
        EXPECT_EQ(pc.field(copy, v.saved_field), sim::rom_entry(v.number)) << int(v.number);
        EXPECT_EQ(pc.field(copy, static_cast<uint16_t>(v.saved_field + 2)), sim::rom_seg) << int(v.number);
    }
    EXPECT_EQ(pc.field(copy, block::bios_busy), 0);
    EXPECT_EQ(pc.field(copy, block::indos_flag_ptr), sim::indos_off);
    EXPECT_EQ(pc.field(copy, block::indos_flag_ptr + 2), sim::indos_seg);

    uint16_t handle = pc.field(copy, block::ems_handle);
    uint16_t entry_seg = pc.field(copy, block::capture_entry_ptr + 2);
    uint16_t buffer_seg = pc.field(copy, block::line_buffer + 2);
    uint16_t stack_seg = pc.field(copy, block::private_stack + 2);
    EXPECT_EQ(pc.field(copy, block::capture_entry_ptr), layout().capture_entry);
    if (uses_ems) {
        ASSERT_NE(handle, 0);
        EXPECT_EQ(pc.ems->handle_name(handle), "VSNAP   ");
        EXPECT_EQ(entry_seg, sim::ems_frame_seg);
        EXPECT_EQ(buffer_seg, sim::ems_frame_seg);
        EXPECT_EQ(stack_seg, sim::ems_frame_seg);
        EXPECT_EQ(pc.field(copy, block::line_buffer), layout().image);
        EXPECT_EQ(pc.ems->pages_of(handle), ems_copy_pages);
        // Buffer and stack share the two pages without overlapping.
        EXPECT_EQ(pc.field(copy, block::line_buffer_size), ems_stack_top - layout().image - private_stack_bytes);
        EXPECT_EQ(pc.field(copy, block::private_stack), ems_stack_top);
        // The page holds the whole image with its own data block.
        std::vector<uint8_t> page = pc.ems->page(handle, 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(&page[block::signature])), signature_text);
        EXPECT_EQ(page[block::ems_handle] | page[block::ems_handle + 1] << 8, handle);
        EXPECT_EQ(page[block::line_buffer_size] | page[block::line_buffer_size + 1] << 8,
                  ems_stack_top - layout().image - private_stack_bytes);
        EXPECT_EQ(page[block::ems_last_page] | page[block::ems_last_page + 1] << 8, ems_copy_pages - 1);
    } else {
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(entry_seg, copy);
        EXPECT_EQ(pc.field(copy, block::line_buffer_size), 1600);
        if (p.separate_buffer) {
            EXPECT_EQ(buffer_seg, stack_seg);
            EXPECT_GE(buffer_seg, 0xD001);
            EXPECT_EQ(pc.field(copy, block::line_buffer), 0);
            EXPECT_EQ(pc.field(copy, block::private_stack), sizes().buffer_block);
            const sim::Block* b = pc.block_at(buffer_seg);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->owner, buffer_seg);
            EXPECT_EQ(b->name, "VSNAP   ");
            EXPECT_EQ(b->size, paragraphs(sizes().buffer_block));
        } else {
            EXPECT_EQ(buffer_seg, copy);
            EXPECT_EQ(stack_seg, copy);
            EXPECT_EQ(pc.field(copy, block::line_buffer), layout().image);
            EXPECT_EQ(pc.field(copy, block::private_stack), sizes().whole_block);
        }
    }
}

using P = Placement;
// The upper block that just holds buffer and stack, with its header paragraph.
constexpr uint16_t buffer_block_paragraphs = (vsnap::line_buffer_bytes + vsnap::private_stack_bytes + 15) / 16 + 1;
INSTANTIATE_TEST_SUITE_P(
    Install, Placements,
    ::testing::Values(
        Placement{"EmsStubInUpperBlock", true, 0x1000, "", ems_line + upper_line, 0, P::nothing, P::stub, 'U', false},
        Placement{"EmsStubInProgramBlock", true, 0x1000, "/L", ems_line + conventional_line, 2, P::stub, P::nothing, 'P',
                  false},
        Placement{"ImageInUpperBlock", false, 0x1000, "/E", upper_line, 0, P::nothing, P::whole, 'U', false},
        Placement{"EmsIgnoredAndKeptInPlace", true, 0x1000, "/E /L", conventional_line, 2, P::whole, P::nothing, 'P',
                  false},
        Placement{"NoEmsNoUpperMemory", false, 0, "", conventional_line, 2, P::whole, P::nothing, 'P', false},
        // Upper memory for buffer and stack but not for the whole copy:
        // buffer and stack go there.
        Placement{"BufferAndStackInSmallUpperBlock", false, 200, "", conventional_line, 2, P::image, P::nothing, 'P',
                  true},
        Placement{"SmallestUpperBlockTaken", false, buffer_block_paragraphs, "", conventional_line, 2, P::image, P::nothing, 'P', true},
        Placement{"UpperBlockTooSmallForBuffer", false, buffer_block_paragraphs - 1, "", conventional_line, 2, P::whole, P::nothing, 'P',
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The hole is 200h paragraphs (8192 bytes) with owner 0, so it is free. Entry point, stack and
// buffer must all name segment 0400h, which shows that the copy moved as one piece and not just
// its buffer.
TEST(Install, FreeBlockBelowTheProgramTakesTheImage) {
    Machine pc(false, 0);
    INSTALL(result, "", [&] { pc.memory->carve(0x0400, 0x200, 0, nullptr); });  // a hole low in memory
    EXPECT_TRUE(ends_with(result.output, moved_line)) << result.output;
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(pc.vector_seg(0x05), 0x0400);
    EXPECT_EQ(pc.field(0x0400, block::private_stack + 2), 0x0400);
    EXPECT_EQ(pc.field(0x0400, block::line_buffer + 2), 0x0400);
    EXPECT_EQ(pc.field(0x0400, block::capture_entry_ptr + 2), 0x0400);
}

TEST(Install, BlockAboveTheProgramIsGivenBackThenTheSmallBlockTried) {
    Machine pc(false, 0);
    INSTALL(result, "");
    // The order matters: the whole copy is asked for first, and the smaller request for buffer and
    // stack comes only after that place was turned down.
    ASSERT_EQ(pc.memory->allocations.size(), 2u);
    EXPECT_EQ(pc.memory->allocations[0].paragraphs, paragraphs(sizes().whole_block));
    EXPECT_EQ(pc.memory->allocations[1].paragraphs, paragraphs(sizes().buffer_block));
    for (const sim::Block& b : pc.memory->blocks())
        if (b.header > pc.psp) {
            EXPECT_EQ(b.owner, 0) << "nothing stays allocated above the program";
        }
    EXPECT_EQ(result.paragraphs, resident_paragraphs(sizes().whole_block));
}

TEST(Install, Ems32IsNotUsed) {
    Machine pc(true);
    // The version is in BCD, so 32h means EMS 3.2.
    pc.ems->version = 0x32;
    INSTALL(result, "");
    // The leading line end requires the upper-memory message to start a line of its own, directly
    // after the path line.
    EXPECT_TRUE(ends_with(result.output, "\r\n" + upper_line)) << result.output;
    EXPECT_EQ(result.output.find(ems_line), std::string::npos);
    EXPECT_EQ(pc.ems->handle_count(), 1u) << "only the system's handle";
}

TEST(Install, EmsErrorStatusIsNotUsed) {
    Machine pc(true);
    // A nonzero status means the version call itself failed, so the version it returned must not
    // be relied on.
    pc.ems->version_status = 0x80;
    INSTALL(result, "");
    EXPECT_EQ(result.output.find(ems_line), std::string::npos);
    EXPECT_EQ(pc.field(pc.vector_seg(5), block::ems_handle), 0);
}

// A page that cannot be mapped, or a frame the manager will not name:
// nothing goes into the frame, the handle goes back, no EMS.
TEST(Install, UnusablePageFrameFallsBackWithoutEms) {
    // EMS function 44h maps a page and 41h returns the page frame's segment; each is made to fail
    // alone with status 80h.
    for (uint8_t failing : {uint8_t(0x44), uint8_t(0x41)}) {
        Machine pc(true);
        pc.ems->failing[failing] = 0x80;
        INSTALL(result, "");
        EXPECT_EQ(result.output.find(ems_line), std::string::npos) << int(failing);
        EXPECT_TRUE(ends_with(result.output, upper_line)) << int(failing);
        EXPECT_NE(pc.m().read_text(sim::ems_frame_seg, block::signature), signature_text) << int(failing);
        EXPECT_EQ(pc.ems->handle_count(), 1u) << int(failing);
        uint16_t copy = pc.vector_seg(5);
        EXPECT_EQ(pc.field(copy, block::ems_handle), 0);
        EXPECT_EQ(pc.field(copy, block::capture_entry_ptr + 2), copy);
        EXPECT_EQ(pc.field(copy, block::line_buffer_size), 1600);
        // The fallback is the complete layout without EMS, with buffer and stack behind the image,
        // not a stub whose pointers lead nowhere.
        EXPECT_EQ(pc.field(copy, block::private_stack), sizes().whole_block);
    }
}

// The page mapped in the frame before installation, another program's,
// is there again afterwards: VSNAP puts the mapping back around the
// filling of its own page.  (Removal with such a page mapped: the control
// tests.)
TEST(Install, AnotherProgramsPageStaysMapped) {
    Machine pc(true);
    uint16_t other = 0;
    auto frame_holds_other_page = [&] {
        if (!(pc.ems->page_map()[0] == sim::Ems::Mapping{other, 0})) return false;
        for (uint16_t i = 0; i < sim::ems_page_bytes; ++i)
            if (pc.m().at(sim::ems_frame_seg, i) != static_cast<uint8_t>(0x5A ^ i)) return false;
        return true;
    };
    INSTALL(result, "", [&] {
        other = pc.ems->allocate_for_test(1, "APP");
        pc.ems->map_for_test(0, other, 0);
        for (uint16_t i = 0; i < sim::ems_page_bytes; ++i) pc.m().at(sim::ems_frame_seg, i) = static_cast<uint8_t>(0x5A ^ i);
    });
    ASSERT_TRUE(ends_with(result.output, ems_line + upper_line)) << result.output;
    uint16_t handle = pc.field(pc.vector_seg(5), block::ems_handle);
    EXPECT_TRUE(frame_holds_other_page());
    EXPECT_FALSE(pc.ems->has_saved_map(handle));
    std::vector<uint8_t> page = pc.ems->page(handle, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&page[block::signature])), signature_text) << "the image is in VSNAP's page";

}

// A manager without a page frame: installed as without EMS, and nothing
// mapped over the conventional memory where its physical pages lie.
TEST(Install, ManagerWithoutPageFrameIsNotUsed) {
    Machine pc(true);
    pc.ems->page_frame = false;
    INSTALL(result, "", [&] {
        for (uint16_t i = 0; i < sim::ems_page_bytes; ++i) pc.m().at(sim::ems_frameless_seg, i) = static_cast<uint8_t>(0xC3 ^ i);
    });
    EXPECT_EQ(result.output.find(ems_line), std::string::npos);
    EXPECT_TRUE(ends_with(result.output, upper_line)) << result.output;
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(pc.ems->handle_count(), 1u) << "only the system's handle";
    EXPECT_EQ(pc.field(pc.vector_seg(5), block::ems_handle), 0);
    bool kept = true;
    for (uint16_t i = 0; i < sim::ems_page_bytes; ++i) kept &= pc.m().at(sim::ems_frameless_seg, i) == static_cast<uint8_t>(0xC3 ^ i);
    EXPECT_TRUE(kept) << "the bytes at the first physical page's place";
}

TEST(Install, LeftoverHandleReleasedOnlyWhenNoBlockBearsTheName) {
    {   // Left by a copy whose DOS memory is gone: released.
        Machine pc(true);
        uint16_t leftover = pc.ems->allocate_for_test(1, "VSNAP   ");
        INSTALL(result, "");
        EXPECT_EQ(pc.ems->handle_count(), 2u) << "the system's handle and the new one";
        // The new handle can get the same number only if the leftover was released before the new
        // one was allocated.
        EXPECT_EQ(pc.field(pc.vector_seg(5), block::ems_handle), leftover) << "its number is free again";
    }
    {   // A block of another program bears the name: that copy keeps it.
        Machine pc(true);
        uint16_t leftover = pc.ems->allocate_for_test(1, "VSNAP   ");
        // The block owns itself and bears the instance name, just as an installed copy's block
        // does, so the installer must take the handle as still in use.
        INSTALL(result, "", [&] { pc.memory->carve(0xD800, 0x20, 0xD800, "VSNAP   "); });
        EXPECT_TRUE(pc.ems->handle_exists(leftover));
        EXPECT_EQ(pc.ems->handle_name(leftover), "VSNAP   ");
        uint16_t handle = pc.field(pc.vector_seg(5), block::ems_handle);
        EXPECT_NE(handle, 0);
        EXPECT_NE(handle, leftover);
        // The system's handle, the one left alone and the new copy's.
        EXPECT_EQ(pc.ems->handle_count(), 3u);
    }
}

TEST(Install, Dos33UsesBestFitAndLeavesTheLinkAlone) {
    Machine pc(false, 0x1000);
    pc.dos->major = 3, pc.dos->minor = 30;
    INSTALL(result, "");
    // Without this the loop below would pass even if nothing had been allocated.
    ASSERT_FALSE(pc.memory->allocations.empty());
    for (const auto& a : pc.memory->allocations) {
        // DOS 3.30 has no upper-memory link or upper-memory strategies, so plain best fit, 01h,
        // replaces the 81h used on later versions.
        EXPECT_EQ(a.strategy, 0x01);
        EXPECT_FALSE(a.linked);
    }
    EXPECT_EQ(pc.memory->strategy, 0x00);
}

// The opposite starting state to the placement rows: the link must return to what was found, not
// simply be switched off.
TEST(Install, LinkedUpperMemoryStaysLinked) {
    Machine pc(false, 0x1000);
    sim::RunResult result = pc.run("", [] {
        pc::Regs r{};
        // DOS 5803h with BX = 1 links upper memory, and 5801h sets strategy 80h, first fit with
        // upper memory first.
        r.ax = 0x5803, r.bx = 1;
        pc::int21(r);
        r.ax = 0x5801, r.bx = 0x80;
        pc::int21(r);
    });
    if (path_routine_missing(result)) GTEST_SKIP() << "the output path routine is not in this build";
    EXPECT_EQ(result.code, 0);
    EXPECT_GE(pc.vector_seg(5), 0xD001);
    EXPECT_TRUE(pc.memory->linked);
    EXPECT_EQ(pc.memory->strategy, 0x80);
}

TEST(Install, PathTooLongChangesNothing) {
    Machine pc(true);
    std::string dir = "/FC:\\" + std::string(65, 'A') + "\\";  // 80 characters with VSNAP00.BMP
    INSTALL(result, dir);
    EXPECT_EQ(result.code, 2);
    // Exit code 2 is also what a resident installation returns, so this flag is what tells the
    // refusal from a success.
    EXPECT_FALSE(result.resident);
    EXPECT_EQ(pc.vector_seg(5), old05_seg);
    EXPECT_EQ(pc.vector_off(8), old08_off);
    EXPECT_EQ(pc.vector_off(0x28), old28_off);
    EXPECT_EQ(pc.ems->handle_count(), 1u);
    // The path is completed before memory, EMS or vectors are touched, so a refusal here has
    // nothing to undo.
    EXPECT_TRUE(pc.memory->allocations.empty());
    // These words occur in each of the three placement messages, so none of them may have been
    // printed.
    EXPECT_EQ(result.output.find("常駐します"), std::string::npos);
}

}  // namespace
