// The simulated DOS file services 3Ch (create or truncate), 3Dh (open),
// 3Fh (read), 40h (write to a file handle), 42h (move the file pointer),
// 3Eh (close) and 41h (delete) onto host folders: each drive letter maps
// to a host directory.  The disk transfer address (1Ah, 2Fh) and the
// search for files by a pattern with * and ? (4Eh find first, 4Fh find
// next: normal files only, the found entry in the DTA's last 22 bytes).
// The model's directory order is the reverse of name order, so that a
// program that needs its files in name order must sort them.  Failures tests can provoke:
//   - a path whose directory does not exist (error 3), a name DOS refuses
//     (error 3), a directory of that name (error 5), a file to open that
//     does not exist (error 2);
//   - no free handle (error 4), by lowering `free_handles`;
//   - a full disk: writes beyond `free_bytes` are short, without an error;
//   - a failing write: once `writes_before_error` writes have been made,
//     each further write fails with error 1Dh (write fault), nothing written;
//   - a critical error on a drive in `failing_drives`: DOS raises INT 24h
//     through the vector in simulated memory: the handler it names runs on
//     the core and gives the answer; while the vector is still the ROM's,
//     DOS asks the user (`user_asked`) and the answer is fail.  Any answer
//     ends the call with error 53h ("fail on INT 24h").  Creating,
//     opening and deleting meet it.
// Handles 1 and 2 (standard output) stay with the DOS device.
#pragma once
#include <stdint.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace sim {

class DosFiles : public Device {
public:
    ~DosFiles() override;

    std::map<char, std::string> drives;    // 'C' -> host directory
    int free_handles = 15;
    long long free_bytes = -1;             // -1: no limit
    int writes_before_error = -1;          // -1: writes never fail
    std::set<char> failing_drives;
    bool user_asked = false;
    std::vector<uint8_t> critical_answers; // AL of each INT 24h
    int open_count() const { return static_cast<int>(open_.size()); }

    // Every 3Fh read (file position, bytes asked, bytes given) and every
    // position a 42h call moved to, in order: tests check how a program
    // walks through a file.
    struct Read {
        uint16_t handle;
        uint32_t position;
        uint16_t asked, given;
    };
    std::vector<Read> reads;
    std::vector<uint32_t> seeks;
    // Every 40h write to a file (bytes asked, bytes written, failed) and
    // every 3Ch creation and 41h deletion (the DOS path), in order.
    struct Write {
        uint16_t handle;
        uint16_t asked, given;
        bool failed;
    };
    std::vector<Write> writes;
    // Called at each 40h write before it is made (tests look at the
    // machine as DOS finds it).
    std::function<void()> on_write;
    std::vector<std::string> created, deleted;

    // The host file that a DOS path names ("" when it maps to no drive).
    std::string host_path(const std::string& dos_path) const;

    bool interrupt(uint8_t number, pc::Regs& r) override;

    // The disk transfer address (DOS sets it to PSP:80h at each program
    // start; the model starts with 0:0 until a program sets it).
    uint16_t dta_seg = 0, dta_off = 0;

private:
    // The files a search matched, in directory order, and the next one
    // 4Fh hands out.
    std::vector<std::pair<std::string, uint32_t>> found_;   // name, size
    size_t next_found_ = 0;
    bool find_next(pc::Regs& r);
    struct Resolved {
        char drive;
        std::string directory;   // host directory of the file
        std::string file;        // host path of the file
        bool valid;
    };
    Resolved resolve(const std::string& dos_path) const;
    bool critical_error(char drive, pc::Regs& r);
    // The file that DS:DX names for 3Ch, 3Dh and 41h; false when the call
    // has already been answered (critical error, no such path, a directory).
    bool file_of_call(pc::Regs& r, std::string& dos_path, Resolved& p);
    // A new handle for `f`, answered in AX.
    void hand_out(pc::Regs& r, std::FILE* f);
    std::map<uint16_t, std::FILE*> open_;
};

}  // namespace sim
