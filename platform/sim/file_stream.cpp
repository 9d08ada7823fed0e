/*
 * Serves the program's read-only streams from host files below one folder. stream_open has
 * host_path resolve the DOS name one directory at a time, ignoring case, and then opens the
 * result. The folder, the count of open streams and the list of seeks are shared by all streams,
 * and the sim functions give access to them.
 */
#include "platform/file_stream.h"

#include "platform/sim/file_stream.h"

#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>

#include <cstdio>

namespace sim {

namespace {
std::string folder = ".";
int open_streams = 0;
std::vector<int32_t> seeks;

// Finds `name` in `dir` whatever its case; empty when there is none.
std::string find_entry(const std::string& dir, const std::string& name) {
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                found = e->d_name;
                break;
            }
        closedir(d);
    }
    return found;
}

std::string host_path(const char* dos_name) {
    std::string name = dos_name;
    // The drive and a leading backslash are dropped, so C:\GAME\A.DAT and GAME\A.DAT both start
    // from the folder.
    if (name.size() >= 2 && name[1] == ':') name = name.substr(2);
    std::string path = folder;
    size_t start = 0;
    if (!name.empty() && name[0] == '\\') start = 1;
    for (;;) {
        size_t end = name.find('\\', start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty name, a doubled backslash or a trailing one finds nothing.
        if (part.empty()) return {};
        std::string entry = find_entry(path, part);
        if (entry.empty()) return {};
        path += "/" + entry;
        if (end == std::string::npos) {
            struct stat st;
            // A directory as the last part counts as not found.
            return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
        }
        start = end + 1;
    }
}
}  // namespace

void set_file_folder(const std::string& f) { folder = f; }
const std::string& file_folder() { return folder; }
int open_stream_count() { return open_streams; }
std::vector<int32_t>& stream_seeks() { return seeks; }

}  // namespace sim

namespace pc {

struct FileStream {
    std::FILE* file;
};

FileStream* stream_open(const char* name) {
    std::string path = sim::host_path(name);
    if (path.empty()) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    ++sim::open_streams;
    return new FileStream{f};
}

uint16_t stream_read(FileStream* s, void* dst, uint16_t bytes) {
    return static_cast<uint16_t>(std::fread(dst, 1, bytes, s->file));
}

uint16_t stream_read_far(FileStream* s, FarPtr dst, uint16_t bytes) {
    std::vector<uint8_t> data(bytes);
    uint16_t n = stream_read(s, data.data(), bytes);
    // Only the n bytes really read reach the target, and the offset wraps within the segment.
    for (uint16_t i = 0; i < n; ++i) poke8(dst.seg, static_cast<uint16_t>(dst.off + i), data[i]);
    return n;
}

uint16_t stream_seek(FileStream* s, int32_t position) {
    // Recorded before the check, so refused positions are in the list too.
    sim::seeks.push_back(position);
    if (position < 0) return 1;
    return std::fseek(s->file, position, SEEK_SET) == 0 ? 0 : 1;
}

void stream_close(FileStream* s) {
    std::fclose(s->file);
    --sim::open_streams;
    delete s;
}

}  // namespace pc
