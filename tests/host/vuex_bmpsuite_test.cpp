// VUEX.EXE over every file of the public BMP suite (bmpsuite): each file
// is either rejected with the message and exit code 1 (the video mode
// untouched), or shown and the text mode set back.  Every file of the
// suite's g/ folder (the good ones) is shown, and each shown g/ and q/
// file with every pixel as ImageMagick decodes it, to the precision of
// the screen and of the file's own colour channels.  The b/ (bad) files
// have no right picture: they must be rejected or shown cleanly.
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

// ImageMagick's size of the picture: width and height.
std::optional<std::pair<int, int>> imagemagick_size(const fs::path& file) {
    std::string command = "identify -format '%w %h' '" + file.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    int w = 0, h = 0;
    if (!p || std::fscanf(p.get(), "%d %d", &w, &h) != 2 || w <= 0 || h <= 0) return std::nullopt;
    return std::make_pair(w, h);
}

// The screen's size in the mode VUEX showed the picture in.
std::pair<int, int> screen_size(vuex_test::Viewer& v) {
    uint16_t mode = v.shown_mode();
    if (const sim::VesaMode* m = v.vesa().find(mode)) return {m->width, m->height};
    if (mode == 0x13) return {320, 200};
    if (mode == 0x6A) return {800, 600};
    return {640, 480};
}

// Bits of each colour channel in a 16- or 32-bit file (8 otherwise).
std::array<int, 3> channel_bits(const std::vector<uint8_t>& d) {
    std::array<int, 3> bits{8, 8, 8};
    uint16_t count = u16(d, 28);
    if (count != 16 && count != 32) return bits;
    for (int c = 0; c < 3; ++c) {
        uint32_t mask = u32(d, 30) == 3 ? u32(d, 54 + 4 * c) : count == 16 ? 0x1Fu << (10 - 5 * c) : 0xFFu << (16 - 8 * c);
        int n = 0;
        for (; mask; mask >>= 1) n += mask & 1;
        bits[c] = n;
    }
    return bits;
}

// ImageMagick reads these otherwise than their format says: the 64-byte
// OS/2 2.x header's picture comes out with its first colours black where
// the suite's reference (g/pal8.bmp) and VUEX show red.
const char* const imagemagick_differs[] = {"q/pal8os2v2.bmp", "q/pal8os2v2-sz.bmp"};

TEST(VuexBmpSuite, EveryFileIsShownRightOrRejected) {
    Suite suite;
    if (suite.files().empty())
        GTEST_SKIP() << "BMP suite not found at " << suite.source() << " (set VSNAP_BMPSUITE to suite.tgz)";
    if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick (convert) not found";
    int shown = 0, refused = 0;
    std::string shown_list, refused_list, unverified;
    for (const fs::path& file : suite.files()) {
        std::string name = suite.name(file);
        SCOPED_TRACE(name);
        vuex_test::Viewer v;
        v.add_file("T.BMP", read_all(file));
        v.keyboard().type({0x1B});
        sim::RunResult r = v.run("T.BMP");
        EXPECT_EQ(v.bios().modes_set.empty() ? 0x03 : v.bios().modes_set.back(), 0x03);
        EXPECT_EQ(v.frame().writes_outside, 0u);
        if (r.code != 0) {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.output, rejected);
            EXPECT_FALSE(v.drawn);
            EXPECT_TRUE(v.bios().modes_set.empty()) << "a rejected file changed the video mode";
            EXPECT_NE(name.rfind("g/", 0), 0u) << "a good file rejected";
            ++refused, refused_list += " " + name;
            continue;
        }
        ASSERT_TRUE(v.drawn);
        ++shown, shown_list += " " + name;
        if (name.rfind("b/", 0) == 0) continue;
        if (std::find_if(std::begin(imagemagick_differs), std::end(imagemagick_differs),
                         [&](const char* n) { return name == n; }) != std::end(imagemagick_differs))
            continue;
        std::array<int, 3> file_bits = channel_bits(read_all(file));
        auto size = imagemagick_size(file);
        auto rgb = size ? imagemagick_rgb(file, size_t(size->first) * size->second) : std::nullopt;
        if (!rgb) {
            // Nothing to compare with (ImageMagick reads no 2-bit file, for one).
            EXPECT_NE(name.rfind("g/", 0), 0u) << "ImageMagick does not read a good file";
            unverified += " " + name;
            continue;
        }
        auto [sw, sh] = screen_size(v);
        int w = std::min(size->first, sw), h = std::min(size->second, sh), wrong = 0;
        for (int y = 0; y < h && wrong < 5; ++y)
            for (int x = 0; x < w && wrong < 5; ++x) {
                vuex_test::Viewer::Rgb got = v.shown_rgb(x, y);
                const uint8_t* want = &(*rgb)[(size_t(y) * size->first + x) * 3];
                for (int c = 0; c < 3; ++c)
                    if (std::abs(got.c[c] - want[c]) > (256 >> std::min(got.bits[c], file_bits[c]))) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << got.c[c] << ", ImageMagick "
                                      << int(want[c]) << " (mode " << std::hex << v.shown_mode() << std::dec << ")";
                        ++wrong;
                        break;
                    }
            }
    }
    std::cout << "BMP suite: " << suite.files().size() << " files, " << shown << " shown:" << shown_list << "\n"
              << refused << " rejected:" << refused_list << "\n"
              << "shown, not read by ImageMagick:" << unverified << "\n";
    RecordProperty("shown", shown);
    RecordProperty("rejected", refused);
}

}  // namespace
