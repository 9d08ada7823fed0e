/*
 * Keeps the tick count in the machine's own memory, so that program code reading 0040:006C and the
 * methods here share one value. Writes to port 61h are logged against that count. The tones are
 * worked out from the log only when asked for.
 */
#include "platform/sim/bios.h"

#include "platform/hw/bios_data.h"
#include "platform/hw/vga.h"

namespace sim {

Bios::Bios(Machine& m) : m_(m) {
    m_.write16(bda::segment, bda::crtc_port, vga::crtc_colour_index);
    set_tick_count(0);
}

uint32_t Bios::tick_count() const {
    return m_.read16(bda::segment, bda::tick_count) | uint32_t(m_.read16(bda::segment, bda::tick_count + 2)) << 16;
}

void Bios::set_tick_count(uint32_t ticks) {
    m_.write16(bda::segment, bda::tick_count, static_cast<uint16_t>(ticks));
    m_.write16(bda::segment, bda::tick_count + 2, static_cast<uint16_t>(ticks >> 16));
}

std::vector<Bios::Tone> Bios::tones() const {
    std::vector<Tone> out;
    bool on = false;
    for (const SpeakerWrite& w : speaker_log) {
        // The end starts out equal to the start, so a tone still sounding when the log stops has
        // no length.
        if (w.on() && !on) out.push_back({w.tick, w.tick});
        if (!w.on() && on) out.back().end = w.tick;
        on = w.on();
    }
    return out;
}

bool Bios::port_in(uint16_t port, uint8_t& value) {
    if (port != 0x61) return false;
    value = port61;
    return true;
}

bool Bios::port_out(uint16_t port, uint8_t value) {
    if (port != 0x61) return false;
    port61 = value;
    speaker_log.push_back({tick_count(), value});
    return true;
}

// The timer interrupt's BIOS part, reached through the vector when code
// runs on the core.
bool Bios::interrupt(uint8_t number, pc::Regs&) {
    if (number != 0x08) return false;
    set_tick_count(tick_count() + 1);
    return true;
}

void Bios::tick() {
    // While the core keeps the time, ticks arrive as INT 08h; counting events as well would
    // advance the time twice.
    if (m_.cpu_clock || !m_.interrupts_enabled || accesses_per_tick == 0) return;
    if (++events_ < accesses_per_tick) return;
    events_ = 0;
    set_tick_count(tick_count() + 1);
}

}  // namespace sim
