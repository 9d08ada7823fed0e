/*
 * Serves the file calls of INT 21h from host files. A path at DS:DX is checked and mapped by its
 * drive letter onto a host directory; create and open then enter a stdio stream in open_ under a
 * DOS handle, by which later reads, seeks, writes and closes find it. Results and errors go back
 * in AX and the carry flag. 4Eh collects matching names that it and 4Fh hand out one at a time
 * into the transfer area last set with 1Ah. Limits such as free_handles and free_bytes make calls
 * fail on demand, and logs record the calls.
 */
#include "platform/sim/dos_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/sim/dos.h"
#include "platform/sim/cpu.h"

namespace sim {

namespace {

void fail(pc::Regs& r, uint16_t error) {
    r.flags |= pc::flag_carry;
    r.ax = error;
}
// Carry has to be cleared here because r.flags comes in with the caller's flags. Calls without a
// result pass r.ax back in to leave AX unchanged.
void succeed(pc::Regs& r, uint16_t ax) {
    r.flags &= static_cast<uint16_t>(~pc::flag_carry);
    r.ax = ax;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The lead bytes of two-byte Shift-JIS characters; A0h to DFh lie between the ranges and count as
// single bytes.
bool lead_byte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A file-name component as DOS accepts it: 1 to 8 characters, an optional
// extension of up to 3, none of the reserved characters; ASCII letters
// turned to upper case (never the second byte of a Shift-JIS character).
bool dos_component(const std::string& in, std::string& out) {
    static const std::string reserved = "<>|+=;,\"*?/[]: ";
    out.clear();
    size_t name = 0, ext = 0;
    bool in_ext = false;
    for (size_t i = 0; i < in.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(in[i]);
        // A two-byte character uses two of the 8 or 3 places. Its second byte is copied untested,
        // since it may look like a reserved character: 83h 7Ch ends in the code of "|". A lead
        // byte at the very end counts as one.
        size_t width = lead_byte(c) && i + 1 < in.size() ? 2 : 1;
        if (c == '.') {
            if (in_ext || name == 0) return false;
            in_ext = true;
            out += '.';
            continue;
        }
        if (c < 0x20 || reserved.find(static_cast<char>(c)) != std::string::npos) return false;
        (in_ext ? ext : name) += width;
        if (width == 2) {
            out += in.substr(i, 2);
            ++i;
        } else {
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
    }
    return name >= 1 && name <= 8 && ext <= 3;
}

// A name or pattern in the 11 characters of a directory entry: the name
// padded to 8, the extension to 3, upper case; a * fills the rest of its
// field with ?.
std::string directory_form(const std::string& in) {
    std::string out(11, ' ');
    size_t field = 0, at = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '.') {
            field = 8, at = 8;
            continue;
        }
        size_t end = field == 0 ? 8 : 11;
        if (c == '*') {
            while (at < end) out[at++] = '?';
            continue;
        }
        if (at < end) out[at++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return out;
}

// Both texts must be in the 11-character form. A ? also matches the padding, so "A?" finds "A" as
// well as "AB".
bool matches(const std::string& pattern, const std::string& name) {
    for (size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

}  // namespace

DosFiles::~DosFiles() {
    for (auto& [handle, f] : open_) std::fclose(f);
}

// Maps a DOS path to host paths without asking whether they exist. The drive is filled in before
// the checks that can fail, so that critical_error can judge it even when the path is invalid.
DosFiles::Resolved DosFiles::resolve(const std::string& dos_path) const {
    Resolved out{0, "", "", false};
    Dos* dos = machine().find<Dos>();
    char drive = static_cast<char>('A' + (dos ? dos->current_drive : 2));
    std::string rest = dos_path;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = static_cast<char>(rest[0] & ~0x20);
        rest = rest.substr(2);
    }
    out.drive = drive;
    auto root = drives.find(drive);
    if (root == drives.end()) return out;
    std::vector<std::string> parts;
    if (rest.empty() || rest[0] != '\\') {
        // Only the current drive has a current directory; a relative path on another drive starts
        // at that drive's root.
        std::string cwd = dos && drive == 'A' + dos->current_drive ? dos->current_directory : "";
        if (!cwd.empty()) rest = cwd + "\\" + rest;
    }
    size_t i = 0;
    // With "WORK" as current directory, "..\pics\a.bmp" is walked as WORK, .., pics, a.bmp and
    // leaves PICS and A.BMP. A ".." at the root stays there.
    while (i <= rest.size()) {
        size_t j = rest.find('\\', i);
        if (j == std::string::npos) j = rest.size();
        std::string part = rest.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        std::string name;
        if (!dos_component(part, name)) return out;
        parts.push_back(name);
    }
    // The path must end in a file name. Testing parts first also guards rest.back(), which needs a
    // text that is not empty.
    if (parts.empty() || rest.back() == '\\') return out;
    out.directory = root->second;
    for (size_t k = 0; k + 1 < parts.size(); ++k) out.directory += "/" + parts[k];
    out.file = out.directory + "/" + parts.back();
    out.valid = true;
    return out;
}

std::string DosFiles::host_path(const std::string& dos_path) const {
    Resolved p = resolve(dos_path);
    return p.valid ? p.file : "";
}

// DOS meets a critical error on `drive`: INT 24h through the vector.
bool DosFiles::critical_error(char drive, pc::Regs& r) {
    // Drives outside failing_drives return at once with r untouched, and the call goes on
    // normally.
    if (!failing_drives.count(drive)) return false;
    pc::Regs e{};
    e.ax = static_cast<uint16_t>(0x39 << 8 | (drive - 'A'));  // disk, write, fail/retry/ignore allowed
    e.di = 0x0002;                                            // drive not ready
    // If nothing answers the vector, the user's prompt is modelled instead: user_asked is set and
    // AL becomes 3, the answer "fail". Whatever the answer, it is only recorded, and the call ends
    // with error 53h.
    if (!machine().cpu().call_vector(0x24, e)) {
        user_asked = true;
        e.ax = static_cast<uint16_t>((e.ax & 0xFF00) | 3);
    }
    critical_answers.push_back(pc::lo(e.ax));
    fail(r, 0x53);
    return true;
}

// The common start of create, open and delete. On false the error is already in r and the caller
// just returns true. A failing drive comes before a bad path (3), and that before a directory in
// the file's place (5); whether the file exists is left to the caller.
bool DosFiles::file_of_call(pc::Regs& r, std::string& dos_path, Resolved& p) {
    dos_path = machine().read_text(r.ds, r.dx);
    p = resolve(dos_path);
    if (p.drive && critical_error(p.drive, r)) return false;
    if (!p.valid || !is_directory(p.directory)) return fail(r, 3), false;
    if (is_directory(p.file)) return fail(r, 5), false;
    return true;
}

// Takes the lowest free number from 5 up, as 0 to 4 are DOS's standard handles. With 5 and 7 open
// the next file gets 6.
void DosFiles::hand_out(pc::Regs& r, std::FILE* f) {
    uint16_t handle = 5;
    while (open_.count(handle)) ++handle;
    open_[handle] = f;
    succeed(r, handle);
}

// The next found file into the DTA: attribute, time, date, size and the
// name (13 bytes with its terminating 0) at 15h, 16h, 18h, 1Ah and 1Eh.
bool DosFiles::find_next(pc::Regs& r) {
    // At the end of the list r stays untouched, because the callers report different errors: 2
    // from 4Eh, 12h from 4Fh.
    if (next_found_ >= found_.size()) return false;
    const std::string& name = found_[next_found_].first;
    uint32_t size = found_[next_found_++].second;
    Machine& m = machine();
    // These bytes are DOS's own search state. Here the position is kept in found_ and next_found_,
    // so a new 4Eh replaces the search before it.
    for (int i = 0; i < 0x15; ++i) m.store_linear(linear(dta_seg, static_cast<uint16_t>(dta_off + i)), 0);
    m.store_linear(linear(dta_seg, static_cast<uint16_t>(dta_off + 0x15)), 0x20);
    for (int i = 0; i < 4; ++i) {
        m.store_linear(linear(dta_seg, static_cast<uint16_t>(dta_off + 0x16 + i)), 0);
        m.store_linear(linear(dta_seg, static_cast<uint16_t>(dta_off + 0x1A + i)), static_cast<uint8_t>(size >> (8 * i)));
    }
    for (size_t i = 0; i < 13; ++i)
        m.store_linear(linear(dta_seg, static_cast<uint16_t>(dta_off + 0x1E + i)),
                       static_cast<uint8_t>(i < name.size() ? name[i] : 0));
    succeed(r, 0);
    return true;
}

// True means the call was answered, even with an error; false leaves it unanswered here.
bool DosFiles::interrupt(uint8_t number, pc::Regs& r) {
    if (number != 0x21) return false;
    Machine& m = machine();
    switch (pc::hi(r.ax)) {
    case 0x3C: {
        std::string dos_path;
        Resolved p;
        if (!file_of_call(r, dos_path, p)) return true;
        if (static_cast<int>(open_.size()) >= free_handles) return fail(r, 4), true;
        // Logged before the host is asked, so a create that the host refuses is listed too.
        created.push_back(dos_path);
        std::FILE* f = std::fopen(p.file.c_str(), "wb");
        if (!f) return fail(r, 5), true;
        hand_out(r, f);
        return true;
    }
    case 0x3D: {
        std::string dos_path;
        Resolved p;
        if (!file_of_call(r, dos_path, p)) return true;
        struct stat st;
        if (stat(p.file.c_str(), &st) != 0) return fail(r, 2), true;
        if (static_cast<int>(open_.size()) >= free_handles) return fail(r, 4), true;
        // Only the two access bits count; the sharing bits above them are ignored.
        uint8_t access = pc::lo(r.ax) & 0x03;
        if (access == 3) return fail(r, 0x0C), true;
        // Write access also opens with "r+b", because "wb" would empty the existing file.
        std::FILE* f = std::fopen(p.file.c_str(), access == 0 ? "rb" : "r+b");
        if (!f) return fail(r, 5), true;
        hand_out(r, f);
        return true;
    }
    case 0x3F: {
        auto it = open_.find(r.bx);
        if (it == open_.end()) return fail(r, 6), true;
        // Taken before the read, so that the log shows where it began.
        long position = std::ftell(it->second);
        std::vector<uint8_t> bytes(r.cx);
        size_t n = r.cx ? std::fread(bytes.data(), 1, r.cx, it->second) : 0;
        // The bytes land where DS:DX points, through the machine's memory
        // map (a read into video memory reaches the VGA).
        for (size_t i = 0; i < n; ++i) m.store_linear(linear(r.ds, r.dx) + static_cast<uint32_t>(i), bytes[i]);
        reads.push_back(Read{r.bx, static_cast<uint32_t>(position), r.cx, static_cast<uint16_t>(n)});
        succeed(r, static_cast<uint16_t>(n));
        return true;
    }
    case 0x42: {
        auto it = open_.find(r.bx);
        if (it == open_.end()) return fail(r, 6), true;
        uint8_t origin = pc::lo(r.ax);
        if (origin > 2) return fail(r, 1), true;
        uint32_t offset = static_cast<uint32_t>(r.cx) << 16 | r.dx;
        // From the start the offset is unsigned; from the current position
        // or the end it is signed.  DOS lets the pointer stand past the
        // end (reads there give 0 bytes); a position before the start is
        // refused here.
        long long base = 0;
        if (origin == 1) base = std::ftell(it->second);
        if (origin == 2) {
            std::fseek(it->second, 0, SEEK_END);
            base = std::ftell(it->second);
        }
        // CX:DX = FFFFh:FFF0h means 4294967280 from the start but -16 from the end, which is
        // position 84 in a file of 100 bytes.
        long long target = origin == 0 ? static_cast<long long>(offset) : base + static_cast<int32_t>(offset);
        if (target < 0 || target > 0xFFFFFFFFll) return fail(r, 0x19), true;
        std::fseek(it->second, static_cast<long>(target), SEEK_SET);
        seeks.push_back(static_cast<uint32_t>(target));
        r.dx = static_cast<uint16_t>(target >> 16);
        succeed(r, static_cast<uint16_t>(target));
        return true;
    }
    case 0x40: {
        auto it = open_.find(r.bx);
        if (it == open_.end()) {
            // Standard output and error are not in open_, so their writes are left for another
            // device.
            if (r.bx == 1 || r.bx == 2) return false;
            return fail(r, 6), true;
        }
        // Runs before the limits are looked at, so the hook can still change them for this write.
        if (on_write) on_write();
        // Failed writes are logged and counted too, so once the limit is reached later writes keep
        // failing. With a limit of 2 the third write gets 1Dh; a negative limit means none.
        if (writes_before_error >= 0 && static_cast<int>(writes.size()) >= writes_before_error) {
            writes.push_back(Write{r.bx, r.cx, 0, true});
            return fail(r, 0x1D), true;
        }
        uint16_t n = r.cx;
        // A full disk is no error: with 100 bytes free, a write of 512 succeeds with AX = 100, and
        // the next one with 0.
        if (free_bytes >= 0 && n > free_bytes) n = static_cast<uint16_t>(free_bytes);
        std::vector<uint8_t> bytes(n);
        for (uint16_t i = 0; i < n; ++i) bytes[i] = m.memory[linear(r.ds, r.dx) + i];
        size_t written = n ? std::fwrite(bytes.data(), 1, n, it->second) : 0;
        if (free_bytes >= 0) free_bytes -= static_cast<long long>(written);
        writes.push_back(Write{r.bx, r.cx, static_cast<uint16_t>(written), false});
        succeed(r, static_cast<uint16_t>(written));
        return true;
    }
    case 0x41: {
        std::string dos_path;
        Resolved p;
        if (!file_of_call(r, dos_path, p)) return true;
        struct stat st;
        if (stat(p.file.c_str(), &st) != 0) return fail(r, 2), true;
        if (std::remove(p.file.c_str()) != 0) return fail(r, 5), true;
        deleted.push_back(dos_path);
        succeed(r, r.ax);
        return true;
    }
    case 0x1A:
        dta_seg = r.ds, dta_off = r.dx;
        return true;
    case 0x2F:
        r.es = dta_seg, r.bx = dta_off;
        return true;
    case 0x4E: {
        // The last component is the pattern; the rest names the directory.
        std::string path = m.read_text(r.ds, r.dx);
        size_t cut = path.find_last_of("\\:");
        std::string pattern = cut == std::string::npos ? path : path.substr(cut + 1);
        // The path check would refuse wildcards, so the plain name X takes the pattern's place;
        // only the directory of the result is used.
        Resolved p = resolve((cut == std::string::npos ? "" : path.substr(0, cut + 1)) + "X");
        if (pattern.empty() || !p.valid || !is_directory(p.directory)) return fail(r, 3), true;
        std::vector<std::pair<std::string, uint32_t>> names;
        for (const auto& e : std::filesystem::directory_iterator(p.directory)) {
            std::string name = e.path().filename().string(), dos_name;
            // Host names that DOS could not hold, or that differ from their upper-case form, stay
            // invisible to the search.
            if (!e.is_regular_file() || !dos_component(name, dos_name) || dos_name != name) continue;
            if (matches(directory_form(pattern), directory_form(name)))
                names.emplace_back(name, static_cast<uint32_t>(e.file_size()));
        }
        // Sorting through reverse iterators gives descending order: B.BMP is found before A.BMP.
        std::sort(names.rbegin(), names.rend());
        found_ = names;
        next_found_ = 0;
        if (!find_next(r)) fail(r, 2);
        return true;
    }
    case 0x4F:
        if (!find_next(r)) fail(r, 0x12);
        return true;
    case 0x3E: {
        auto it = open_.find(r.bx);
        if (it == open_.end()) return fail(r, 6), true;
        std::fclose(it->second);
        // Frees the number for the next hand_out and keeps the destructor from closing the stream
        // again.
        open_.erase(it);
        succeed(r, r.ax);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace sim
