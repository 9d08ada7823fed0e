// Splitting of the DOS command tail into arguments, as C start-ups do it:
// spaces and tabs separate, double quotes group, 2n backslashes before a
// quote give n backslashes and a quote mark, 2n+1 give n backslashes and a
// literal quote, other backslashes are literal.  A Shift-JIS lead byte and
// the byte after it always stay together, so a trail byte is never taken
// for a quote, a backslash or a blank.
#pragma once
#include <stdint.h>

namespace pc {

constexpr int command_tail_capacity = 127;
constexpr int max_arguments = command_tail_capacity / 2 + 2;

bool is_sjis_lead(uint8_t b);

// Whether the last character of the `length` bytes of `text` is "\",
// read character by character from the start, so that the trail byte 5Ch
// of a two-byte character (ソ, 表, 十 ...) is not taken for one.
bool ends_in_separator(const char* text, uint16_t length);

// Splits `length` bytes of `tail` (the tail ends early at a CR or NUL).
// argv[0] is the empty text; the arguments follow and argv[argc] is null.
// `text` must hold 2 * command_tail_capacity + 2 bytes and `argv`
// max_arguments + 1 entries.  Returns argc.
int split_command_line(const uint8_t* tail, int length, char* text, char** argv);

}  // namespace pc
