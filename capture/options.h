// VSNAP's command line: every option needs its own "/" or "-"; table
// letters set their bit, or clear it when "-" follows the letter; F takes
// a path and N a number.  The results go into the program's own resident
// data block: the option flags word, output_path and file_number.
#pragma once
#include <stdint.h>

namespace vsnap {

// Letter (upper case) and the option bit it stands for; letter 0 ends the table.
struct OptionEntry {
    uint16_t letter;
    uint16_t bit;
};
extern const OptionEntry option_table[];

// The characters that separate options inside one argument, as Shift-JIS
// text: the full-width space first, then the ASCII blanks.
extern const char blank_set[];

// Scans arguments 1 to argc - 1.  0 when all were accepted; 1 at the first
// bad one (its message printed), without looking at the rest.
uint16_t scan_arguments(int argc, char** argv);

// One argument.  0 when accepted; 1 after the bad-option message.
uint16_t scan_argument(const char* text);

// The first character not in the blank set (a Shift-JIS pair counts as one
// character), or the terminating NUL.
const char* skip_blanks(const char* text);

// The path after /F, at the cursor, into destination (capacity bytes).
// 0 when taken; 1 when too long, destination unchanged.  A letter alone
// or with ":" changes the drive only; a path that copies nothing leaves
// destination unchanged.
uint16_t parse_path_option(const char*& cursor, char* destination, uint16_t capacity);

// Copies path bytes (each above 20h as a signed byte) from the cursor,
// at most limit - 1 of them, and NUL-terminates the copy.  The cursor ends
// on the first byte not copied.
void copy_path_text(char* destination, const char*& cursor, uint16_t limit);

// The number after /N: 0 when the argument ends after it (value set); -2
// when nothing follows the N; -1 when it starts with neither a digit nor a
// sign; otherwise the code of the first character left over.
int16_t parse_number_option(const char*& cursor, int16_t& value);

// The description and the option list.
void show_help();

}  // namespace vsnap
