// TESTDRV step FILE DRIVE [LETTER]: every unsafe moment for a capture,
// found by stepping (step_trap.S).  With the installed copy's request
// pending (INT 05h) and IRQ 0 masked at the PIC, each call of one table is
// single-stepped: a DOS file write and read back on FILE, a BIOS sector
// read of DRIVE (a BIOS drive number), a video BIOS call and, with LETTER,
// DOS's absolute read (INT 25h) of that drive.  At every stepped moment
// where DOS runs on its own stack, InDOS is set, or a BIOS disk or video
// call is in progress, the trap raises INT 08h: the copy must leave its
// request waiting.  Then IRQ 0 is unmasked and the one capture the request
// makes must follow.
//
// Exit codes: 0 all held; 1 bad arguments; 2 no installed copy or its
// request not taken; 3 a capture started at an unsafe moment; 4 a call
// came back wrong; 5 no capture followed.
#include "capture/data_block.h"
#include "platform/console.h"
#include "platform/hw/bios_data.h"
#include "platform/hw/vectors.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"

extern "C" {
void step_interrupt(pc::Regs* r, uint16_t vector);
extern char step_trap[], step_tick_return[];
extern uint8_t step_active, step_escaped, step_fail_kinds;
extern uint16_t step_fail_ip, step_fail_cs, step_copy_segment;
extern uint16_t step_indos[2], step_old21[2];
extern uint32_t step_counts[4], step_stepped, step_raised;
}

namespace testdrv {

namespace {

constexpr uint16_t pic_mask_port = 0x21;
constexpr uint8_t irq0_bit = 0x01;
constexpr uint8_t trap_vector = 0x01;
constexpr uint16_t record_bytes = 512;
constexpr uint16_t sector_bytes = 512;
constexpr unsigned long capture_wait_ticks = 18 * 60;   // a minute of ticks

uint16_t offset_of(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// What the calls of the table share: the command's arguments, the file's
// handle, and the buffers each call fills.
struct StepCalls {
    const char* file;
    uint8_t drive;        // BIOS drive number
    char letter;          // DOS drive for INT 25h, 0 for none
    uint16_t handle;
    uint8_t written[record_bytes];
    uint8_t read_back[record_bytes];
    uint8_t sector[sector_bytes];
    uint8_t sector_unstepped[sector_bytes];
    bool absolute_unstepped_read;
    uint16_t video_unstepped;
};

StepCalls calls;

bool dos_ok(const pc::Regs& r) { return !(r.flags & pc::flag_carry); }

void sector_read(pc::Regs& r, uint8_t* into) {
    r.ax = 0x0201, r.cx = 0x0001, r.dx = calls.drive;    // cylinder 0, head 0, sector 1
    r.es = pc::data_seg(), r.bx = offset_of(into);
}

void absolute_read(pc::Regs& r, uint8_t* into) {
    r.ax = static_cast<uint16_t>((calls.letter | 0x20) - 'a'), r.cx = 1, r.dx = 0;   // the drive's sector 0
    r.ds = pc::data_seg(), r.bx = offset_of(into);
}

// One table of stepped calls: how each call's registers are set and how its
// result is judged.
struct StepCall {
    const char* name;
    uint8_t vector;
    void (*prepare)(pc::Regs&);
    bool (*came_back_right)(const pc::Regs&);
};

const StepCall step_table[] = {
    {"create", 0x21, [](pc::Regs& r) { r.ax = 0x3C00, r.cx = 0, r.dx = offset_of(calls.file); },
     [](const pc::Regs& r) { calls.handle = r.ax; return dos_ok(r); }},
    {"write", 0x21,
     [](pc::Regs& r) { r.ax = 0x4000, r.bx = calls.handle, r.cx = record_bytes, r.dx = offset_of(calls.written); },
     [](const pc::Regs& r) { return dos_ok(r) && r.ax == record_bytes; }},
    {"seek", 0x21, [](pc::Regs& r) { r.ax = 0x4200, r.bx = calls.handle, r.cx = 0, r.dx = 0; },
     [](const pc::Regs& r) { return dos_ok(r) && r.ax == 0 && r.dx == 0; }},
    {"read", 0x21,
     [](pc::Regs& r) { r.ax = 0x3F00, r.bx = calls.handle, r.cx = record_bytes, r.dx = offset_of(calls.read_back); },
     [](const pc::Regs& r) {
         if (!dos_ok(r) || r.ax != record_bytes) return false;
         for (uint16_t i = 0; i < record_bytes; ++i)
             if (calls.read_back[i] != calls.written[i]) return false;
         return true;
     }},
    {"close", 0x21, [](pc::Regs& r) { r.ax = 0x3E00, r.bx = calls.handle; }, dos_ok},
    {"sector", 0x13, [](pc::Regs& r) { sector_read(r, calls.sector); },
     [](const pc::Regs& r) {
         if (r.flags & pc::flag_carry) return false;
         for (uint16_t i = 0; i < sector_bytes; ++i)
             if (calls.sector[i] != calls.sector_unstepped[i]) return false;
         return true;
     }},
    {"video", 0x10, [](pc::Regs& r) { r.ax = 0x0F00; },
     [](const pc::Regs& r) { return r.ax == calls.video_unstepped; }},
    {"absolute", 0x25,
     [](pc::Regs& r) {
         // Its reference read, unstepped, here: DOS knows the drive once
         // the file calls have used it (FreeDOS fails the read before).
         // The file's two buffers hold both reads: its calls are judged by
         // now, and TESTDRV's one segment has no room for two more.
         static_assert(record_bytes == sector_bytes, "the file's buffers hold a sector");
         absolute_read(r, calls.read_back);
         step_interrupt(&r, 0x25);
         calls.absolute_unstepped_read = !(r.flags & pc::flag_carry);
         r = pc::Regs{};
         absolute_read(r, calls.written);
     },
     [](const pc::Regs& r) {
         if ((r.flags & pc::flag_carry) || !calls.absolute_unstepped_read) return false;
         for (uint16_t i = 0; i < sector_bytes; ++i)
             if (calls.written[i] != calls.read_back[i]) return false;
         return true;
     }},
};

const char* const kind_names[] = {"dos-stack", "indos", "disk-bios", "video-bios"};

void print_kinds(uint8_t kinds) {
    for (uint8_t k = 0; k < 4; ++k)
        if (kinds & (1u << k)) pc::console_printf(" %s", kind_names[k]);
}

// The sector and video results read without stepping; false when the BIOS
// read fails (a floppy may need its drive reset first).
bool read_unstepped() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        pc::Regs r{};
        sector_read(r, calls.sector_unstepped);
        step_interrupt(&r, 0x13);
        if (!(r.flags & pc::flag_carry)) break;
        if (attempt == 2) return false;
        r = pc::Regs{};
        r.dx = calls.drive;                 // AH = 0: reset
        step_interrupt(&r, 0x13);
    }
    pc::Regs r{};
    r.ax = 0x0F00;
    step_interrupt(&r, 0x10);
    calls.video_unstepped = r.ax;
    return true;
}

uint8_t copy_state(uint16_t copy) {
    return pc::peek8(copy, vsnap::block::option_flags_high) &
           ((vsnap::opt::capture_request | vsnap::opt::capture_busy) >> 8);
}

// Requested or capturing.
bool capture_pending(uint16_t copy) { return copy_state(copy) != 0; }

}  // namespace

int step_capture(int argc, char** argv) {
    unsigned long drive;
    if (argc < 3 || !parse_number(argv[2], drive) || drive > 0xFF) return 1;
    calls.file = argv[1];
    calls.drive = static_cast<uint8_t>(drive);
    calls.letter = argc >= 4 ? argv[3][0] : 0;
    for (uint16_t i = 0; i < record_bytes; ++i) calls.written[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + 1);

    uint16_t copy = ivt::vector_segment(0x05);
    for (uint16_t i = 0; i < sizeof(vsnap::signature_text); ++i)
        if (pc::peek8(copy, static_cast<uint16_t>(vsnap::block::signature + i)) != vsnap::signature_text[i]) {
            pc::console_line("no installed copy");
            return 2;
        }
    step_copy_segment = copy;
    pc::Regs r{};
    r.ax = 0x3400;
    pc::int21(r);
    step_indos[0] = r.bx, step_indos[1] = r.es;
    r = pc::Regs{};
    r.ax = 0x0D00;                           // DOS's buffers written out: the
    pc::int21(r);                            // stepped calls touch no other disk

    pc::interrupts_off();
    pc::FarPtr old_trap = ivt::read_vector(trap_vector);
    ivt::write_vector(trap_vector, pc::FarPtr{offset_of(step_trap), pc::code_seg()});
    pc::FarPtr dos = ivt::read_vector(0x21);
    step_old21[0] = dos.off, step_old21[1] = dos.seg;
    pc::interrupts_on();
    bool reference = read_unstepped();

    // The request, with no tick to take it until the stepping is done.
    pc::interrupts_off();
    uint8_t old_mask = pc::in8(pic_mask_port);
    pc::out8(pic_mask_port, static_cast<uint8_t>(old_mask | irq0_bit));
    uint16_t old_link[2] = {pc::peek16(copy, vsnap::block::saved_int08), pc::peek16(copy, vsnap::block::saved_int08 + 2)};
    pc::poke16(copy, vsnap::block::saved_int08, offset_of(step_tick_return));
    pc::poke16(copy, vsnap::block::saved_int08 + 2, pc::code_seg());
    asm volatile("int $0x05" ::: "memory");
    bool requested = (pc::peek8(copy, vsnap::block::option_flags_high) & (vsnap::opt::capture_request >> 8)) != 0;
    pc::interrupts_on();

    const char* wrong = nullptr;
    constexpr unsigned call_count = sizeof(step_table) / sizeof(step_table[0]);
    uint32_t seen[call_count][5] = {};     // each call's points: stepped, then each kind
    unsigned stepped_calls = 0;
    for (const StepCall& c : step_table) {
        if (!requested || !reference) break;
        if (c.vector == 0x25 && !calls.letter) continue;
        uint32_t before[5] = {step_stepped, step_counts[0], step_counts[1], step_counts[2], step_counts[3]};
        r = pc::Regs{};
        r.ds = r.es = pc::data_seg();
        c.prepare(r);
        step_active = 1;
        step_interrupt(&r, c.vector);
        step_active = 0;
        pc::interrupts_on();
        uint32_t after[5] = {step_stepped, step_counts[0], step_counts[1], step_counts[2], step_counts[3]};
        for (int k = 0; k < 5; ++k) seen[stepped_calls][k] = after[k] - before[k];
        ++stepped_calls;
        if (step_escaped || step_fail_kinds) break;
        if (!c.came_back_right(r) && !wrong) wrong = c.name;
    }

    pc::interrupts_off();
    ivt::write_vector(trap_vector, old_trap);
    pc::poke16(copy, vsnap::block::saved_int08, old_link[0]);
    pc::poke16(copy, vsnap::block::saved_int08 + 2, old_link[1]);
    bool still_pending = copy_state(copy) == (vsnap::opt::capture_request >> 8);
    pc::out8(pic_mask_port, old_mask);
    pc::interrupts_on();

    // The capture the request makes, on a tick now.
    unsigned long waited = 0;
    if (!step_fail_kinds && still_pending) {
        for (uint16_t now = bda::ticks16(); capture_pending(copy) && waited < capture_wait_ticks;) {
            if (bda::ticks16() != now) now = bda::ticks16(), ++waited;
        }
    }

    pc::console_printf("stepped %lu raised %lu\n", step_stepped, step_raised);
    for (uint8_t k = 0; k < 4; ++k) pc::console_printf("%s %lu\n", kind_names[k], step_counts[k]);
    for (unsigned i = 0, shown = 0; i < call_count && shown < stepped_calls; ++i) {
        if (step_table[i].vector == 0x25 && !calls.letter) continue;
        const uint32_t* n = seen[shown++];
        pc::console_printf("  %s: %lu stepped, %s %lu, %s %lu, %s %lu, %s %lu\n", step_table[i].name, n[0],
                           kind_names[0], n[1], kind_names[1], n[2], kind_names[2], n[3], kind_names[3], n[4]);
    }
    if (!reference) {
        pc::console_line("unstepped sector read failed");
        return 4;
    }
    if (!requested) {
        pc::console_line("request not taken");
        return 2;
    }
    if (step_fail_kinds) {
        pc::console_text("capture started at");
        print_kinds(step_fail_kinds);
        pc::console_printf(" %04X:%04X%s\n", step_fail_cs, step_fail_ip, step_escaped ? ", calling DOS" : "");
        return 3;
    }
    if (wrong) {
        pc::console_printf("%s came back wrong\n", wrong);
        return 4;
    }
    if (!still_pending || capture_pending(copy)) {
        pc::console_line("no capture followed");
        return 5;
    }
    pc::console_line("captured");
    return 0;
}

}  // namespace testdrv
