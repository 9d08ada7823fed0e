// File streams over DOS file handles.  Each stream keeps one buffer of the
// file: a seek that lands inside it only moves the read position, and a
// read larger than the buffer goes straight into the caller's storage.
// A file is read in increasing order of position without one DOS seek.
#include "platform/file_stream.h"

#include "platform/pc.h"

namespace pc {

struct FileStream {
    uint16_t handle;
    bool in_use;
    uint32_t buffer_position;   // file position of buffer[0]
    uint16_t filled;            // bytes of the file in the buffer
    uint16_t next;              // read position within the buffer
    uint32_t dos_position;      // where DOS's file pointer stands
    uint8_t buffer[4096];
};

namespace {

// One file open at a time: the programs read one file after the other.
constexpr int stream_count = 1;
FileStream streams[stream_count];

// Reads from DOS at the stream's logical position into dst.
uint16_t dos_read(FileStream* s, uint32_t position, FarPtr p, uint16_t bytes) {
    Regs r{};
    if (s->dos_position != position) {
        r.ax = 0x4200;
        r.bx = s->handle;
        r.cx = static_cast<uint16_t>(position >> 16);
        r.dx = static_cast<uint16_t>(position);
        int21(r);
        if (r.flags & flag_carry) return 0;
        s->dos_position = position;
    }
    r = Regs{};
    r.ax = 0x3F00;
    r.bx = s->handle;
    r.cx = bytes;
    r.ds = p.seg;
    r.dx = p.off;
    int21(r);
    if (r.flags & flag_carry) return 0;
    s->dos_position += r.ax;
    return r.ax;
}

}  // namespace

FileStream* stream_open(const char* name) {
    FileStream* s = nullptr;
    for (FileStream& candidate : streams)
        if (!candidate.in_use) {
            s = &candidate;
            break;
        }
    if (!s) return nullptr;
    Regs r{};
    FarPtr p = far_of(name);
    r.ax = 0x3D00;   // read access
    r.ds = p.seg;
    r.dx = p.off;
    int21(r);
    if (r.flags & flag_carry) return nullptr;
    s->handle = r.ax;
    s->in_use = true;
    s->buffer_position = 0;
    s->filled = 0;
    s->next = 0;
    s->dos_position = 0;
    return s;
}

uint16_t stream_read_far(FileStream* s, FarPtr out, uint16_t bytes) {
    uint16_t done = 0;
    while (done < bytes) {
        uint16_t available = static_cast<uint16_t>(s->filled - s->next);
        FarPtr at{static_cast<uint16_t>(out.off + done), out.seg};
        if (available == 0) {
            uint32_t position = s->buffer_position + s->filled;
            uint16_t wanted = static_cast<uint16_t>(bytes - done);
            if (wanted >= sizeof s->buffer) {
                uint16_t n = dos_read(s, position, at, wanted);
                s->buffer_position = position + n;
                s->filled = s->next = 0;
                return static_cast<uint16_t>(done + n);
            }
            s->buffer_position = position;
            s->next = 0;
            s->filled = dos_read(s, position, far_of(s->buffer), sizeof s->buffer);
            if (s->filled == 0) break;
            continue;
        }
        uint16_t n = static_cast<uint16_t>(bytes - done);
        if (n > available) n = available;
        far_copy(at, far_of(s->buffer + s->next), n);
        s->next = static_cast<uint16_t>(s->next + n);
        done = static_cast<uint16_t>(done + n);
    }
    return done;
}

uint16_t stream_read(FileStream* s, void* dst, uint16_t bytes) { return stream_read_far(s, far_of(dst), bytes); }

uint16_t stream_seek(FileStream* s, int32_t position) {
    if (position < 0) return 1;
    uint32_t target = static_cast<uint32_t>(position);
    if (target >= s->buffer_position && target - s->buffer_position <= s->filled) {
        s->next = static_cast<uint16_t>(target - s->buffer_position);
    } else {
        s->buffer_position = target;
        s->filled = s->next = 0;
    }
    return 0;
}

void stream_close(FileStream* s) {
    Regs r{};
    r.ax = 0x3E00;
    r.bx = s->handle;
    int21(r);
    s->in_use = false;
}

}  // namespace pc
