// The keyboard: a queue of key bytes that tests fill, read by DOS direct
// console input (INT 21h 06h with DL = FFh; an empty queue reports "no
// character" with the zero flag, as DOS does) and by the BIOS keyboard
// services (INT 16h 00h/01h, 10h/11h); and key presses that raise IRQ 1
// on the core, whose BIOS handler (INT 09h) raises INT 05h for
// Shift+PrintScreen as a PC BIOS does.
#pragma once
#include <stdint.h>

#include <deque>
#include <initializer_list>

#include "platform/sim/machine.h"

namespace sim {

// Thrown when a program keeps polling for a key that no test will type.
struct KeyWaitForever {};

class Keyboard : public Device {
public:
    std::deque<uint8_t> pending;
    unsigned polls = 0;            // 06h/FFh calls so far
    unsigned delivered = 0;        // bytes handed to the program
    unsigned empty_poll_limit = 1000000;
    unsigned print_screens = 0;    // INT 05h raised by the BIOS handler

    void type(std::initializer_list<uint8_t> bytes) { pending.insert(pending.end(), bytes); }
    // PrintScreen pressed (with a Shift key held, or alone), through IRQ 1.
    void press_print_screen(bool shift = true);
    bool interrupt(uint8_t number, pc::Regs& r) override;

private:
    unsigned empty_polls_ = 0;
    std::deque<bool> presses_;     // shift state of each PrintScreen press
    bool wait_empty();
};

}  // namespace sim
