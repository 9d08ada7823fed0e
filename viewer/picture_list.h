// The pictures a run shows or dumps: the command line's file names in
// order, each argument with a * or ? standing for the files it matches
// (DOS find first/next, normal files), those of one argument in name
// order.  Each picture keeps how its last try to show it ended, for the
// report after the pictures and the exit code.
#pragma once
#include <stdint.h>

namespace vuex {

// How many pictures the list holds: the 100 files of VSNAP's numbering in
// one directory, and more.
constexpr uint16_t max_pictures = 128;

enum class Outcome : uint8_t {
    untried,
    shown,
    open_error,    // cannot be opened (or no longer)
    unsupported,   // not a BMP file VUEX shows
    no_match,      // a wildcard that matches no file
};

// True when the last argument is the dump switch: a third or later
// argument that begins with d or D and holds no ".".
bool is_dump_switch(int argc, char** argv);

// Fills the list from `count` arguments; returns the number of pictures.
// Matches beyond max_pictures are left out (list_overflowed()).
uint16_t list_pictures(int count, char** arguments);
uint16_t picture_count();
bool list_overflowed();

// The picture's path: its argument, or the argument's directory part
// followed by the matched name.  Valid until the next call.
const char* picture_path(uint16_t i);

Outcome& picture_outcome(uint16_t i);
inline bool failed(Outcome o) { return o != Outcome::untried && o != Outcome::shown; }

}  // namespace vuex
