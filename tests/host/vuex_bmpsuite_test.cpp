// VUEX.EXE over every file of the public BMP suite (bmpsuite): each file
// is either rejected with the message and exit code 1, or shown with every
// pixel of the screen right.  "Right" is what a decoder written here for
// uncompressed 1-, 2- and 4-bit files makes of it (colour table behind the
// info header, rows bottom-up or top-down, every stored row present, every
// index inside the table); where ImageMagick reads a file too, its pixels
// must agree with that decoder's.  A file that the decoder cannot show
// must be rejected.
//
// The suite is test data outside the repository: VSNAP_BMPSUITE names
// suite.tgz (or a folder of it unpacked); without it, ../shared/bmpsuite/
// beside the source tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>

#include "tests/host/vuex_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string rejected = "\a* Not Sopported File Format !! \r\n";

uint32_t u32(const std::vector<uint8_t>& d, size_t at) {
    return at + 4 <= d.size() ? uint32_t(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24) : 0;
}
uint16_t u16(const std::vector<uint8_t>& d, size_t at) { return at + 2 <= d.size() ? uint16_t(d[at] | d[at + 1] << 8) : 0; }

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The image as the file describes it: width x height colour indices, top
// row first, and the colour table.  Empty when the file is not a complete
// uncompressed image of 1, 2 or 4 bits a pixel in a Windows-style header.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> index;        // width * height
    std::vector<Rgb> table;
    Rgb at(int x, int y) const { return table[index[size_t(y) * width + x]]; }
};

std::optional<Decoded> decode(const std::vector<uint8_t>& d, std::string& why) {
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return why = "not a BMP header", std::nullopt;
    uint32_t offset = u32(d, 10), info = u32(d, 14);
    int32_t width = int32_t(u32(d, 18)), height = int32_t(u32(d, 22));
    uint16_t bits = u16(d, 28);
    uint32_t compression = u32(d, 30), used = u32(d, 46);
    if (info < 40) return why = "OS/2 1.x or short info header", std::nullopt;
    if (bits != 1 && bits != 2 && bits != 4) return why = "bit count " + std::to_string(bits), std::nullopt;
    if (compression != 0) return why = "compression " + std::to_string(compression), std::nullopt;
    if (width <= 0 || height == 0 || height == INT32_MIN) return why = "size", std::nullopt;
    uint64_t table_start = 14ull + info;
    if (offset < table_start) return why = "image data inside the header", std::nullopt;
    uint64_t entries = std::min<uint64_t>((offset - table_start) / 4, 1u << bits);
    if (used && used < entries) entries = used;
    Decoded img;
    img.width = width;
    img.height = height < 0 ? -height : height;
    uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    if (offset + stride * img.height > d.size()) return why = "file ends before its last row", std::nullopt;
    for (uint64_t i = 0; i < entries; ++i) {
        size_t e = size_t(table_start + 4 * i);
        img.table.push_back(Rgb{d[e + 2], d[e + 1], d[e]});
    }
    img.index.resize(size_t(img.width) * img.height);
    for (int k = 0; k < img.height; ++k) {
        int y = height < 0 ? k : img.height - 1 - k;
        const uint8_t* row = &d[size_t(offset + stride * k)];
        for (int x = 0; x < width; ++x) {
            int bit = x * bits;
            uint8_t v = uint8_t(row[bit / 8] >> (8 - bits - bit % 8) & ((1 << bits) - 1));
            if (v >= img.table.size()) return why = "colour index beyond the table", std::nullopt;
            img.index[size_t(y) * img.width + x] = v;
        }
    }
    return img;
}

// ImageMagick's reading of the file as 8-bit RGB, when it reads it.
std::optional<std::vector<uint8_t>> imagemagick_rgb(const fs::path& file, size_t pixels) {
    std::string command = "convert '" + file.string() + "' -depth 8 rgb:- 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p) return std::nullopt;
    std::vector<uint8_t> out;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p.get())) > 0) out.insert(out.end(), buffer, buffer + n);
    if (out.size() != pixels * 3) return std::nullopt;
    return out;
}

bool have_imagemagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

std::vector<uint8_t> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The suite's files, unpacked into a temporary folder when it is the tgz.
class Suite {
public:
    Suite() {
        const char* env = std::getenv("VSNAP_BMPSUITE");
        source_ = env && *env ? fs::path(env) : fs::path(VSNAP_SOURCE_DIR) / ".." / "shared" / "bmpsuite" / "suite.tgz";
        std::error_code ec;
        if (fs::is_directory(source_, ec)) {
            root_ = source_;
        } else if (fs::is_regular_file(source_, ec)) {
            char pattern[] = "/tmp/vuex-bmpsuite-XXXXXX";
            unpacked_ = mkdtemp(pattern);
            std::string command = "tar xzf '" + source_.string() + "' -C '" + unpacked_ + "'";
            if (std::system(command.c_str()) == 0) root_ = unpacked_;
        }
        if (root_.empty()) return;
        for (const auto& e : fs::recursive_directory_iterator(root_))
            if (e.is_regular_file() && e.path().extension() == ".bmp") files_.push_back(e.path());
        std::sort(files_.begin(), files_.end());
    }
    ~Suite() {
        if (!unpacked_.empty()) fs::remove_all(unpacked_);
    }
    const fs::path& source() const { return source_; }
    const std::vector<fs::path>& files() const { return files_; }
    std::string name(const fs::path& p) const { return fs::relative(p, root_).string(); }

private:
    fs::path source_, root_;
    std::string unpacked_;
    std::vector<fs::path> files_;
};

TEST(VuexBmpSuite, EveryFileIsShownRightOrRejected) {
    Suite suite;
    if (suite.files().empty())
        GTEST_SKIP() << "BMP suite not found at " << suite.source() << " (set VSNAP_BMPSUITE to suite.tgz)";
    bool imagemagick = have_imagemagick();
    int shown = 0, refused = 0, agreed = 0;
    std::vector<std::string> shown_names, imagemagick_declined;
    for (const fs::path& file : suite.files()) {
        std::string name = suite.name(file);
        SCOPED_TRACE(name);
        std::vector<uint8_t> data = read_all(file);
        std::string why;
        std::optional<Decoded> want = decode(data, why);

        vuex_test::Viewer v;
        v.add_file("T.BMP", data);
        v.keyboard().type({0x1B});
        sim::RunResult r = v.run("T.BMP");
        if (!want) {
            // Nothing the decoder can show may be shown.
            EXPECT_EQ(r.code, 1) << "shown, but " << why;
            EXPECT_EQ(r.output, rejected);
            EXPECT_FALSE(v.drawn);
            ++refused;
            continue;
        }
        ASSERT_EQ(r.code, 0) << r.output;
        ASSERT_TRUE(v.drawn);
        EXPECT_EQ(v.bios().modes_set.back(), 0x03);
        int screen_w = want->width > 640 || want->height > 480 ? 800 : 640;
        int screen_h = screen_w == 800 ? 600 : 480;
        v.look_at_shown(screen_w);
        sim::Vga& vga = v.vga();
        int wrong = 0;
        for (int y = 0; y < screen_h && wrong < 5; ++y)
            for (int x = 0; x < screen_w && wrong < 5; ++x) {
                uint8_t value = vga.pixel(static_cast<uint16_t>(y * vga.row_bytes()), static_cast<uint16_t>(x));
                bool inside = x < want->width && y < want->height;
                if (!inside) {
                    if (value != 0) ADD_FAILURE() << "outside the image, pixel " << x << "," << y << " is " << int(value), ++wrong;
                    continue;
                }
                const std::array<uint8_t, 3>& dac = vga.dac[vga.attr[value & 0x0F]];
                Rgb c = want->at(x, y);
                std::array<uint8_t, 3> expected{uint8_t(c.r >> 2), uint8_t(c.g >> 2), uint8_t(c.b >> 2)};
                if (dac != expected || value != want->index[size_t(y) * want->width + x]) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": value " << int(value) << ", DAC " << int(dac[0]) << " "
                                  << int(dac[1]) << " " << int(dac[2]) << "; want index "
                                  << int(want->index[size_t(y) * want->width + x]) << ", " << int(expected[0]) << " "
                                  << int(expected[1]) << " " << int(expected[2]);
                    ++wrong;
                }
            }
        ++shown;
        shown_names.push_back(name);
        // The decoder against ImageMagick, where ImageMagick reads the file.
        if (imagemagick) {
            auto seen = imagemagick_rgb(file, size_t(want->width) * want->height);
            if (!seen) {
                imagemagick_declined.push_back(name);
                continue;
            }
            bool same = true;
            for (int y = 0; y < want->height && same; ++y)
                for (int x = 0; x < want->width && same; ++x) {
                    const uint8_t* p = &(*seen)[(size_t(y) * want->width + x) * 3];
                    same = want->at(x, y) == Rgb{p[0], p[1], p[2]};
                }
            EXPECT_TRUE(same) << "ImageMagick reads other pixels";
            agreed += same;
        }
    }
    std::string list;
    for (const std::string& n : shown_names) list += " " + n;
    std::string declined;
    for (const std::string& n : imagemagick_declined) declined += " " + n;
    std::cout << "BMP suite: " << suite.files().size() << " files, " << shown << " shown," << list << "; " << refused
              << " rejected; ImageMagick "
              << (imagemagick ? "agrees on " + std::to_string(agreed) + ", does not read" + declined : "not found")
              << "\n";
    RecordProperty("shown", shown);
    RecordProperty("rejected", refused);
    // The suite's plain 1-, 2- and 4-bit files are among those shown.
    for (const char* good : {"g/pal1.bmp", "g/pal1bg.bmp", "g/pal1wb.bmp", "g/pal4.bmp", "g/pal4gs.bmp", "q/pal2.bmp"})
        EXPECT_NE(std::find(shown_names.begin(), shown_names.end(), good), shown_names.end()) << good;
}

}  // namespace
