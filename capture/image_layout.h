// Where things lie in the resident image: the offsets come from the link
// (symbols of capture/resident/stub.S, the resident code and
// capture/resident/resident_end.S), so they follow the code.  Only the DOS
// build has them; host tests read the same symbols from VSNAP.elf.
#pragma once
#include <stdint.h>

namespace vsnap::layout {

#if !defined(VSNAP_DOS)
#error "the resident image layout exists only in the DOS build"
#endif
extern "C" char resident_end[], stub_end[], capture_entry[];
extern "C" char timer_tick_handler[], dos_idle_handler[], print_screen_handler[];
extern "C" char video_bios_handler[], disk_bios_handler[];
inline uint16_t offset_of(const char* symbol) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(symbol)); }
inline uint16_t image_size() { return offset_of(resident_end); }
inline uint16_t stub_size() { return offset_of(stub_end); }
inline uint16_t capture_entry_offset() { return offset_of(capture_entry); }
inline uint16_t timer_tick_offset() { return offset_of(timer_tick_handler); }
inline uint16_t dos_idle_offset() { return offset_of(dos_idle_handler); }
inline uint16_t print_screen_offset() { return offset_of(print_screen_handler); }
inline uint16_t video_bios_offset() { return offset_of(video_bios_handler); }
inline uint16_t disk_bios_offset() { return offset_of(disk_bios_handler); }


}  // namespace vsnap::layout
