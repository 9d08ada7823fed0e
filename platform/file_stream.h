// Buffered binary read streams, as the C library's file streams offer them:
// open for binary reading, read, seek from the start of the file, close.
// A failed open yields no stream.  On DOS the streams sit on the file
// handle services (3Dh, 3Fh, 42h, 3Eh); on the host they read host files.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace pc {

struct FileStream;

// Opens the named file for reading; null when it cannot be opened.
FileStream* stream_open(const char* name);

// Reads up to `bytes` bytes into `dst` (storage of the program's data
// segment); returns the number read, which is short at the end of the file.
uint16_t stream_read(FileStream* stream, void* dst, uint16_t bytes);

// The same into far memory (a DOS block of the program's own).
uint16_t stream_read_far(FileStream* stream, FarPtr dst, uint16_t bytes);

// Moves to `position` bytes from the start of the file.  Returns 0, or 1
// when the position is before the start (the stream stays where it was).
uint16_t stream_seek(FileStream* stream, int32_t position);

void stream_close(FileStream* stream);

}  // namespace pc
