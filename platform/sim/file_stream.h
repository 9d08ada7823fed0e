// Host side of the file streams: DOS file names are looked up in one host
// folder that tests choose, with the DOS rules that case does not matter
// and "\" separates directories.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

// The host folder that stands for the current directory of drive C:.
void set_file_folder(const std::string& folder);
const std::string& file_folder();

// Streams that are open now (tests check that the program closed them).
int open_stream_count();

// Every position a stream was asked to seek to, in order, since the last
// clear (tests check the seek before each row).
std::vector<int32_t>& stream_seeks();

}  // namespace sim
