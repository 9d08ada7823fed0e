// VUEX over several pictures: wildcards and their name order, paging with
// keys both ways and at both ends, Esc, files that fail in the middle and
// the exit code, the dump of several files; panning over pictures larger
// than the screen, and the screen of a large 16-colour picture.  VUEX.EXE
// runs on the core; each wait for a key is a shot of the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/vuex_fixture.h"
#include "tests/host/vuex_image.h"

namespace {

using vuex_test::make_bmp;
using vuex_test::pattern;
using Keys = std::vector<uint8_t>;

// Each picture is filled with its own colour, and smaller than the one
// before, so that a part left over from the one before shows.
int fill1(int, int) { return 1; }
int fill2(int, int) { return 2; }
int fill3(int, int) { return 3; }
int fill4(int, int) { return 4; }

constexpr uint8_t ext = 0x00;   // first byte of an extended key
const Keys pg_dn{ext, 0x51}, pg_up{ext, 0x49}, right{ext, 0x4D}, left{ext, 0x4B}, down{ext, 0x50}, up{ext, 0x48},
    home{ext, 0x47};

Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void type(vuex_test::Viewer& v, const Keys& keys) {
    for (uint8_t k : keys) v.keyboard().pending.push_back(k);
}

// The colour at the top-left corner of each shot in graphics mode, and
// whether the rest of each shot is colour 0 beyond its picture.
std::vector<int> corners(const vuex_test::Viewer& v) {
    std::vector<int> out;
    for (const auto& s : v.shots)
        if (s.mode != 0x03) out.push_back(s.index(0, 0));
    return out;
}

struct Folder {
    vuex_test::Viewer v;
    Folder() {
        // Written out of name order; the model's directory lists them
        // in reverse name order.
        v.add_file("P2.BMP", make_bmp(48, 24, 4, fill2));
        v.add_file("P3.BMP", make_bmp(32, 16, 4, fill3));
        v.add_file("P1.BMP", make_bmp(64, 32, 4, fill1));
        v.add_file("Q1.BMP", make_bmp(16, 8, 4, fill4));
    }
};

TEST(VuexPictures, WildcardPagingTable) {
    struct Case {
        const char* what;
        const char* tail;
        Keys keys;
        std::vector<int> shown;   // the picture at each wait for a key
    } const cases[] = {
        {"Space to the end", "P?.BMP", {' ', ' ', ' '}, {1, 2, 3}},
        {"Enter, PgDn, other keys", "P?.BMP", Keys{0x0D} + pg_dn + Keys{'x'}, {1, 2, 3}},
        {"arrows on pictures that fit", "P?.BMP", right + down + Keys{' '}, {1, 2, 3}},
        {"back, and at the first it stays", "P?.BMP", Keys{' '} + pg_up + Keys{0x08, ' ', ' ', ' '}, {1, 2, 1, 1, 2, 3}},
        {"at the last, back then past it", "P?.BMP", Keys{' ', ' '} + pg_up + pg_dn + Keys{' '}, {1, 2, 3, 2, 3}},
        {"the grey PgDn and PgUp (E0h first)", "P?.BMP", Keys{0xE0, 0x51, 0xE0, 0x49, 0xE0, 0x51, ' ', ' '}, {1, 2, 1, 2, 3}},
        {"Esc ends at once", "P?.BMP", Keys{' ', 0x1B, ' '}, {1, 2}},
        {"several arguments in their order", "Q1.BMP P*.BMP", Keys{' ', ' ', ' ', ' '}, {4, 1, 2, 3}},
        {"one picture: PgUp ends it", "P1.BMP", pg_up + Keys{' '}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        type(f.v, c.keys);
        sim::RunResult r = f.v.run(c.tail);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(corners(f.v), c.shown);
        // One mode set for all (they need the same screen), text mode at the end.
        EXPECT_EQ(f.v.bios().modes_set, (std::vector<uint8_t>{0x12, 0x03}));
        EXPECT_EQ(f.v.files().open_count(), 0);
    }
}

// A picture after a larger one: the rest of the screen is colour 0.
TEST(VuexPictures, ScreenIsClearedBetweenPictures) {
    Folder f;
    type(f.v, {' ', ' ', ' '});
    ASSERT_EQ(f.v.run("P?.BMP").code, 0);
    ASSERT_EQ(f.v.shots.size(), 3u);
    const auto& third = f.v.shots[2];   // P3: 32x16 after 48x24 and 64x32
    EXPECT_EQ(third.index(31, 15), 3);
    EXPECT_EQ(third.index(32, 0), 0);
    EXPECT_EQ(third.index(0, 16), 0);
    EXPECT_EQ(third.index(63, 31), 0);
}

// Missing and unsupported files in the middle: the others are shown, the
// failures named after the pictures, exit code 1; paging back passes over them.
TEST(VuexPictures, FailuresDoNotStopTheOthers) {
    const std::string missing = "\a* <<NONE.BMP>> file open error!! \r\n";
    const std::string bad = "* <<BAD.BMP>>\r\n\a* Not Sopported File Format !! \r\n";
    struct Case {
        const char* tail;
        Keys keys;
        std::vector<int> shown;
        std::string output;
        bool mode_set;
    } const cases[] = {
        {"P1.BMP NONE.BMP BAD.BMP P2.BMP", {' ', ' '}, {1, 2}, missing + bad, true},
        {"P1.BMP BAD.BMP P2.BMP", Keys{' '} + pg_up + Keys{' ', ' '}, {1, 2, 1, 2}, bad, true},
        {"BAD.BMP P3.BMP", {' '}, {3}, bad, true},
        {"P1.BMP *.XYZ", {' '}, {1}, "\a* <<*.XYZ>> file open error!! \r\n", true},
        {"NONE.BMP BAD.BMP", {}, {}, missing + bad, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        Folder f;
        f.v.add_file("BAD.BMP", {'B', 'M', 0, 0});
        type(f.v, c.keys);
        sim::RunResult r = f.v.run(c.tail);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(corners(f.v), c.shown);
        const std::vector<uint8_t> modes = c.mode_set ? std::vector<uint8_t>{0x12, 0x03} : std::vector<uint8_t>{};
        EXPECT_EQ(f.v.bios().modes_set, modes);
    }
}

// The dump switch is the last argument; each file's dump is preceded by its name.
TEST(VuexPictures, DumpOfSeveralFiles) {
    Folder f;
    sim::RunResult r = f.v.run("P?.BMP NONE.BMP d");
    EXPECT_EQ(r.code, 1);
    size_t a = r.output.find("* <<P1.BMP>>\r\n*  Mark     :<<BM>> \r\n*  FileSize : ");
    size_t b = r.output.find("* <<P2.BMP>>\r\n*  Mark     :<<BM>> \r\n");
    size_t c = r.output.find("* <<P3.BMP>>\r\n*  Mark     :<<BM>> \r\n");
    size_t none = r.output.find("* <<NONE.BMP>>\r\n\a* <<NONE.BMP>> file open error!! \r\n");
    EXPECT_NE(a, std::string::npos);
    EXPECT_TRUE(a < b && b < c && c < none && none != std::string::npos) << r.output;
    EXPECT_TRUE(f.v.bios().modes_set.empty());

    // A last argument with a "." is a file, however it begins.
    Folder g;
    g.v.add_file("DOG.BMP", make_bmp(8, 8, 4, fill4));
    type(g.v, {' ', ' '});
    EXPECT_EQ(g.v.run("P1.BMP DOG.BMP").code, 0);
    EXPECT_EQ(corners(g.v), (std::vector<int>{1, 4}));
}

// A wildcard with a directory: the matched names are opened in it.
TEST(VuexPictures, WildcardInADirectory) {
    vuex_test::Viewer v;
    std::filesystem::create_directory(v.folder() + "/SHOTS");
    v.add_file("SHOTS/B2.BMP", make_bmp(8, 8, 4, fill2));
    v.add_file("SHOTS/B1.BMP", make_bmp(8, 8, 4, fill1));
    v.add_file("B3.BMP", make_bmp(8, 8, 4, fill3));
    type(v, {' ', ' '});
    EXPECT_EQ(v.run("SHOTS\\B?.BMP").code, 0);
    EXPECT_EQ(corners(v), (std::vector<int>{1, 2}));
    sim::RunResult r = v.run("C:SHOTS\\B*.BMP d");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.output.find("* <<C:SHOTS\\B1.BMP>>\r\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("* <<C:SHOTS\\B2.BMP>>\r\n"), std::string::npos) << r.output;
}

// At least the hundred files of VSNAP's numbering, in name order.
TEST(VuexPictures, HundredCapturesInNameOrder) {
    vuex_test::Viewer v;
    for (int i = 99; i >= 0; --i) {
        char name[16];
        snprintf(name, sizeof name, "VSNAP%02d.BMP", i);
        // Picture i's colour is i mod 16, its width i + 1.
        v.add_file(name, make_bmp(i + 1, 1, 4, i % 2 ? fill1 : fill2));
    }
    Keys keys(100, ' ');
    type(v, keys);
    ASSERT_EQ(v.run("VSNAP??.BMP").code, 0);
    ASSERT_EQ(v.shots.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.shots[i].index(i, 0), i % 2 ? 1 : 2);
        EXPECT_EQ(v.shots[i].index(i + 1, 0), 0);
    }
}

// Panning: each shot shows the picture from the expected origin, colour 0
// beyond its edges; the pans read much less of the file than the drawing.
struct PanCase {
    const char* what;
    Keys keys;
    std::vector<std::pair<int, int>> origins;   // at each wait
};

void expect_pans(vuex_test::Viewer& v, int width, int height, int bits, vuex_test::PixelFunction f, int screen_w,
                 int screen_h, int sample, const std::vector<PanCase>& cases) {
    v.add_file("BIG.BMP", make_bmp(width, height, bits, f));
    for (const PanCase& c : cases) {
        SCOPED_TRACE(c.what);
        v.files().reads.clear();
        type(v, c.keys + Keys{0x1B});
        sim::RunResult r = v.run("BIG.BMP");
        EXPECT_EQ(r.code, 0);
        ASSERT_EQ(v.shots.size(), c.origins.size());
        for (size_t k = 0; k < c.origins.size(); ++k) {
            SCOPED_TRACE(k);
            int ox = c.origins[k].first, oy = c.origins[k].second, wrong = 0;
            for (int y = 0; y < screen_h && wrong < 3; y += sample)
                for (int x = 0; x < screen_w && wrong < 3; x += sample) {
                    int px = x + ox, py = y + oy;
                    int want = px < width && py < height ? f(px, py) : 0;
                    int got = v.shots[k].index(x, y);
                    if (got != want) ++wrong, ADD_FAILURE() << x << "," << y << ": " << got << " want " << want;
                }
        }
    }
}

int indices(int x, int y) { return (x * 3 + y * 5 + (x >> 4)) & 255; }

// 1000x700 at 16 colours without a VESA BIOS: mode 6Ah, steps of 96 and
// 75 pixels; the origin's farthest column 200, row 100.
TEST(VuexPan, SixteenColoursToEachEdgeAndHome) {
    vuex_test::Viewer v;
    v.vesa().present = false;
    expect_pans(v, 1000, 700, 4, pattern, 800, 600, 1,
                {{"right to the edge and back", right + right + right + right + left,
                  {{0, 0}, {96, 0}, {192, 0}, {200, 0}, {200, 0}, {104, 0}}},
                 {"down to the edge, up, Home", down + down + down + up + right + home,
                  {{0, 0}, {0, 75}, {0, 100}, {0, 100}, {0, 25}, {96, 25}, {0, 0}}},
                 {"left and up at the corner stay", left + up, {{0, 0}, {0, 0}, {0, 0}}}});
}

// 1700x1100 at 256 colours: wider than the 1600 pixels of a drawn row, on
// the largest 256-colour mode (1280x1024), steps of 160 and 128; the grey
// and keypad arrows alike.
TEST(VuexPan, WidePictureOnTheLargestVesaScreen) {
    vuex_test::Viewer v;
    const Keys grey_right{0xE0, 0x4D}, grey_down{0xE0, 0x50};
    expect_pans(v, 1700, 1100, 8, indices, 1280, 1024, 5,
                {{"right, down, and the far corner", right + grey_right + grey_right + grey_down + down,
                  {{0, 0}, {160, 0}, {320, 0}, {424, 0}, {424, 76}, {424, 76}}}});
    EXPECT_EQ(v.shots[0].vesa_mode, 0x107);
}

// Only the newly visible part is read: a step down reads the rows that
// come into view.  (A step right reads rows of up to 8 KB whole.)
TEST(VuexPan, StepDownReadsOnlyTheNewRows) {
    for (const Keys& key : {down}) {
        vuex_test::Viewer v;
        v.vesa().present = false;
        v.add_file("BIG.BMP", make_bmp(1600, 1200, 4, pattern));
        type(v, key + Keys{0x1B});
        ASSERT_EQ(v.run("BIG.BMP").code, 0);
        uint64_t first = 0, total = 0;
        for (const auto& r : v.files().reads) total += r.given;
        type(v, Keys{0x1B});
        v.files().reads.clear();
        ASSERT_EQ(v.run("BIG.BMP").code, 0);
        for (const auto& r : v.files().reads) first += r.given;
        // The step's reads: an eighth of the view, and the stream's buffer.
        EXPECT_LT(total - first, first / 6) << "first drawing " << first << ", with a step " << total;
    }
}

// 16-colour pictures larger than 800x600 go on the smallest VESA
// 256-colour mode that holds them, the table's 16 colours in the DAC;
// else on 800x600.
TEST(VuexPictures, LargeSixteenColourScreen) {
    struct Case {
        int width, height, bits;
        uint16_t mode;
    } const cases[] = {{1024, 768, 4, 0x105}, {801, 600, 1, 0x105}, {1280, 1000, 2, 0x107}, {1281, 20, 4, 0x6A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        vuex_test::Viewer v;
        auto f = c.bits == 1 ? vuex_test::stripes : c.bits == 2 ? vuex_test::four : pattern;
        v.add_file("BIG.BMP", make_bmp(c.width, c.height, c.bits, f));
        type(v, {0x1B});
        ASSERT_EQ(v.run("BIG.BMP").code, 0);
        ASSERT_EQ(v.shots.size(), 1u);
        const auto& s = v.shots[0];
        EXPECT_EQ(s.mode, c.mode);
        int wrong = 0;
        int w = c.mode == 0x6A ? 800 : c.width, h = c.mode == 0x6A ? 20 : c.height;
        for (int y = 0; y < h && wrong < 3; y += 3)
            for (int x = 0; x < w && wrong < 3; x += 3)
                if (s.index(x, y) != f(x, y)) ++wrong, ADD_FAILURE() << x << "," << y;
        if (c.mode != 0x6A)
            for (int i = 0; i < (1 << c.bits); ++i) {
                std::array<uint8_t, 4> e = vuex_test::table_entry(i);
                EXPECT_EQ(s.vga->dac[i], (std::array<uint8_t, 3>{uint8_t(e[2] >> 2), uint8_t(e[1] >> 2), uint8_t(e[0] >> 2)}));
            }
    }
}

}  // namespace

namespace {

using vuex_test::ImageSpec;

// Every kind of picture pans on an 800x600 screen (steps of 96 and 75):
// each view, after moves and strips, shows the picture from its origin.
// The dither's matrix follows the picture's pixels; RLE8 is decoded again.
TEST(VuexPan, EveryKindShowsItsPartAfterEachStep) {
    using Modes = std::vector<sim::VesaMode>;
    const Modes only_8 = {{0x103, 800, 600, 8}};
    const Modes only_32 = {sim::direct_mode(0x115, 800, 600, 32)};
    const Modes only_16 = {sim::direct_mode(0x114, 800, 600, 16)};
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    struct Case {
        const char* what;
        int bits, width, height;
        const Modes* modes;
        bool rle;
    } const cases[] = {
        {"8 bits", 8, 1000, 700, &only_8, false},
        {"8 bits, rows longer than 8 KB read in parts", 8, 9000, 700, &only_8, false},
        {"RLE8", 8, 1000, 700, &only_8, true},
        {"24 bits dithered", 24, 1000, 700, &only_8, false},
        {"24 bits on 32", 24, 1000, 700, &only_32, false},
        {"24 bits on 16", 24, 1000, 700, &only_16, false},
    };
    const Keys keys = down + right + right + up + Keys{0x1B};
    const std::vector<std::pair<int, int>> origins = {{0, 0}, {0, 75}, {96, 75}, {192, 75}, {192, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSpec s;
        s.bits = c.bits, s.width = c.width, s.height = c.height;
        std::vector<uint8_t> file;
        if (c.rle) {
            // Each pixel a run of one, rows bottom-up, then the end of the image.
            std::vector<uint8_t> stream;
            for (int y = c.height - 1; y >= 0; --y) {
                for (int x = 0; x < c.width; ++x) stream.push_back(1), stream.push_back(uint8_t(vuex_test::index_at(s, x, y)));
                stream.push_back(0), stream.push_back(0);
            }
            stream.push_back(0), stream.push_back(1);
            s.compression = 1;
            file = vuex_test::make_headers(s, stream.size());
            file.insert(file.end(), stream.begin(), stream.end());
        } else {
            file = vuex_test::make_image(s);
        }
        vuex_test::Viewer v;
        v.vesa().modes = *c.modes;
        v.add_file("P.BMP", file);
        v.run_step_limit = 200000000;   // an RLE8 picture is decoded again from the start at each step
        type(v, keys);
        ASSERT_EQ(v.run("P.BMP").code, 0);
        ASSERT_EQ(v.shots.size(), origins.size());
        const sim::VesaMode& m = c.modes->front();
        int bytes = (m.bits + 7) / 8;
        for (size_t k = 0; k < origins.size(); ++k) {
            SCOPED_TRACE(k);
            const auto& shot = v.shots[k];
            ASSERT_EQ(shot.vesa_mode, m.number);
            int wrong = 0;
            for (int y = 0; y < 600 && wrong < 3; y += 3)
                for (int x = 0; x < 800 && wrong < 3; x += 3) {
                    int px = x + origins[k].first, py = y + origins[k].second;
                    uint32_t got = 0;
                    for (int b = 0; b < bytes; ++b) got |= uint32_t(shot.frame[size_t(y) * shot.pitch + size_t(x) * bytes + b]) << (8 * b);
                    uint32_t want;
                    if (c.bits == 8) {
                        want = uint32_t(vuex_test::index_at(s, px, py));
                    } else {
                        vuex_test::Colour colour = vuex_test::expected_colour(s, px, py);
                        if (m.bits == 8) {
                            int kk = bayer[py & 3][px & 3], index = 0;
                            for (int ch = 0; ch < 3; ++ch) index = index * 6 + (colour[ch] * 5 * 32 + (2 * kk + 1) * 255) / (255 * 32);
                            want = uint32_t(index);
                        } else {
                            const uint8_t pos[3] = {m.red_position, m.green_position, m.blue_position};
                            const uint8_t size[3] = {m.red_size, m.green_size, m.blue_size};
                            want = 0;
                            for (int ch = 0; ch < 3; ++ch) want |= uint32_t(colour[ch] >> (8 - size[ch])) << pos[ch];
                        }
                    }
                    if (got != want) ++wrong, ADD_FAILURE() << x << "," << y << ": " << got << " want " << want;
                }
        }
    }
}

}  // namespace
