#include "viewer/screen.h"

#include "platform/video_bios.h"
#include "viewer/buffers.h"
#include "viewer/header.h"
#include "viewer/layout.h"

namespace vuex {

namespace {

constexpr uint16_t mode_640x480x16 = 0x12;
constexpr uint16_t mode_800x600x16 = 0x6A;
constexpr uint16_t mode_320x200x256 = 0x13;
constexpr uint16_t vesa_ok = 0x004F;

// Filled by the VESA BIOS: the controller's record (4F00h, 512 bytes with
// the "VBE2" request) and one mode's record (4F01h, 256 bytes).
PC_PROGRAM_BUFFER(uint8_t, controller_info, 512)
PC_PROGRAM_BUFFER(uint8_t, mode_info, 256)

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint16_t vesa_call(uint16_t ax, uint16_t cx, uint8_t* buffer) {
    pc::Regs r{};
    pc::FarPtr p = pc::far_of(buffer);
    r.ax = ax;
    r.cx = cx;
    r.es = p.seg;
    r.di = p.off;
    pc::int10(r);
    return r.ax;
}

// The mode's record as a linear screen of `kind`; false when the mode is
// not one VUEX draws on (not available, text, planar, no writable window,
// an odd window layout, the wrong pixel format, or wider than a row holds).
bool read_mode(uint16_t number, ScreenKind kind, Screen& s) {
    uint8_t* m = mode_info();
    for (int i = 0; i < 256; ++i) m[i] = 0;
    if (vesa_call(0x4F01, number, m) != vesa_ok) return false;
    uint16_t attributes = le16(m);
    // Supported, with the resolution fields, graphics.
    if ((attributes & 0x13) != 0x13) return false;
    uint8_t bits = m[25], model = m[27];
    s = Screen{};
    s.kind = kind;
    s.vesa = true;
    s.mode = number;
    s.width = le16(m + 18);
    s.height = le16(m + 20);
    s.pitch = le16(m + 16);
    if (s.width == 0 || s.height == 0 || s.width > max_linear_pixels || m[24] != 1) return false;
    if (kind == ScreenKind::indexed) {
        if (bits != 8 || model != 4) return false;
        s.pixel_bytes = 1;
    } else {
        if (model != 6 || (bits != 15 && bits != 16 && bits != 24 && bits != 32)) return false;
        s.pixel_bytes = static_cast<uint8_t>((bits + 7) / 8);
        for (int c = 0; c < 3; ++c) s.channels[c] = Channel{m[32 + 2 * c], m[31 + 2 * c]};
        if (s.channels[0].size == 0 && s.channels[1].size == 0 && s.channels[2].size == 0) {
            // A VBE 1.x record without the masks: the usual layouts.
            if (bits == 15) s.channels[0] = {10, 5}, s.channels[1] = {5, 5}, s.channels[2] = {0, 5};
            else if (bits == 16) s.channels[0] = {11, 5}, s.channels[1] = {5, 6}, s.channels[2] = {0, 5};
            else s.channels[0] = {16, 8}, s.channels[1] = {8, 8}, s.channels[2] = {0, 8};
        }
        for (const Channel& c : s.channels)
            if (c.size > 8 || c.position + c.size > 8 * s.pixel_bytes) return false;
    }
    if (s.pitch < static_cast<uint32_t>(s.width) * s.pixel_bytes) return false;
    // The window the processor writes through: A when it is writable, else B.
    uint8_t window = (m[2] & 0x05) == 0x05 ? 0 : (m[3] & 0x05) == 0x05 ? 1 : 2;
    if (window == 2) return false;
    uint16_t granularity = le16(m + 4), size = le16(m + 6);
    if (granularity == 0 || granularity > 64 || size < granularity || size > 64) return false;
    uint16_t granules = static_cast<uint16_t>(size / granularity);
    s.window = window;
    s.readable = (m[2 + window] & 0x02) != 0;
    s.window_segment = le16(m + 8 + 2 * window);
    s.bank_step = granules;
    s.window_span = static_cast<uint32_t>(granules) * granularity * 1024u;
    return true;
}

// Direct-colour modes in the order of preference: 24 or 32 bits a pixel,
// then 16, then 15.
uint8_t depth_rank(const Screen& s) {
    uint8_t bits = static_cast<uint8_t>(s.channels[0].size + s.channels[1].size + s.channels[2].size);
    return bits >= 24 ? 0 : bits >= 16 ? 1 : 2;
}

Screen bios_screen(ScreenKind kind, uint16_t mode, uint16_t width, uint16_t height) {
    Screen s{};
    s.kind = kind;
    s.mode = mode;
    s.width = width;
    s.height = height;
    s.pitch = width;
    s.pixel_bytes = 1;
    s.window_segment = 0xA000;
    s.window_span = 0x10000;
    s.readable = true;
    return s;
}

Screen mode_13h(bool dithered) {
    Screen s = bios_screen(ScreenKind::indexed, mode_320x200x256, 320, 200);
    s.dithered = dithered;
    return s;
}

}  // namespace

bool find_vesa_mode(ScreenKind kind, uint32_t w, uint32_t h, Screen& out) {
    uint8_t* info = controller_info();
    for (int i = 0; i < 512; ++i) info[i] = 0;
    info[0] = 'V', info[1] = 'B', info[2] = 'E', info[3] = '2';
    if (vesa_call(0x4F00, 0, info) != vesa_ok) return false;
    if (info[0] != 'V' || info[1] != 'E' || info[2] != 'S' || info[3] != 'A') return false;
    // The mode list: the BIOS's copy may lie in this record, which the
    // mode queries leave alone.
    uint16_t list_off = le16(info + 14), list_seg = le16(info + 16);
    bool found = false, holds = false;
    uint32_t best_area = 0;
    uint8_t best_rank = 3;
    for (uint16_t i = 0; i < 512; ++i) {
        uint16_t number = pc::peek16(list_seg, static_cast<uint16_t>(list_off + 2 * i));
        if (number == 0xFFFF) break;
        Screen s;
        if (!read_mode(number, kind, s)) continue;
        uint8_t rank = kind == ScreenKind::direct ? depth_rank(s) : 0;
        bool fits = s.width >= w && s.height >= h;
        uint32_t area = static_cast<uint32_t>(s.width) * s.height;
        // A mode that holds the image beats one that does not; then the
        // better depth; then the smaller mode among those that hold it, the
        // larger among those that do not.
        bool better;
        if (!found) better = true;
        else if (fits != holds) better = fits;
        else if (rank != best_rank) better = rank < best_rank;
        else better = fits ? area < best_area : area > best_area;
        if (better) {
            out = s;
            found = true;
            holds = fits;
            best_area = area;
            best_rank = rank;
        }
    }
    return found;
}

void choose_screen() {
    const BmpHeader& h = bmp_header();
    uint32_t w = static_cast<uint32_t>(h.biWidth), rows = image_rows(h);
    Screen& s = screen();
    if (h.biBitCount <= 4) {
        // Larger than 800x600: a VESA 256-colour mode that holds it all.
        if ((w > 800 || rows > 600) && find_vesa_mode(ScreenKind::indexed, w, rows, s) && s.width >= w && s.height >= rows)
            return;
        // As many pixels as 640x480 holds in mode 12h, else 800x600.
        bool large = w > 640 || rows > 480;
        s = bios_screen(ScreenKind::planar16, large ? mode_800x600x16 : mode_640x480x16, large ? 800 : 640,
                        large ? 600 : 480);
        return;
    }
    if (h.biBitCount == 8) {
        if (w <= 320 && rows <= 200) s = mode_13h(false);
        else if (!find_vesa_mode(ScreenKind::indexed, w, rows, s)) s = mode_13h(false);
        return;
    }
    if (find_vesa_mode(ScreenKind::direct, w, rows, s)) return;
    // No direct-colour mode: the fixed colour cube on a 256-colour screen.
    if ((w <= 320 && rows <= 200) || !find_vesa_mode(ScreenKind::indexed, w, rows, s)) s = mode_13h(true);
    s.dithered = true;
}

void set_screen_mode() {
    Screen& s = screen();
    if (s.vesa) {
        pc::Regs r{};
        r.ax = 0x4F02;
        r.bx = s.mode;   // bits 14 and 15 clear: banked, memory cleared
        pc::int10(r);
        if (r.ax == vesa_ok) return;
        s = mode_13h(s.kind == ScreenKind::direct || s.dithered);
    }
    pc::set_video_mode(static_cast<uint8_t>(s.mode));
}

}  // namespace vuex
