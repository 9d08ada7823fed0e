#include "viewer/keys.h"

#include "platform/command_line.h"
#include "platform/pc.h"

namespace vuex {

namespace {

// The push-back slot: 0 when empty; a held byte is kept as 0x8000 | byte,
// so a held 0x00 is distinct from an empty slot.
PC_PROGRAM_BUFFER(uint16_t, key_slot, 1)

constexpr uint16_t slot_full = 0x8000;

// One DOS 06h/FFh call: true and the byte when a character was waiting.
bool dos_console_input(uint8_t& c) {
    pc::Regs r{};
    r.ax = 0x0600;
    r.dx = 0x00FF;
    pc::int21(r);
    if (r.flags & pc::flag_zero) return false;
    c = pc::lo(r.ax);
    return true;
}

}  // namespace

uint16_t key_service(uint16_t operation, uint8_t key) {
    uint16_t& slot = *key_slot();
    uint8_t c;
    switch (operation) {
    case key_op::flush:
        while (dos_console_input(c)) {
        }
        slot = 0;
        return 0;
    case key_op::peek:
        if (slot) return slot;
        if (!dos_console_input(c)) return 0;
        slot = slot_full | c;
        return slot;
    case key_op::push_back:
        if (slot) return slot;
        slot = slot_full | key;
        return 0;
    default:
        if (slot) {
            uint8_t held = pc::lo(slot);
            slot = 0;
            return held;
        }
        while (!dos_console_input(c)) {
        }
        return c;
    }
}

uint16_t key_peek() { return key_service(key_op::peek, 0); }
uint16_t key_push_back(uint8_t key) { return key_service(key_op::push_back, key); }
uint16_t key_read() { return key_service(key_op::read, 0); }

uint16_t key_get() {
    uint16_t b = key_read();
    if (b == 0x00 || b == 0x80) return static_cast<uint16_t>(slot_full | key_read());
    if (pc::is_sjis_lead(static_cast<uint8_t>(b))) return static_cast<uint16_t>(b << 8 | key_read());
    return b;
}

uint16_t key_poll() {
    if (key_peek() == 0) return 0;
    return key_get();
}

uint16_t key_drain() {
    uint16_t last;
    do {
        key_peek();
        key_peek();
        while (key_peek() != 0) key_read();
        key_peek();
        last = key_peek();
    } while (last != 0);
    return 0;
}

}  // namespace vuex
