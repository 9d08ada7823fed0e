// Finding and controlling an installed copy, known by its image segment.
#pragma once
#include <stdint.h>

namespace vsnap {

uint16_t find_installed_copy();                               // segment, or 0
uint16_t remove_installed_copy(uint16_t copy);                // 0 removed, 1 refused
uint16_t suspend_or_resume(uint16_t resume, uint16_t copy);   // nonzero resume
uint16_t show_status(uint16_t copy);                          // 0

}  // namespace vsnap
