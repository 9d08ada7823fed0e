// The resident data block: 160 bytes at fixed offsets of the resident
// image.  An installed copy is found and edited by later runs through these
// offsets, so they never move: a new field goes after the last one.  Resident code reaches the block of the
// image it runs in through CS (pc::image_read16 and friends); the
// foreground reaches an installed copy's block as copy_segment:offset.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace vsnap {

struct __attribute__((packed)) ResidentDataBlock {
    char signature[30];
    char output_path[80];
    int16_t file_number;
    uint16_t option_flags;
    uint16_t line_buffer_size;
    uint16_t ems_handle;
    uint16_t digit_index;
    uint16_t saved_int28[2];      // offset, segment
    uint16_t saved_int08[2];
    uint16_t saved_int05[2];
    uint16_t line_buffer[2];
    uint16_t private_stack[2];    // stack pointer, stack segment
    uint16_t indos_flag_ptr[2];
    uint16_t capture_entry_ptr[2];
    uint16_t saved_int10[2];
    uint16_t saved_int13[2];
    // Not 0 while a video or disk BIOS call (INT 10h, INT 13h) of the
    // interrupted program is in progress: the stack address where the
    // innermost such call keeps the value it found here.
    uint16_t bios_busy;
    // The copy in expanded memory: its highest logical page, which the
    // dispatcher maps with the others below it, each into the physical
    // page of its number (0 or 1).
    uint16_t ems_last_page;
};

namespace block {
constexpr uint16_t base = 0x08E;
constexpr uint16_t signature = base + offsetof(ResidentDataBlock, signature);
constexpr uint16_t output_path = base + offsetof(ResidentDataBlock, output_path);
constexpr uint16_t file_number = base + offsetof(ResidentDataBlock, file_number);
constexpr uint16_t option_flags = base + offsetof(ResidentDataBlock, option_flags);
constexpr uint16_t option_flags_high = option_flags + 1;
constexpr uint16_t line_buffer_size = base + offsetof(ResidentDataBlock, line_buffer_size);
constexpr uint16_t ems_handle = base + offsetof(ResidentDataBlock, ems_handle);
constexpr uint16_t digit_index = base + offsetof(ResidentDataBlock, digit_index);
constexpr uint16_t saved_int28 = base + offsetof(ResidentDataBlock, saved_int28);
constexpr uint16_t saved_int08 = base + offsetof(ResidentDataBlock, saved_int08);
constexpr uint16_t saved_int05 = base + offsetof(ResidentDataBlock, saved_int05);
constexpr uint16_t line_buffer = base + offsetof(ResidentDataBlock, line_buffer);
constexpr uint16_t private_stack = base + offsetof(ResidentDataBlock, private_stack);
constexpr uint16_t indos_flag_ptr = base + offsetof(ResidentDataBlock, indos_flag_ptr);
constexpr uint16_t capture_entry_ptr = base + offsetof(ResidentDataBlock, capture_entry_ptr);
constexpr uint16_t saved_int10 = base + offsetof(ResidentDataBlock, saved_int10);
constexpr uint16_t saved_int13 = base + offsetof(ResidentDataBlock, saved_int13);
constexpr uint16_t bios_busy = base + offsetof(ResidentDataBlock, bios_busy);
constexpr uint16_t ems_last_page = base + offsetof(ResidentDataBlock, ems_last_page);
constexpr uint16_t end = base + sizeof(ResidentDataBlock);
constexpr uint16_t signature_size = 30;
constexpr uint16_t output_path_size = 80;
}  // namespace block

static_assert(sizeof(ResidentDataBlock) == 160, "data block is 160 bytes");
static_assert(block::output_path == 0x0AC && block::file_number == 0x0FC && block::option_flags == 0x0FE, "layout");
static_assert(block::line_buffer_size == 0x100 && block::ems_handle == 0x102 && block::digit_index == 0x104, "layout");
static_assert(block::saved_int28 == 0x106 && block::saved_int08 == 0x10A && block::saved_int05 == 0x10E, "layout");
static_assert(block::line_buffer == 0x112 && block::private_stack == 0x116, "layout");
static_assert(block::indos_flag_ptr == 0x11A && block::capture_entry_ptr == 0x11E, "layout");
static_assert(block::saved_int10 == 0x122 && block::saved_int13 == 0x126 && block::bios_busy == 0x12A &&
              block::ems_last_page == 0x12C && block::end == 0x12E, "layout");

// Option flags word.  The foreground changes only the low byte of an
// installed copy's word, the resident code only the high byte.
namespace opt {
constexpr uint16_t capture_now = 0x0001;        // P
constexpr uint16_t q = 0x0002;                  // Q: accepted, no effect
constexpr uint16_t show_status = 0x0004;        // A
constexpr uint16_t suspend = 0x0008;            // S, and the suspended state
constexpr uint16_t resume = 0x0010;             // K
constexpr uint16_t remove = 0x0020;             // R
constexpr uint16_t keep_in_place = 0x0040;      // L, and "lives in its program block"
constexpr uint16_t no_ems = 0x0080;             // E
constexpr uint16_t capture_in_critical_error = 0x0100;  // C
constexpr uint16_t help = 0x0200;               // H, ?
constexpr uint16_t number_given = 0x0400;       // N
constexpr uint16_t path_given = 0x0800;         // F
constexpr uint16_t capture_busy = 0x4000;
constexpr uint16_t capture_request = 0x8000;
constexpr uint16_t actions = show_status | suspend | resume | remove;  // 0x003C
}  // namespace opt

// The data block's initial contents (capture/stub.S assembles them from
// these, through the generated shared_constants.h): the signature that
// identifies an installed copy, the file name a capture writes until an
// installation sets the full path, and the size of the foreground's
// scratch buffer, the line buffer of a capture made with /P when DOS has
// no larger block for it.
constexpr char signature_text[] = "Torvanelworks VSNAP Ver 0.6";
constexpr char default_output_path[] = "VSNAP00.BMP";
constexpr uint16_t scratch_buffer_size = 1600;
static_assert(sizeof(signature_text) <= block::signature_size, "the signature fits its field");
static_assert(sizeof(default_output_path) <= block::output_path_size, "the default path fits its field");

}  // namespace vsnap
