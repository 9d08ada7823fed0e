// A run over the pictures of the list (viewer/picture_list.h): each shown
// in turn until a key, the keys paging back and forth and panning; the
// dump of each; and the report of the files that could not be shown.
#pragma once
#include <stdint.h>

namespace vuex {

// Shows the pictures from the first one on; text mode comes back at the
// end.  Returns the exit code: 1 when a file failed, else 0.
uint16_t show_pictures();

// Dumps each picture's header; 1 when a file failed, else 0.
uint16_t dump_pictures();

}  // namespace vuex
