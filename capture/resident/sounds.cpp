/*
 * Times both patterns by busy-waiting on changes of the lowest tick bit, with the speaker gated
 * through a read and write of its port that keeps the other bits.
 */
#include "capture/resident/sounds.h"

#include "platform/hw/bios_data.h"
#include "platform/pc.h"

namespace vsnap {

namespace {

constexpr uint16_t speaker_port = 0x61;
constexpr uint8_t speaker_bits = 0x03;   // timer 2 gate, speaker data

void speaker_on() { pc::out8(speaker_port, static_cast<uint8_t>(pc::in8(speaker_port) | speaker_bits)); }
void speaker_off() { pc::out8(speaker_port, static_cast<uint8_t>(pc::in8(speaker_port) & ~speaker_bits)); }

// Waits until bit 0 of the tick count at 0040:006C equals `bit`.
void wait_tick_bit(uint8_t bit) {
    while ((bda::ticks8() & 1) != bit) {
    }
}

}  // namespace

void beep_success() {
    pc::interrupts_on();
    speaker_on();
    // Each pass ends on a 1-to-0 change: four take 8 ticks, the first up to 2.
    for (uint8_t i = 0; i < 5; ++i) {
        wait_tick_bit(1);
        wait_tick_bit(0);
    }
    speaker_off();
}

void beep_failure() {
    pc::interrupts_on();
    // Begins the first tone on a tick edge.
    wait_tick_bit(1);
    for (uint8_t i = 0; i < 4; ++i) {
        wait_tick_bit(0);
        speaker_on();
        wait_tick_bit(1);
        speaker_off();
    }
}

}  // namespace vsnap
