// libFuzzer target: arbitrary bytes as the file VUEX is given, on the
// simulated PC, for the parts of VUEX that are built natively: the header
// check (with its colour-table and completeness reads), the dump and the
// drawing values.  The drawing itself runs the real-mode row conversion
// and is checked by the host tests on the core, not here.  For each
// accepted input the values must keep every row inside the row and plane
// buffers and every read inside the image data.
// Built by scripts/fuzz.sh with AddressSanitizer and UBSan; never in CI.
#include <stdint.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/dos.h"
#include "platform/sim/file_stream.h"
#include "viewer/header.h"
#include "viewer/layout.h"

namespace {

std::string folder;

constexpr uint16_t row_buffer_bytes = 1024;
constexpr uint16_t plane_buffer_bytes = 100;

void check_layout(const BmpHeader& h, const vuex::ScreenGeometry& g, size_t size) {
    int16_t w = vuex::drawn_width(h, g);
    int16_t rows = vuex::drawn_rows(h, g);
    uint16_t nb = vuex::plane_bytes(w);
    if (w < 1 || rows < 1 || nb > plane_buffer_bytes || 4 * nb > row_buffer_bytes) std::abort();
    if (rows > static_cast<int16_t>(g.screen_rows)) std::abort();
    int32_t length = vuex::stored_row_length(h);
    if (h.biBitCount * nb > length) std::abort();   // the bytes read lie inside the stored row
    for (int16_t y : {int16_t(0), int16_t(rows - 1)}) {
        int32_t at = vuex::stored_row_position(h, length, y);
        if (at < static_cast<int32_t>(h.bfOffBits) || static_cast<size_t>(at) + static_cast<size_t>(length) > size) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) {
        char pattern[] = "/dev/shm/vuex-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        sim::set_file_folder(folder);
    }
    std::string path = folder + "/F.BMP";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    sim::boot();
    sim::load_program({});
    if (vuex::read_header("F.BMP") == 0) {
        vuex::dump_header();
        const BmpHeader& h = vuex::bmp_header();
        for (vuex::ScreenGeometry g : {vuex::ScreenGeometry{80, 480, 80, 0}, vuex::ScreenGeometry{100, 600, 100, 0},
                                       vuex::ScreenGeometry{132, 600, 132, 0}})
            check_layout(h, g, size);
    }
    if (sim::open_stream_count() != 0) std::abort();
    sim::stream_seeks().clear();
    return 0;
}
