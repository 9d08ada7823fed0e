/*
 * Answers INT 10h VESA calls by writing records into simulated memory, changing the registers and
 * updating the shared VesaFrameBuffer. The constructor puts the window routine and the mode list
 * into the ROM segment; after that all work arrives through interrupt(), which returns true for a
 * call it has answered and false to pass it on. Mode numbers are looked up in `modes`, either to
 * describe a mode to the caller or to set it. A mode set fills in the frame buffer's geometry,
 * which the window and scan line calls then rely on, so they fail until a mode is active.
 */
#include "platform/sim/vesa_bios.h"

#include "platform/sim/cpu.h"

namespace sim {

namespace {

// AL = 4Fh says the function is supported; AH is 0 for success and 1 for failure.
constexpr uint16_t vesa_ok = 0x004F, vesa_failed = 0x014F;

// Rounds up to whole bytes, so 15 bits take (15 + 7) / 8 = 2 bytes, the same as 16.
uint8_t pixel_bytes(uint8_t bits) { return static_cast<uint8_t>((bits + 7) / 8); }

void put16(Machine& m, uint16_t seg, uint16_t off, uint16_t v) { m.write16(seg, off, v); }

}  // namespace

VesaMode direct_mode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits) {
    VesaMode m{number, width, height, bits};
    // Blue's position keeps its default of 0 in each layout. With 16 bits, blue is bits 0-4, green
    // 5-10 and red 11-15.
    if (bits == 15) m.red_position = 10, m.red_size = 5, m.green_position = 5, m.green_size = 5, m.blue_size = 5;
    else if (bits == 16) m.red_position = 11, m.red_size = 5, m.green_position = 5, m.green_size = 6, m.blue_size = 5;
    else m.red_position = 16, m.red_size = 8, m.green_position = 8, m.green_size = 8, m.blue_size = 8;
    return m;
}

std::vector<VesaMode> dosbox_vesa_modes() {
    return {
        {0x100, 640, 400, 8},   {0x101, 640, 480, 8},   {0x103, 800, 600, 8},
        {0x105, 1024, 768, 8},  {0x107, 1280, 1024, 8}, {0x153, 320, 200, 8},
        direct_mode(0x10D, 320, 200, 15), direct_mode(0x10E, 320, 200, 16), direct_mode(0x10F, 320, 200, 32),
        direct_mode(0x110, 640, 480, 15), direct_mode(0x111, 640, 480, 16), direct_mode(0x112, 640, 480, 32),
        direct_mode(0x113, 800, 600, 15), direct_mode(0x114, 800, 600, 16), direct_mode(0x115, 800, 600, 32),
        direct_mode(0x116, 1024, 768, 15), direct_mode(0x117, 1024, 768, 16),
    };
}

// The routine loads only AX, so BX and DX reach the 4F05h case as the far caller set them, and POP
// AX then discards the status that case returned.
VesaBios::VesaBios(VesaFrameBuffer& frame) : frame_(frame) {
    // The window function: INC BYTE CS:[calls]; PUSH AX; MOV AX, 4F05h;
    // INT 10h; POP AX; RETF.
    static const uint8_t routine[] = {0x2E, 0xFE, 0x06, uint8_t(vesa_window_function_calls_off), uint8_t(vesa_window_function_calls_off >> 8),
                                      0x50, 0xB8, 0x05, 0x4F, 0xCD, 0x10, 0x58, 0xCB};
    machine().write_bytes(rom_seg, vesa_window_function_off, routine, sizeof routine);
    machine().at(rom_seg, vesa_window_function_calls_off) = 0;
    write_mode_list();
}

// The list in ROM as `modes` holds it: written when the BIOS is made, so
// that 4F00h, which writes it again for a test that changed `modes`, leaves
// the ROM as it was.
void VesaBios::write_mode_list() {
    uint16_t at = vesa_mode_list_off;
    // The 17 default modes take 34 bytes, which puts the FFFFh end mark at E122h. After a shorter
    // list, older entries stay in memory behind the mark.
    for (const VesaMode& mode : modes) machine().write16(rom_seg, at, mode.number), at = static_cast<uint16_t>(at + 2);
    machine().write16(rom_seg, at, 0xFFFF);
}

unsigned VesaBios::window_function_calls() const { return machine().at(rom_seg, vesa_window_function_calls_off); }

// The first entry with the number wins. The pointer leads into `modes`, so it is good only until
// that vector changes.
const VesaMode* VesaBios::find(uint16_t number) const {
    for (const VesaMode& m : modes)
        if (m.number == number) return &m;
    return nullptr;
}

void VesaBios::write_mode_record(const VesaMode& mode, uint16_t seg, uint16_t off) {
    Machine& m = machine();
    // Fields not written below must read as 0, among them those of the absent window and, without
    // a window function, its far pointer.
    for (uint16_t i = 0; i < 256; ++i) m.at(seg, static_cast<uint16_t>(off + i)) = 0;
    // A 640-pixel, 16-bit mode with 64 bytes of padding gives 640 * 2 + 64 = 1344.
    uint16_t pitch = static_cast<uint16_t>(mode.width * pixel_bytes(mode.bits) + pitch_padding);
    put16(m, seg, off, mode.attributes);
    // Window A (or B alone): exists, readable, writable.
    m.at(seg, static_cast<uint16_t>(off + (window_b_only ? 3 : 2))) = 0x07;
    put16(m, seg, static_cast<uint16_t>(off + 4), granularity_kib);
    put16(m, seg, static_cast<uint16_t>(off + 6), window_kib);
    put16(m, seg, static_cast<uint16_t>(off + (window_b_only ? 10 : 8)), 0xA000);
    if (window_function) {
        put16(m, seg, static_cast<uint16_t>(off + 12), vesa_window_function_off);
        put16(m, seg, static_cast<uint16_t>(off + 14), rom_seg);
    }
    put16(m, seg, static_cast<uint16_t>(off + 16), pitch);
    put16(m, seg, static_cast<uint16_t>(off + 18), mode.width);
    put16(m, seg, static_cast<uint16_t>(off + 20), mode.height);
    m.at(seg, static_cast<uint16_t>(off + 22)) = 8;
    m.at(seg, static_cast<uint16_t>(off + 23)) = 16;
    m.at(seg, static_cast<uint16_t>(off + 24)) = mode.planes;
    m.at(seg, static_cast<uint16_t>(off + 25)) = mode.bits;
    m.at(seg, static_cast<uint16_t>(off + 26)) = 1;    // banks
    m.at(seg, static_cast<uint16_t>(off + 27)) = mode.memory_model ? mode.memory_model : mode.bits <= 8 ? 4 : 6;
    m.at(seg, static_cast<uint16_t>(off + 29)) = 0;
    m.at(seg, static_cast<uint16_t>(off + 30)) = 1;
    // Each colour's size comes before its position, the reverse of VesaMode's order; 16 bits give
    // 5, 11, 6, 5, 5, 0.
    const uint8_t fields[] = {mode.red_size, mode.red_position, mode.green_size, mode.green_position, mode.blue_size, mode.blue_position};
    for (int i = 0; i < 6; ++i) m.at(seg, static_cast<uint16_t>(off + 31 + i)) = fields[i];
}

bool VesaBios::interrupt(uint8_t number, pc::Regs& r) {
    if (number != 0x10) return false;
    Machine& m = machine();
    // Tested before `present`, so a BIOS mode set ends the VESA state even when no VESA BIOS
    // answers.
    if (pc::hi(r.ax) == 0x00) {
        // A BIOS mode: the VGA shows again; the video BIOS sets it.
        frame_.active = false;
        current = 0;
        return false;
    }
    if (pc::hi(r.ax) != 0x4F || !present) return false;
    switch (pc::lo(r.ax)) {
    case 0x00: {
        // The caller's buffer must have room for 512 bytes, whatever it held before.
        for (uint16_t i = 0; i < 512; ++i) m.at(r.es, static_cast<uint16_t>(r.di + i)) = 0;
        m.write_bytes(r.es, r.di, "VESA", 4);
        put16(m, r.es, static_cast<uint16_t>(r.di + 4), 0x0200);
        m.at(r.es, static_cast<uint16_t>(r.di + 10)) = dac_switchable ? 1 : 0;
        put16(m, r.es, static_cast<uint16_t>(r.di + 14), vesa_mode_list_off);
        put16(m, r.es, static_cast<uint16_t>(r.di + 16), rom_seg);
        // Memory is reported in 64 KiB units: 4 MiB gives 64.
        put16(m, r.es, static_cast<uint16_t>(r.di + 18), static_cast<uint16_t>(frame_.memory.size() >> 16));
        write_mode_list();
        r.ax = vesa_ok;
        return true;
    }
    case 0x01: {
        // Bits 14 and 15 are request flags, not part of the mode number.
        const VesaMode* mode = find(r.cx & 0x3FFF);
        if (!mode) return r.ax = vesa_failed, true;
        write_mode_record(*mode, r.es, r.di);
        if (changes_bp) r.bp = 0x9218;   // what Bochs left there
        r.ax = vesa_ok;
        return true;
    }
    case 0x02: {
        // Recorded before the lookup, so refused modes are in the log too; a refusal leaves the
        // mode in force untouched.
        modes_set.push_back(r.bx);
        const VesaMode* mode = find(r.bx & 0x3FFF);
        if (!mode) return r.ax = vesa_failed, true;
        current = mode->number;
        frame_.active = true;
        frame_.window_position = 0;
        frame_.window_bytes = uint32_t(window_kib) * 1024;
        frame_.width = mode->width;
        frame_.height = mode->height;
        frame_.pixel_bytes = pixel_bytes(mode->bits);
        // Needs the pixel_bytes set just above. logical_padding is added here but not in the mode
        // record, so only 4F06h tells a program the real line length.
        frame_.pitch = static_cast<uint16_t>(mode->width * frame_.pixel_bytes + pitch_padding + logical_padding);
        // Bit 15 of BX asks for video memory to be kept.
        if (!(r.bx & 0x8000)) std::fill(frame_.memory.begin(), frame_.memory.end(), 0);
        r.ax = vesa_ok;
        return true;
    }
    case 0x03:
        if (changes_bp) r.bp = 0x9218;   // what Bochs left there
        r.bx = current;
        r.ax = vesa_ok;
        return true;
    case 0x05:
        if (changes_bp) r.bp = 0x9218;
        // BL must name the one window that exists: 0 for A, or 1 when there is only B.
        if (pc::lo(r.bx) != (window_b_only ? 1 : 0) || !frame_.active) return r.ax = vesa_failed, true;
        if (pc::hi(r.bx) == 0) {
            // DX counts granularity steps, not windows: with 4 KiB steps, DX = 16 selects byte
            // 65536.
            frame_.window_position = uint32_t(r.dx) * granularity_kib * 1024;
            ++window_moves;
        } else {
            r.dx = static_cast<uint16_t>(frame_.window_position / (uint32_t(granularity_kib) * 1024));
        }
        r.ax = vesa_ok;
        return true;
    case 0x06:
        // Only the read subfunction is answered. The active test also guards the divisions below,
        // since pitch is 0 before the first mode set.
        if (pc::lo(r.bx) != 1 || !frame_.active) return r.ax = vesa_failed, true;
        r.bx = frame_.pitch;
        // Padding counts as pixels here: a pitch of 1344 at 2 bytes gives 672, and 4 MiB then
        // holds 3120 whole lines.
        r.cx = static_cast<uint16_t>(frame_.pitch / frame_.pixel_bytes);
        r.dx = static_cast<uint16_t>(frame_.memory.size() / frame_.pitch);
        r.ax = vesa_ok;
        return true;
    case 0x07:
        // Compares all of BX, so BH must be 0 as well, unlike in 4F06h.
        if (r.bx != 1 || !frame_.active || start_fails) return r.ax = vesa_failed, true;
        r.cx = start_x;
        r.dx = start_y;
        r.ax = vesa_ok;
        return true;
    case 0x08:
        if (pc::lo(r.bx) != 1 || !dac_switchable) return r.ax = vesa_failed, true;
        // The width goes in BH, so 6 bits return BX = 0600h. No VESA mode needs to be active.
        r.bx = static_cast<uint16_t>(dac_bits << 8);
        r.ax = vesa_ok;
        return true;
    // Other VESA functions pass on with the registers untouched.
    default:
        return false;
    }
}

}  // namespace sim
