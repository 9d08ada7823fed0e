// Temporary definitions of the courses whose code has not landed yet, so that
// the program links.  Each goes when its real definition arrives.
#include "capture/control.h"

namespace vsnap {

uint16_t find_installed_copy() { return 0; }
uint16_t remove_installed_copy(uint16_t) { return 1; }
uint16_t suspend_or_resume(uint16_t, uint16_t) { return 0; }
uint16_t show_status(uint16_t) { return 0; }

}  // namespace vsnap
