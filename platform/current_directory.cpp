#include "platform/current_directory.h"

#include "platform/pc.h"

namespace pc {

namespace {
// DOS 47h writes at most 64 bytes (the path and its NUL) at DS:SI.
constexpr uint16_t dos_path_size = 64;
PC_PROGRAM_BUFFER(char, directory_reply, dos_path_size)
}  // namespace

uint16_t current_directory(char* buffer, uint16_t length) {
    if (length == 0) return 1;
    buffer[0] = 0;

    Regs r{};
    r.ax = 0x1900;
    int21(r);
    char drive = static_cast<char>('A' + lo(r.ax));

    char* reply = directory_reply();
    FarPtr p = far_of(reply);
    r = Regs{};
    r.ax = 0x4700;
    r.dx = 0;  // the current drive
    r.ds = p.seg;
    r.si = p.off;
    int21(r);
    if (r.flags & flag_carry) return 1;

    uint16_t n = 0;
    while (n < dos_path_size && reply[n]) ++n;
    if (n == dos_path_size || 3u + n + 1u > length) return 1;
    buffer[0] = drive;
    buffer[1] = ':';
    buffer[2] = '\\';
    for (uint16_t i = 0; i <= n; ++i) buffer[3 + i] = reply[i];
    return 0;
}

}  // namespace pc
