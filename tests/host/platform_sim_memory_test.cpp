// The simulated DOS memory services and EMS manager behave as the real
// ones do where the programs rely on them.
#include <gtest/gtest.h>

#include "platform/sim/dos_memory.h"
#include "platform/sim/ems.h"

namespace {

struct SimMemory : ::testing::Test {
    sim::DosMemory* memory = nullptr;
    void SetUp() override {
        sim::boot();
        memory = &sim::machine().add_first<sim::DosMemory>();
        sim::load_program({});
        memory->lay_out_upper_memory();
    }
    pc::Regs call(uint16_t ax, uint16_t bx = 0, uint16_t es = 0) {
        pc::Regs r{};
        r.ax = ax;
        r.bx = bx;
        r.es = es;
        pc::int21(r);
        return r;
    }
    uint16_t allocate(uint16_t paragraphs) {
        pc::Regs r = call(0x4800, paragraphs);
        return (r.flags & pc::flag_carry) ? 0 : r.ax;
    }
};

TEST_F(SimMemory, StrategyAndLinkDecideWhereABlockGoes) {
    EXPECT_EQ(sim::DosMemory::indos(), 0);
    pc::Regs r = call(0x3400);
    EXPECT_EQ(r.es, sim::indos_seg);
    EXPECT_EQ(r.bx, sim::indos_off);

    // Link off: conventional memory above the program, whatever the strategy.
    call(0x5801, 0x81);
    EXPECT_EQ(call(0x5800).ax, 0x81);
    uint16_t low = allocate(0x20);
    EXPECT_GT(low, 0x2000);
    EXPECT_LT(low, 0xA000);
    // Link on: upper memory first.
    call(0x5803, 1);
    EXPECT_EQ(call(0x5802).ax & 0xFF, 1);
    EXPECT_EQ(allocate(0x1D), 0xD001);
    // Too big for any block: carry, error 8, the largest block in BX.
    r = call(0x4800, 0xF000);
    EXPECT_TRUE(r.flags & pc::flag_carry);
    EXPECT_EQ(r.ax, 8);
    EXPECT_EQ(r.bx, memory->largest_free(false));
    // Freeing joins neighbours again.
    uint16_t before = memory->largest_free(true);
    EXPECT_FALSE(call(0x4900, 0, 0xD001).flags & pc::flag_carry);
    EXPECT_EQ(memory->largest_free(true), before + 0x1E);
    EXPECT_TRUE(call(0x4900, 0, 0x1234).flags & pc::flag_carry);
}

TEST_F(SimMemory, BestAndLastFit) {
    // Two holes below the program: 0x40 paragraphs at 0200h, 0x20 at 0400h.
    memory->carve(0x0200, 0x40, 0, nullptr);
    memory->carve(0x0400, 0x20, 0, nullptr);
    call(0x5801, 0x01);
    EXPECT_EQ(allocate(0x10), 0x0400);
    call(0x5801, 0x00);
    EXPECT_EQ(allocate(0x10), 0x0200);
    call(0x5801, 0x02);
    uint16_t top = allocate(0x10);
    EXPECT_EQ(top + 0x10, 0xA000 - 1);  // the top of conventional memory, below the link block
}

TEST_F(SimMemory, ProgramEndFreesOrKeepsItsBlocks) {
    sim::Machine& m = sim::machine();
    uint16_t psp = m.psp;
    uint16_t own = allocate(0x10);
    uint16_t self_owned = allocate(0x10);
    m.write16(static_cast<uint16_t>(self_owned - 1), 1, self_owned);
    // 31h cuts the program block and keeps everything else.
    EXPECT_THROW(call(0x3102, 0, 0), sim::ProgramExit);
    EXPECT_EQ(m.read16(static_cast<uint16_t>(psp - 1), 3), 0);
    bool own_kept = false;
    for (const sim::Block& b : memory->blocks()) own_kept |= b.segment() == own && b.owner == psp;
    EXPECT_TRUE(own_kept);

    // The next program loads into the free memory of that chain; its end
    // frees its blocks but not the self-owned one.
    sim::ProgramSetup next;
    next.paragraphs = 0x1000;
    ASSERT_TRUE(memory->load_next_program(next));
    EXPECT_NE(m.psp, psp);
    EXPECT_EQ(m.cs, m.psp + 0x10);
    uint16_t env = m.read16(m.psp, 0x2C);
    EXPECT_EQ(m.read16(static_cast<uint16_t>(env - 1), 1), m.psp);
    uint16_t second = m.psp;
    allocate(0x30);
    EXPECT_THROW(call(0x4C00), sim::ProgramExit);
    for (const sim::Block& b : memory->blocks()) EXPECT_NE(b.owner, second);
    bool self_kept = false;
    for (const sim::Block& b : memory->blocks()) self_kept |= b.segment() == self_owned && b.owner == self_owned;
    EXPECT_TRUE(self_kept);
}

TEST(SimEms, MappingIsVisibleInTheFrameAndMapsAreRestored) {
    sim::boot();
    sim::Machine& m = sim::machine();
    auto& ems = m.add<sim::Ems>();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&m.at(m.read16(0, 0x19E), 0x0A)), 8), "EMMXXXX0");
    pc::Regs r{};
    r.ax = 0x4300;
    r.bx = 2;
    pc::int67(r);
    ASSERT_EQ(r.ax >> 8, 0);
    uint16_t h = r.dx;
    EXPECT_NE(h, 0);

    auto map = [&](uint16_t handle, uint16_t logical) {
        pc::Regs q{};
        q.ax = 0x4400;
        q.bx = logical;
        q.dx = handle;
        pc::int67(q);
        return q.ax >> 8;
    };
    ASSERT_EQ(map(h, 0), 0);
    m.at(0xE000, 0) = 0x11;
    ASSERT_EQ(map(h, 1), 0);
    EXPECT_EQ(m.at(0xE000, 0), 0);
    m.at(0xE000, 0) = 0x22;
    EXPECT_EQ(ems.page(h, 0)[0], 0x11);

    // Save, map another page, restore: page 1 is back in the frame.
    r = {};
    r.ax = 0x4700;
    r.dx = h;
    pc::int67(r);
    EXPECT_EQ(r.ax >> 8, 0);
    ASSERT_EQ(map(h, 0), 0);
    EXPECT_EQ(m.at(0xE000, 0), 0x11);
    r.ax = 0x4500;  // a handle with a saved map cannot go
    pc::int67(r);
    EXPECT_EQ(r.ax >> 8, 0x86);
    r.ax = 0x4800;
    pc::int67(r);
    EXPECT_EQ(r.ax >> 8, 0);
    EXPECT_EQ(m.at(0xE000, 0), 0x22);
    EXPECT_EQ(map(h, 2), 0x8A);
    EXPECT_EQ(map(77, 0), 0x83);

    // Named handles.
    m.write_bytes(0x3000, 0, "VSNAP   ", 8);
    r = {};
    r.ax = 0x5401;
    r.ds = 0x3000;
    pc::int67(r);
    EXPECT_EQ(r.ax >> 8, 0xA0);
    r.ax = 0x5301;
    r.dx = h;
    pc::int67(r);
    EXPECT_EQ(r.ax >> 8, 0);
    r.ax = 0x5401;
    r.dx = 0;
    pc::int67(r);
    EXPECT_EQ(r.ax >> 8, 0);
    EXPECT_EQ(r.dx, h);

    ems.version = 0x32;
    r.ax = 0x4600;
    pc::int67(r);
    EXPECT_EQ(r.ax, 0x0032);
    ems.failing[0x44] = 0x80;
    EXPECT_EQ(map(h, 0), 0x80);
}

}  // namespace
