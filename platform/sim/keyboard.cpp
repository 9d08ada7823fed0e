/*
 * Serves INT 16h and INT 21h key reads from one queue of bytes, and plays PrintScreen presses
 * through IRQ 1. A press queues its shift state and requests the IRQ; the INT 09h that answers it
 * takes that state off the queue and, with Shift, calls vector 05h on the core.
 */
#include "platform/sim/keyboard.h"

namespace sim {

namespace {
constexpr uint16_t bios_data_seg = 0x40;
constexpr uint16_t shift_flags_off = 0x17;
constexpr uint8_t shift_keys = 0x03;   // right and left Shift
}  // namespace

void Keyboard::press_print_screen(bool shift) {
    presses_.push_back(shift);
    machine().cpu().request_irq(1);
}

bool Keyboard::wait_empty() {
    if (!pending.empty()) {
        empty_polls_ = 0;
        return false;
    }
    // A poll that finds a key restarts the count, so a busy program is not stopped; with the
    // default limit, the 1000001st empty poll throws.
    if (++empty_polls_ > empty_poll_limit) throw KeyWaitForever{};
    return true;
}

bool Keyboard::interrupt(uint8_t number, pc::Regs& r) {
    Machine& m = machine();
    if (number == 0x09) {
        if (presses_.empty()) return true;
        bool shift = presses_.front();
        presses_.pop_front();
        uint8_t flags = m.read8(bios_data_seg, shift_flags_off);
        // The handler called below can read the shift state here, so it is put in place first and
        // the saved flags go back afterwards.
        m.at(bios_data_seg, shift_flags_off) = static_cast<uint8_t>(shift ? flags | 0x02 : flags & ~shift_keys);
        if (shift) {
            // The BIOS handler raises INT 05h with the interrupted program's
            // registers kept.
            ++print_screens;
            pc::Regs copy = r;
            m.cpu().call_vector(0x05, copy);
        }
        m.at(bios_data_seg, shift_flags_off) = flags;
        return true;
    }
    if (number == 0x16) {
        uint8_t function = pc::hi(r.ax) & 0xEF;   // 10h/11h as 00h/01h
        if (function == 0x01) {
            if (wait_empty()) r.flags |= pc::flag_zero;
            else r.ax = pending.front(), r.flags &= static_cast<uint16_t>(~pc::flag_zero);
            return true;
        }
        if (function == 0x00) {
            if (pending.empty()) throw KeyWaitForever{};   // the BIOS would wait for ever
            r.ax = pending.front();
            pending.pop_front();
            ++delivered;
            return true;
        }
        return false;
    }
    if (number != 0x21 || pc::hi(r.ax) != 0x06 || pc::lo(r.dx) != 0xFF) return false;
    ++polls;
    if (wait_empty()) {
        // Only AL is cleared; AH keeps the function number.
        r.ax &= 0xFF00;
        r.flags |= pc::flag_zero;
        return true;
    }
    r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | pending.front());
    pending.pop_front();
    ++delivered;
    r.flags &= static_cast<uint16_t>(~pc::flag_zero);
    return true;
}

}  // namespace sim
