// The instance name: 8 space-padded bytes, not NUL-terminated, that label
// an installed copy's memory blocks and its EMS handle, and by which later
// runs find the copy.  It lives in the program's data, where DOS and far
// pointers reach it.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vsnap {

constexpr uint16_t instance_name_size = 8;
PC_PROGRAM_BUFFER(char, instance_name, instance_name_size)

// Fixes the instance name at start-up: on DOS 4.0 and later the program's
// file name that DOS wrote into its own memory block header, padded with
// spaces there; otherwise "VSNAPXXX", also written into that header.
void set_instance_name();

// Whether the name field of the block header at `header` holds the
// instance name.
bool bears_instance_name(uint16_t header);

// Whether a memory block of another program (neither free nor this
// program's) bears the instance name, in conventional or upper memory.
bool named_block_of_other_program();

// Major version * 256 + minor, as DOS 3306h tells it (DOS 30h on versions
// that do not know 3306h).
uint16_t true_dos_version();

}  // namespace vsnap
