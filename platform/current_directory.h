// The C library's current-directory routine over DOS 19h (current drive)
// and 47h (current directory): the text "C:\WORK" (drive, ":", "\" and the
// path) into a caller's buffer of `length` bytes.
#pragma once
#include <stdint.h>

namespace pc {

// 0 when the text was stored; 1 when DOS could not read the directory or
// the text does not fit, and then the buffer holds the empty text (when it
// has room for the NUL at all).
uint16_t current_directory(char* buffer, uint16_t length);

}  // namespace pc
