/*
 * Answers INT 10h by changing the simulated adapter's registers directly and keeping the BIOS data
 * area in step. Calls are recorded before they are acted on, so refused mode sets are listed too.
 * Without a Vga, the records and the BIOS data are still kept.
 */
#include "platform/sim/video_bios.h"

#include "platform/hw/bios_data.h"
#include "platform/hw/vga.h"
#include "platform/sim/vga.h"

namespace sim {

namespace {

uint8_t text_columns(uint8_t mode) { return (mode & 0x7F) == 0x6A ? 100 : 80; }

// Sets the adapter up for `mode`; false when the adapter has no such mode.
bool set_adapter_mode(uint8_t mode, bool clear_memory) {
    Machine& m = machine();
    Vga* vga = m.find<Vga>();
    if (vga) {
        if (clear_memory) {
            if (!vga->set_mode(mode)) return false;
        } else {
            // set_mode always clears the planes, so their contents are copied out first and put
            // back afterwards.
            auto kept = vga->planes;
            if (!vga->set_mode(mode)) return false;
            vga->planes = kept;
        }
    }
    // Reached only once the adapter has accepted the mode, so a failed set leaves the BIOS data
    // unchanged.
    m.write16(bda::segment, bda::crtc_port, vga::crtc_colour_index);
    m.at(bda::segment, bda::video_mode) = mode;
    m.write16(bda::segment, bda::text_columns, text_columns(mode));
    return true;
}

}  // namespace

bool VideoBios::interrupt(uint8_t number, pc::Regs& r) {
    if (number != 0x10) return false;
    Machine& m = machine();
    Vga* vga = m.find<Vga>();
    switch (pc::hi(r.ax)) {
    case 0x00: {
        uint8_t al = pc::lo(r.ax);
        modes_set.push_back(al);
        uint8_t wanted = al & 0x7F;
        // The refusal shows only in 0Fh, which goes on reporting the old mode.
        if (wanted == 0x6A && refuse_mode_6a) return true;
        if (set_adapter_mode(wanted, !(al & 0x80))) mode = al;
        return true;
    }
    case 0x0F:
        // Columns in AH, mode in AL: mode 3 returns 5003h. BH, the display page, becomes 0.
        r.ax = static_cast<uint16_t>(text_columns(mode) << 8 | mode);
        r.bx &= 0x00FF;
        return true;
    case 0x10:
        if (r.ax == 0x1002) {
            palette_calls.push_back({r.ax, r.bx, m.interrupts_enabled});
            if (vga) {
                // ES:DX points to 17 bytes, the 16 palette registers and then the overscan colour.
                for (uint16_t i = 0; i < 16; ++i) vga->attr[i] = m.read8(r.es, static_cast<uint16_t>(r.dx + i));
                vga->attr[vga::attr::overscan] = m.read8(r.es, static_cast<uint16_t>(r.dx + 16));
            }
            return true;
        }
        if (r.ax == 0x1010) {
            palette_calls.push_back({r.ax, r.bx, m.interrupts_enabled});
            if (vga) {
                // Red comes in DH, green in CH and blue in CL, cut to the DAC's six bits.
                vga->dac[pc::lo(r.bx)] = {static_cast<uint8_t>(pc::hi(r.dx) & 0x3F),
                                          static_cast<uint8_t>(pc::hi(r.cx) & 0x3F),
                                          static_cast<uint8_t>(pc::lo(r.cx) & 0x3F)};
            }
            return true;
        }
        return false;
    default:
        return false;
    }
}

}  // namespace sim
