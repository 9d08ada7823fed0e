// The simulated BIOS data and timer: the CRT controller port word at
// 0040:0063 (3D4h, a colour adapter), the tick count at 0040:006C that the
// timer interrupt advances while interrupts are enabled (INT 08h when code
// runs on the core, machine events for native code), and the speaker
// control port 61h with a log of its writes against the tick count.
#pragma once
#include <stdint.h>

#include <vector>

#include "platform/sim/machine.h"

namespace sim {

class Bios : public Device {
public:
    explicit Bios(Machine& m);

    // The tick count advances by one every `accesses_per_tick` machine
    // events (port accesses, interrupts, reads of the BIOS data area)
    // that happen with interrupts enabled.
    uint32_t accesses_per_tick = 64;

    uint32_t tick_count() const;
    void set_tick_count(uint32_t ticks);

    uint8_t port61 = 0x30;   // bits 4 and 5 as the refresh and timer outputs left them
    struct SpeakerWrite {
        uint32_t tick;
        uint8_t value;
        bool on() const { return (value & 3) == 3; }
    };
    std::vector<SpeakerWrite> speaker_log;

    // The tones of the log: [start tick, end tick) of each stretch with
    // both speaker bits set.
    struct Tone {
        uint32_t start, end;
    };
    std::vector<Tone> tones() const;

    bool port_in(uint16_t port, uint8_t& value) override;
    bool port_out(uint16_t port, uint8_t value) override;
    bool interrupt(uint8_t number, pc::Regs& r) override;
    void tick() override;

private:
    Machine& m_;
    uint32_t events_ = 0;
};

}  // namespace sim
