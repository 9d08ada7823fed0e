// Where things lie in the resident image.  In the DOS build the offsets
// come from the link (symbols of capture/stub.S, the resident code and
// capture/resident_end.S), so they follow the code.  The simulated PC has no
// code in its image; it uses a fixed layout of the same shape.
#pragma once
#include <stdint.h>

namespace vsnap::layout {

#if defined(VSNAP_DOS)
extern "C" char resident_end[], stub_end[], capture_entry[];
extern "C" char timer_tick_handler[], dos_idle_handler[], print_screen_handler[];
inline uint16_t offset_of(const char* symbol) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(symbol)); }
inline uint16_t image_size() { return offset_of(resident_end); }
inline uint16_t stub_size() { return offset_of(stub_end); }
inline uint16_t capture_entry_offset() { return offset_of(capture_entry); }
inline uint16_t timer_tick_offset() { return offset_of(timer_tick_handler); }
inline uint16_t dos_idle_offset() { return offset_of(dos_idle_handler); }
inline uint16_t print_screen_offset() { return offset_of(print_screen_handler); }
#else
inline uint16_t image_size() { return 0x0816; }
inline uint16_t stub_size() { return 0x01CB; }
inline uint16_t capture_entry_offset() { return 0x07CA; }
inline uint16_t timer_tick_offset() { return 0x0122; }
inline uint16_t dos_idle_offset() { return 0x015D; }
inline uint16_t print_screen_offset() { return 0x018D; }
#endif

}  // namespace vsnap::layout
