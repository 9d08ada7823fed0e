/*
 * Ends the program through INT 21h, either freeing its memory or leaving part of it resident; both
 * paths flush first, because neither call returns.
 */
#include "platform/program.h"

#include "platform/console.h"
#include "platform/hw/dos_structs.h"
#include "platform/pc.h"

namespace pc {

void exit_program(uint8_t code) {
    console_flush();
    Regs r{};
    r.ax = static_cast<uint16_t>(0x4C00 | code);
    int21(r);
    __builtin_unreachable();
}

void exit_resident(uint8_t code, uint16_t paragraphs) {
    console_flush();
    Regs r{};
    r.ax = static_cast<uint16_t>(0x3100 | code);
    r.dx = paragraphs;
    int21(r);
    __builtin_unreachable();
}

}  // namespace pc
