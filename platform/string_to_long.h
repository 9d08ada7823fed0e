// The C library's string-to-long conversion in base 10, for 32-bit long:
// leading white space, one optional sign, then decimal digits up to the
// first byte that is not one.  A value out of range is clamped to the
// nearest limit.  When no digit follows, the result is 0 and *end is the
// text itself.
#pragma once
#include <stdint.h>

namespace pc {

int32_t string_to_long(const char* text, const char** end);

}  // namespace pc
