// The instance name taken from the program's memory block header, the true
// DOS version, and one DOS call through the register record.
#include <gtest/gtest.h>

#include <string>

#include "capture/dos_call.h"
#include "capture/instance_name.h"
#include "platform/sim/dos.h"
#include "tests/host/vsnap_fixture.h"

namespace {

using namespace vsnap;

// DOS keeps an 8-byte program name at offset 8 of the memory block header, which is the paragraph
// just below the PSP, hence segment psp - 1. The fixed length of 8 keeps padding blanks and NULs
// in the result, so the tests compare those too.
std::string header_name(uint16_t psp) {
    return std::string(reinterpret_cast<const char*>(&sim::machine().at(static_cast<uint16_t>(psp - 1), 8)), 8);
}

TEST(InstanceName, ComesFromTheFileNameOnDos4AndLater) {
    struct Case {
        uint8_t major, minor;
        // When false, the version has to come from function 30h, as on the 4.0 and 3.30 rows.
        bool true_version_call;
        std::string file_name;   // what DOS wrote into the header
        std::string name;        // the instance name, and the header's name afterwards
    } cases[] = {
        {5, 0, true, "VSNAP", "VSNAP   "},
        {4, 0, false, "VSNAP", "VSNAP   "},
        {5, 0, true, "SNAP", "SNAP    "},
        {5, 0, true, "VSNAP123", "VSNAP123"},
        {5, 0, true, "@X", "@X      "},
        {5, 0, true, "VS\x82NAP", "VS      "},     // a byte from 80h ends the name
        {5, 0, true, "V NAP", "V       "},
        {5, 0, true, "1SNAP", "VSNAPXXX"},       // starts with a digit
        {5, 0, true, "vsnap", "VSNAPXXX"},       // only 40h-5Ah may start it
        {3, 30, false, "VSNAP", "VSNAPXXX"},     // DOS 3.3
        {3, 30, false, "", "VSNAPXXX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_name + " on " + std::to_string(c.major) + "." + std::to_string(c.minor));
        sim::Dos& dos = sim::boot();
        dos.major = c.major;
        dos.minor = c.minor;
        dos.true_version_call = c.true_version_call;
        sim::ProgramSetup setup;
        setup.file_name = c.file_name;
        sim::load_program(setup);
        // Reads the DOS version and the header, so both must be set up by now.
        set_instance_name();
        EXPECT_EQ(std::string(instance_name(), 8), c.name);
        // The header is checked against the settled name, not the one DOS wrote: with "vsnap" on
        // 5.0 it ends up holding VSNAPXXX as well.
        EXPECT_EQ(header_name(setup.psp), c.name);
    }
}

TEST(InstanceName, HeaderOfAnotherOwnerIsLeftAlone) {
    sim::boot();
    sim::ProgramSetup setup;
    setup.file_name = "SNAP";
    sim::load_program(setup);
    // Offset 1 of the header is the owner word. Changed after loading, it no longer matches the
    // program's PSP, so the name SNAP is neither taken nor overwritten.
    sim::machine().write16(static_cast<uint16_t>(setup.psp - 1), 1, 0x0008);
    set_instance_name();
    EXPECT_EQ(std::string(instance_name(), 8), "VSNAPXXX");
    // The explicit length is needed because a plain literal would end at the first NUL and lose
    // the padding.
    EXPECT_EQ(header_name(setup.psp), std::string("SNAP\0\0\0\0", 8));
}

// VSNAP.EXE's own runs: the name its run settled on, in its memory.
TEST(InstanceName, EveryRunStartsFromTheDefault) {
    vsnap_test::Vsnap vsnap;
    sim::ProgramSetup setup;
    setup.file_name = "SNAP";
    // Looks up the code segment at each call, so it must be called after the run it asks about.
    auto name_of_run = [&] {
        uint16_t at = vsnap_test::symbol("_ZN5vsnap22instance_name_storage_E");
        return std::string(reinterpret_cast<const char*>(&vsnap.machine().at(vsnap.machine().cs, at)), 8);
    };
    vsnap.run(" /?", setup);
    EXPECT_EQ(name_of_run(), "SNAP    ");
    // The file name stays SNAP, so a name left over from the first run would show up here instead
    // of the default.
    vsnap.dos().major = 3;
    vsnap.dos().minor = 30;
    vsnap.dos().true_version_call = false;
    vsnap.run(" /?", setup);
    EXPECT_EQ(name_of_run(), "VSNAPXXX");
}

TEST(InstanceName, TrueVersionFallsBackToFunction30h) {
    sim::Dos& dos = sim::boot();
    sim::load_program({});
    dos.major = 5;
    dos.minor = 0;
    EXPECT_EQ(true_dos_version(), 0x0500);
    dos.major = 3;
    dos.minor = 30;
    dos.true_version_call = false;
    // Major version in the high byte, minor in the low one: 3.30 gives 03h and 30 = 1Eh.
    EXPECT_EQ(true_dos_version(), 0x031E);
}

// Answers every INT 21h: remembers what it was given and hands back
// registers of its own, DS included.
struct Recorder : sim::Device {
    pc::Regs seen{};
    bool carry = false;
    bool interrupt(uint8_t number, pc::Regs& r) override {
        if (number != 0x21) return false;
        // Copied before the next statement overwrites the caller's registers.
        seen = r;
        // Each register gets a different value, so a mix-up between two of them fails a check.
        r = pc::Regs{0xA1A1, 0xB2B2, 0xC3C3, 0xD4D4, 0x5151, 0xD1D1, 0xB0B0, 0xDEAD, 0xE5E5,
                     static_cast<uint16_t>(carry ? pc::flag_carry : 0)};
        return true;
    }
};

TEST(DosCall, FunctionGoesIntoAhOrIsTheWholeAx) {
    // Below 100h the function goes into AH and AL is kept, so FFh with AX 0001h gives FF01h. From
    // 100h on it replaces AX, and the old AL is lost.
    struct Case {
        uint16_t function, ax_before, ax_seen;
    } cases[] = {
        {0x34, 0x00AB, 0x34AB},
        {0x48, 0x1234, 0x4834},
        {0xFF, 0x0001, 0xFF01},
        {0x100, 0x00AB, 0x0100},
        {0x5803, 0x00AB, 0x5803},
    };
    for (const Case& c : cases) {
        sim::Machine& m = sim::reset();
        Recorder& dos = m.add<Recorder>();
        sim::load_program({});
        dos_registers().ax = c.ax_before;
        dos_call(c.function);
        EXPECT_EQ(dos.seen.ax, c.ax_seen) << std::hex << c.function;
    }
}

TEST(DosCall, PassesTheRecordAndBringsBackAllButDs) {
    sim::Machine& m = sim::reset();
    Recorder& dos = m.add<Recorder>();
    sim::load_program({});
    DosRegisters& r = dos_registers();
    // The OR is zero only if every field is.
    EXPECT_EQ(r.ax | r.bx | r.cx | r.dx | r.si | r.di | r.bp | r.ds | r.es | r.flags, 0);   // zero at start
    r.bx = 0x0011;
    r.ds = 0x2222;
    r.es = 0x3333;
    EXPECT_EQ(dos_call(0x49), 0);
    EXPECT_EQ(dos.seen.bx, 0x0011);
    EXPECT_EQ(dos.seen.ds, 0x2222);
    EXPECT_EQ(dos.seen.es, 0x3333);
    EXPECT_EQ(r.ax, 0xA1A1);
    EXPECT_EQ(r.bx, 0xB2B2);
    EXPECT_EQ(r.cx, 0xC3C3);
    EXPECT_EQ(r.dx, 0xD4D4);
    EXPECT_EQ(r.si, 0x5151);
    EXPECT_EQ(r.di, 0xD1D1);
    EXPECT_EQ(r.bp, 0xB0B0);
    EXPECT_EQ(r.es, 0xE5E5);
    // Still the caller's value, although the handler returned DEADh in DS.
    EXPECT_EQ(r.ds, 0x2222);
    dos.carry = true;
    // The result follows the carry flag: 0 when clear, 1 when set.
    EXPECT_EQ(dos_call(0x48), 1);
    EXPECT_EQ(dos.seen.ax, 0x48A1);   // AL as the last call left it
    EXPECT_EQ(r.flags & pc::flag_carry, pc::flag_carry);
}

}  // namespace
