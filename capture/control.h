// Finding and controlling an installed copy, known by its image segment.
#pragma once
#include <stdint.h>

namespace vsnap {

// The copy's segment, or 0: every block of the chain, upper memory
// included whether linked or not; of two copies the one INT 05h points
// into, else the first.
uint16_t find_installed_copy();
// The copy held by the block whose header is at `header`, or 0: the header
// bears the instance name and the copy's image our signature.
uint16_t match_block(uint16_t header);
// The removal test: INT 05h, 08h, 10h, 13h and 28h all still point into the copy.
bool removal_possible(uint16_t copy);
uint16_t remove_installed_copy(uint16_t copy);                // 0 removed, 1 refused
uint16_t suspend_or_resume(uint16_t resume, uint16_t copy);   // nonzero resume
uint16_t show_status(uint16_t copy);                          // 0

}  // namespace vsnap
