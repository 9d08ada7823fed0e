#include "platform/sim/keyboard.h"

namespace sim {

bool Keyboard::interrupt(uint8_t number, pc::Regs& r) {
    if (number != 0x21 || pc::hi(r.ax) != 0x06 || pc::lo(r.dx) != 0xFF) return false;
    ++polls;
    if (pending.empty()) {
        if (++empty_polls_ > empty_poll_limit) throw KeyWaitForever{};
        r.ax &= 0xFF00;
        r.flags |= pc::flag_zero;
        return true;
    }
    empty_polls_ = 0;
    r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | pending.front());
    pending.pop_front();
    ++delivered;
    r.flags &= static_cast<uint16_t>(~pc::flag_zero);
    return true;
}

}  // namespace sim
