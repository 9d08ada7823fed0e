/*
 * Holds the DOS build's one scratch array under an unmangled name.
 */
#include "capture/scratch_buffer.h"

#if defined(VSNAP_DOS)
extern "C" {
uint8_t scratch_buffer[vsnap::scratch_buffer_size];
}
#endif
