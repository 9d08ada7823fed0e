// The vectors an installed copy hooks, each with the data block field
// that keeps where it pointed before: installation fills the fields and
// points the vectors at the copy, removal puts them back.
#pragma once
#include <stdint.h>

#include "capture/data_block.h"

namespace vsnap {

constexpr uint8_t print_screen_vector = 0x05;
constexpr uint8_t timer_tick_vector = 0x08;
constexpr uint8_t video_bios_vector = 0x10;
constexpr uint8_t disk_bios_vector = 0x13;
constexpr uint8_t dos_idle_vector = 0x28;

struct HookedVector {
    uint8_t number;
    uint16_t saved_field;   // offset, then segment
};
constexpr HookedVector hooked_vectors[] = {
    {print_screen_vector, block::saved_int05},
    {timer_tick_vector, block::saved_int08},
    {video_bios_vector, block::saved_int10},
    {disk_bios_vector, block::saved_int13},
    {dos_idle_vector, block::saved_int28},
};

}  // namespace vsnap
