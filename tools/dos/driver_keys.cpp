// TESTDRV commands around the viewer: a resident helper that, some ticks
// later, raises INT 05h and types a key, and one that raises INT 05h at a
// later program's first console poll and types the key some ticks after
// it; typing a key at once; the video
// mode and the tick count; and the baseline of the drawing benchmark,
// which reads an image's rows as the viewer does and copies the bytes to
// video memory without converting them.
#include "platform/console.h"
#include "platform/file_stream.h"
#include "platform/hw/bios_data.h"
#include "platform/hw/vectors.h"
#include "platform/hw/vga.h"
#include "platform/pc.h"
#include "platform/video_bios.h"
#include "tools/dos/driver.h"
#include "tools/dos/driver_bench.h"
#include "tools/dos/driver_keys.h"

extern "C" char later_int1c[];
extern "C" uint16_t later_old1c[2], later_print_screen_ticks, later_key_ticks, later_key_code;
extern "C" char snap_int21[];
extern "C" uint16_t snap_old21[2], snap_key_ticks;

namespace testdrv {

namespace {

constexpr uint8_t user_tick_vector = 0x1C;   // called by the BIOS timer handler
constexpr uint8_t dos_vector = 0x21;

bool word_argument(const char* text, uint16_t& value) {
    unsigned long v;
    if (!parse_number(text, v) || v > 0xFFFF) return false;
    value = static_cast<uint16_t>(v);
    return true;
}

// INT 16h AH = 05h: AL = 0 when the key went into the buffer.
bool stuff_key(uint16_t code) {
    uint16_t ax = 0x0500;
    asm volatile("int $0x16" : "+a"(ax) : "c"(code) : "memory", "cc");
    return pc::lo(ax) == 0;
}

PC_PROGRAM_BUFFER(uint8_t, baseline_row, 1024)
PC_PROGRAM_BUFFER(uint8_t, baseline_header, 118)

// The timer helper (key_timer.S) on INT 1Ch with its counts set, and, with
// `poll_filter`, the console poll filter (poll_print_screen.S) on INT 21h.
void hook_timer_helper(uint16_t print_screen, uint16_t key, uint16_t code, bool poll_filter) {
    later_print_screen_ticks = print_screen;
    later_key_ticks = key;
    later_key_code = code;
    pc::interrupts_off();
    pc::FarPtr old = ivt::read_vector(user_tick_vector);
    later_old1c[0] = old.off;
    later_old1c[1] = old.seg;
    ivt::write_vector(user_tick_vector, pc::FarPtr{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(later_int1c)), pc::code_seg()});
    if (poll_filter) {
        old = ivt::read_vector(dos_vector);
        snap_old21[0] = old.off;
        snap_old21[1] = old.seg;
        ivt::write_vector(dos_vector, pc::FarPtr{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(snap_int21)), pc::code_seg()});
    }
    pc::interrupts_on();
}

}  // namespace

// later P K CODE: INT 05h after P ticks, key CODE after K ticks (0: never).
int type_later(int argc, char** argv) {
    uint16_t print_screen, key, code;
    if (argc < 4 || !word_argument(argv[1], print_screen) || !word_argument(argv[2], key) ||
        !word_argument(argv[3], code))
        return 1;
    hook_timer_helper(print_screen, key, code, false);
    pc::console_line("later");
    stay_resident();
}

// pollsnap K CODE: INT 05h at the first console poll (21h/06h, DL = FFh)
// of a later program, that is once a viewer has drawn its picture, and key
// CODE K ticks after that poll.
int snap_at_poll(int argc, char** argv) {
    uint16_t key, code;
    if (argc < 3 || !word_argument(argv[1], key) || key == 0 || !word_argument(argv[2], code)) return 1;
    snap_key_ticks = key;
    hook_timer_helper(0, 0, code, true);
    pc::console_line("pollsnap");
    stay_resident();
}

int type_key(int argc, char** argv) {
    uint16_t code;
    if (argc < 2 || !word_argument(argv[1], code)) return 1;
    return stuff_key(code) ? 0 : 3;
}

int show_mode(int, char**) {
    pc::console_printf("mode %02X\n", pc::video_mode());
    return 0;
}

int show_clock(int, char**) {
    pc::console_printf("%lu\n", static_cast<unsigned long>(bda::ticks()));
    return 0;
}

// rawdraw FILE: the viewer's work without the conversion: the same mode,
// the same seek and read of each row through the same file stream, the
// same number of bytes copied to video memory with the same Map Mask
// writes, the same wait for a key and the mode set back.
int copy_rows(int argc, char** argv) {
    if (argc < 2) return 1;
    pc::FileStream* f = pc::stream_open(argv[1]);
    if (!f) return 2;
    uint8_t* h = baseline_header();
    pc::stream_read(f, h, 118);
    uint32_t off_bits = le32(h + 10);
    int32_t width = static_cast<int32_t>(le32(h + 18));
    int32_t height = static_cast<int32_t>(le32(h + 22));
    uint16_t bits = h[28];
    bool large = static_cast<uint32_t>(width) > 640 || static_cast<uint32_t>(height) > 480;
    int16_t screen_w = large ? 800 : 640, screen_h = large ? 600 : 480;
    int16_t w = width < screen_w ? static_cast<int16_t>(width) : screen_w;
    int16_t rows = height < screen_h ? static_cast<int16_t>(height) : screen_h;
    uint16_t nb = static_cast<uint16_t>((w + 7) / 8);
    int32_t length = (width * bits + 31) / 32 * 4;
    uint16_t row_bytes = static_cast<uint16_t>(screen_w / 8);

    uint8_t saved = pc::video_mode();
    pc::set_video_mode(large ? 0x6A : 0x12);
    pc::stream_seek(f, static_cast<int32_t>(off_bits));
    uint8_t* row = baseline_row();
    if (bits == 1) vga::write_map_mask(0x01);
    for (int16_t y = static_cast<int16_t>(rows - 1); y >= 0; --y) {
        pc::stream_seek(f, static_cast<int32_t>(off_bits) + (height - 1 - y) * length);
        pc::FarPtr screen{static_cast<uint16_t>(y * row_bytes), vga::memory_segment};
        if (bits == 4) {
            pc::stream_read(f, row, static_cast<uint16_t>(4 * nb));
            for (int p = 0; p < 4; ++p) {
                vga::write_map_mask(static_cast<uint8_t>(1u << p));
                pc::far_copy(screen, pc::far_of(row + p * nb), nb);
            }
        } else {
            pc::stream_read(f, row, nb);
            pc::far_copy(screen, pc::far_of(row), nb);
        }
    }
    poll_key();
    pc::stream_close(f);
    pc::set_video_mode(saved);
    return 0;
}

}  // namespace testdrv
