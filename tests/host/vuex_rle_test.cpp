// Run-length encoded images on VUEX.EXE: every escape (end of row, end of
// image, delta, absolute runs with their padding), runs cut at the row's
// end and at the top of the image, a stream cut by the end of the file;
// pixels no run sets show colour 0.
#include <gtest/gtest.h>

#include "tests/host/vuex_fixture.h"
#include "tests/host/vuex_image.h"

namespace {

struct RleCase {
    const char* what;
    int bits, width, height;
    std::vector<uint8_t> stream;
    std::vector<std::vector<int>> rows;   // expected indices, top row first
};

TEST(VuexRle, EscapesAndCuts) {
    const RleCase cases[] = {
        {"RLE8: runs, absolute run with padding, row end, run cut at the row end, delta, image end",
         8, 8, 4,
         {3, 5, 0, 3, 7, 8, 9, 0, 2, 1, 0, 0,   // bottom row
          10, 2, 0, 0,                          // 10 pixels into a row of 8
          0, 2, 3, 1,                           // 3 right, 1 up: the row above is skipped
          2, 4, 0, 1},
         {{0, 0, 0, 4, 4, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 2, 2, 2, 2, 2, 2}, {5, 5, 5, 7, 8, 9, 1, 1}}},
        {"RLE8: rows past the top of the image, no end of image", 8, 8, 2,
         {8, 3, 0, 0, 8, 4, 0, 0, 8, 6, 0, 0},
         {{4, 4, 4, 4, 4, 4, 4, 4}, {3, 3, 3, 3, 3, 3, 3, 3}}},
        {"RLE8: the file ends inside the stream", 8, 8, 2, {4, 7, 6}, {{0, 0, 0, 0, 0, 0, 0, 0}, {7, 7, 7, 7, 0, 0, 0, 0}}},
        {"RLE8: delta past the top ends the image", 8, 4, 2, {2, 9, 0, 2, 0, 5, 4, 1}, {{0, 0, 0, 0}, {9, 9, 0, 0}}},
        {"RLE4: alternating nibbles, absolute runs of odd length and padding, cut at the row end", 4, 8, 2,
         {5, 0x12, 0, 3, 0x34, 0x50, 0, 0,
          0, 5, 0x67, 0x89, 0xA0, 0, 4, 0xBC, 0, 1},
         {{6, 7, 8, 9, 10, 11, 12, 11}, {1, 2, 1, 2, 1, 3, 4, 5}}},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.what);
        vuex_test::ImageSpec s;
        s.bits = c.bits, s.width = c.width, s.height = c.height, s.compression = c.bits == 8 ? 1 : 2;
        std::vector<uint8_t> file = vuex_test::make_headers(s, c.stream.size());
        file.insert(file.end(), c.stream.begin(), c.stream.end());
        vuex_test::Viewer v;
        v.add_file("R.BMP", file);
        v.keyboard().type({0x0D});
        ASSERT_EQ(v.run("R.BMP").code, 0);
        EXPECT_EQ(v.shown_mode(), c.bits == 8 ? 0x13 : 0x12);
        for (int y = 0; y < c.height + 1; ++y)
            for (int x = 0; x < c.width + 2; ++x) {
                int index = y < c.height && x < c.width ? c.rows[y][x] : 0;
                vuex_test::Colour want = vuex_test::table_colour(index);
                vuex_test::Viewer::Rgb got = v.shown_rgb(x, y);
                for (int k = 0; k < 3; ++k) ASSERT_EQ(got.c[k], want[k] & 0xFC) << x << "," << y << " want index " << index;
            }
    }
}

}  // namespace
