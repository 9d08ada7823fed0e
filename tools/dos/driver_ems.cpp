// TESTDRV commands for the expanded memory that a resident copy must leave
// as it found it: a page of another program kept mapped in the frame, and
// the conventional memory where a manager without a frame puts its first
// physical page; and the one test for a manager that the other commands
// share.
#include "platform/console.h"
#include "platform/hw/vectors.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"

namespace testdrv {

namespace {

constexpr uint8_t ems_vector = 0x67;
constexpr uint16_t ems_page_bytes = 0x4000;
// Where JemmEx without a frame maps physical page 0.
constexpr uint16_t frameless_page_seg = 0x4000;
constexpr char device_name[] = "EMMXXXX0";
constexpr char page_owner_name[] = "OTHERAPP";

// Byte i of a kept page: differs from its neighbours and from the pages
// of other kinds (salt), and is never 00, the byte of unmapped memory
// or of a fresh EMS page.
uint8_t pattern_byte(uint16_t i, uint8_t salt) { return static_cast<uint8_t>((i * 7 + (i >> 8) + salt) | 1); }

void fill_page(uint16_t seg, uint8_t salt) {
    for (uint16_t i = 0; i < ems_page_bytes; ++i) pc::poke8(seg, i, pattern_byte(i, salt));
}

uint16_t bytes_changed(uint16_t seg, uint8_t salt) {
    uint16_t changed = 0;
    for (uint16_t i = 0; i < ems_page_bytes; ++i) changed += pc::peek8(seg, i) != pattern_byte(i, salt);
    return changed;
}

pc::Regs ems_with_name(uint16_t ax, uint16_t dx = 0, uint16_t bx = 0) {
    pc::Regs r{};
    r.ax = ax, r.bx = bx, r.dx = dx;
    // The name in DS:SI and ES:DI: DOSBox 0.74's 5301h reads ES:DI.
    pc::FarPtr name = pc::far_of(page_owner_name);
    r.ds = r.es = name.seg;
    r.si = r.di = name.off;
    pc::int67(r);
    return r;
}

bool is(const char* word, const char* text) {
    while (*word && (*text | 0x20) == *word) ++word, ++text;
    return !*word && !*text;
}

}  // namespace

bool ems_manager_present() {
    uint16_t seg = ivt::vector_segment(ems_vector);
    for (uint16_t i = 0; i < 8; ++i)
        if (pc::peek8(seg, static_cast<uint16_t>(0x0A + i)) != static_cast<uint8_t>(device_name[i])) return false;
    return true;
}

uint16_t ems_page_frame() {
    if (!ems_manager_present()) return 0;
    pc::Regs r{};
    r.ax = 0x4100;
    pc::int67(r);
    return pc::hi(r.ax) == 0 ? r.bx : 0;
}

// emspage set: two pages of its own, named OTHERAPP, mapped at the
// frame's first two pages (where VSNAP's copy maps its own) and filled
// with a pattern; the handle stays allocated and mapped when the program
// ends, as a program that stays resident leaves it.  emspage check: those
// pages still in the frame with their bytes (exit 0, else 3); the handle
// stays, for a later check.
int keep_ems_page(int argc, char** argv) {
    if (argc < 2 || !(is("set", argv[1]) || is("check", argv[1]))) return 1;
    uint16_t frame = ems_page_frame();
    if (frame == 0) {
        pc::console_line("no page frame");
        return 4;
    }
    constexpr uint8_t salt = 0x40;
    constexpr uint16_t pages = 2;
    auto page_seg = [&](uint16_t p) { return static_cast<uint16_t>(frame + p * (ems_page_bytes >> 4)); };
    if (is("set", argv[1])) {
        pc::Regs made{};
        made.ax = 0x4300, made.bx = pages;
        pc::int67(made);
        if (pc::hi(made.ax) != 0) return 4;
        if (pc::hi(ems_with_name(0x5301, made.dx).ax) != 0) return 4;
        for (uint16_t p = 0; p < pages; ++p) {
            if (pc::hi(ems_with_name(static_cast<uint16_t>(0x4400 | p), made.dx, p).ax) != 0) return 4;
            fill_page(page_seg(p), static_cast<uint8_t>(salt + p));
        }
        pc::console_printf("handle %u mapped at %04X\n", made.dx, frame);
        return 0;
    }
    pc::Regs found = ems_with_name(0x5401);
    if (pc::hi(found.ax) != 0) {
        pc::console_line("no page named OTHERAPP");
        return 4;
    }
    uint16_t changed = 0;
    for (uint16_t p = 0; p < pages; ++p) changed += bytes_changed(page_seg(p), static_cast<uint8_t>(salt + p));
    pc::console_printf("page %s, %u bytes changed\n", changed ? "changed" : "kept", changed);
    return changed ? 3 : 0;
}

// lowkeep set|check: a pattern in the 16 KiB of free conventional memory
// at 4000h, and later whether it is still there (exit 0, else 3).
int keep_low_memory(int argc, char** argv) {
    constexpr uint8_t salt = 0x90;
    if (argc < 2) return 1;
    if (is("set", argv[1])) {
        fill_page(frameless_page_seg, salt);
        return 0;
    }
    if (!is("check", argv[1])) return 1;
    uint16_t changed = bytes_changed(frameless_page_seg, salt);
    pc::console_printf("memory at %04X %s, %u bytes changed\n", frameless_page_seg, changed ? "changed" : "kept", changed);
    return changed ? 3 : 0;
}

}  // namespace testdrv
