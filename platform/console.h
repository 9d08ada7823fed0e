// Buffered standard output in text mode: each line feed goes out as CR LF.
// Three kinds of write, as DOS C programs have them:
//   console_line   the text and a line feed
//   console_text   the text alone
//   console_printf formatted: %s %Fs(pc::FarPtr) %c %d %u %ld %lu %X %%,
//                  with '-' and '0' flags, a width and a precision.
// The buffer goes to DOS handle 1 when it fills and at console_flush;
// the program's end flushes it.
#pragma once
#include <stdint.h>

namespace pc {

void console_line(const char* text);
void console_text(const char* text);
void console_printf(const char* format, ...);
void console_flush();

}  // namespace pc
