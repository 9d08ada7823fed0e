// DOS direct console input (INT 21h 06h with DL = FFh) over a queue of key
// bytes that tests fill.  An empty queue reports "no character" with the
// zero flag, as DOS does.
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

    void type(std::initializer_list<uint8_t> bytes) { pending.insert(pending.end(), bytes); }
    bool interrupt(uint8_t number, pc::Regs& r) override;

private:
    unsigned empty_polls_ = 0;
};

}  // namespace sim
