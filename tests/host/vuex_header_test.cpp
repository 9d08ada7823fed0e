// VUEX's entry, header acceptance and dump: VUEX.EXE run as a whole
// program on the simulated PC's core.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/host/vuex_fixture.h"
#include "tests/host/vuex_image.h"

namespace {

using vuex_test::bytes_of;
using vuex_test::capture_header;
using vuex_test::with_image;

// Runs the viewer on headers built field by field and checks what a user would notice: exit code,
// text output, video modes set, keys taken and files left open. Most tests create a Viewer, add a
// file, queue a key if a picture will be shown, then run a command line and read the recorded
// results. The files, keys and BIOS state must be in place before the run. Dump runs serve to test
// header acceptance because they need no key and leave the video mode alone.
const std::string rejected = "\a* Not Sopported File Format !! \r\n";

// One row of the acceptance table: `what` names the failing case in the trace, `file` holds the
// complete bytes to write to disk, and `accepted` chooses between a dump with exit code 0 and the
// rejection message with exit code 1.
struct AcceptCase {
    const char* what;
    std::vector<uint8_t> file;
    bool accepted;
};

// The bit count and bfSize are overwritten after the header is built, so the other fields keep
// what capture_header gave them. The two can therefore disagree with the rest of the header, which
// is what the limit cases need.
BmpHeader with_bits(uint16_t bits, uint32_t size) {
    BmpHeader h = capture_header(64, 8, 4);
    h.biBitCount = bits;
    h.bfSize = size;
    return h;
}

// The header is taken by value, so one base such as `small` or `rle` serves many rows without a
// change leaking from one to the next. The parameter is a plain function pointer: only lambdas
// without captures convert to it.
BmpHeader changed(BmpHeader h, void (*change)(BmpHeader&)) {
    change(h);
    return h;
}

// For 1, 2 and 4 bits the smallest accepted bfSize is the 14-byte file header, the 40-byte info
// header and a full table of 4-byte entries: 54 + 2 * 4 = 62, 54 + 4 * 4 = 70 and 54 + 16 * 4 =
// 118. Each limit is tried with one byte less as well. From 8 bits up a bfSize of 0 passes. Rows
// for unsupported depths use a large bfSize, so that the size cannot be the reason for the
// rejection.
std::vector<AcceptCase> accept_cases() {
    BmpHeader not_bm = capture_header(640, 480);
    not_bm.bfType = 0x4142;   // "BA"
    BmpHeader rle = capture_header(640, 480);
    // Compression 2 is RLE4, which fits the 4 bits of the capture header. The rows below change
    // one field at a time: a negative height, or compression 1 (RLE8), which belongs to 8 bits.
    rle.biCompression = 2;
    BmpHeader high_compression = capture_header(640, 480);
    // The low 16 bits are 0, so a check of the low word alone would take this for an uncompressed
    // file. The row holds the program to comparing the full 32 bits.
    high_compression.biCompression = 0x10000;
    BmpHeader small = capture_header(16, 4);
    std::vector<uint8_t> complete = with_image(small);
    // Only the last byte of image data is missing; the header and table stay whole, so the file
    // must still be accepted.
    std::vector<uint8_t> one_byte_short(complete.begin(), complete.end() - 1);
    return {
        {"capture of 640x480", with_image(capture_header(640, 480)), true},
        {"0 bits", with_image(with_bits(0, 58)), false},
        {"1 bit, bfSize 62", with_image(with_bits(1, 62)), true},
        {"1 bit, bfSize 61", with_image(with_bits(1, 61)), false},
        {"2 bits, bfSize 70", with_image(with_bits(2, 70)), true},
        {"2 bits, bfSize 69", with_image(with_bits(2, 69)), false},
        {"3 bits", with_image(with_bits(3, 1000000)), false},
        {"4 bits, bfSize 118", with_image(with_bits(4, 118)), true},
        {"4 bits, bfSize 117", with_image(with_bits(4, 117)), false},
        {"5 bits", with_image(with_bits(5, 1000000)), false},
        {"8 bits, any bfSize", with_image(with_bits(8, 0)), true},
        {"16 bits", with_image(with_bits(16, 0)), true},
        {"24 bits", with_image(with_bits(24, 0)), true},
        {"32 bits", with_image(with_bits(32, 0)), true},
        {"64 bits", with_image(with_bits(64, 1000000)), false},
        {"bit count 0x8004", with_image(with_bits(0x8004, 1000000)), false},
        {"RLE4", with_image(rle), true},
        {"RLE4, top-down", with_image(changed(rle, [](BmpHeader& h) { h.biHeight = -480; })), false},
        {"RLE8 on 4 bits", with_image(changed(rle, [](BmpHeader& h) { h.biCompression = 1; })), false},
        {"RLE8", with_image(changed(with_bits(8, 0), [](BmpHeader& h) { h.biCompression = 1; })), true},
        {"RLE4 on 8 bits", with_image(changed(with_bits(8, 0), [](BmpHeader& h) { h.biCompression = 2; })), false},
        {"bitfields on 16 bits", with_image(changed(with_bits(16, 0), [](BmpHeader& h) { h.biCompression = 3; })), true},
        {"bitfields on 32 bits", with_image(changed(with_bits(32, 0), [](BmpHeader& h) { h.biCompression = 3; })), true},
        {"bitfields on 24 bits", with_image(changed(with_bits(24, 0), [](BmpHeader& h) { h.biCompression = 3; })), false},
        {"bitfields on 8 bits", with_image(changed(with_bits(8, 0), [](BmpHeader& h) { h.biCompression = 3; })), false},
        {"JPEG (4)", with_image(changed(with_bits(24, 0), [](BmpHeader& h) { h.biCompression = 4; })), false},
        {"PNG (5)", with_image(changed(with_bits(24, 0), [](BmpHeader& h) { h.biCompression = 5; })), false},
        {"compression beyond 16 bits", with_image(high_compression), false},
        {"not BM", with_image(not_bm), false},
        {"empty file", {}, false},
        // Whatever follows an accepted header: nothing of it is needed to
        // dump, and the display draws what is there.
        {"header alone", bytes_of(small), true},
        {"complete 16x4", complete, true},
        {"one byte short", one_byte_short, true},
        {"image data at 4 GB - 256", with_image(changed(small, [](BmpHeader& h) { h.bfOffBits = 0xFFFFFF00; })), true},
        {"height 2^31", with_image(changed(small, [](BmpHeader& h) { h.biHeight = INT32_MIN; })), true},
        // Sizes no image has, and info headers of other sizes.
        {"width 0", with_image(changed(small, [](BmpHeader& h) { h.biWidth = 0; })), false},
        {"width -16", with_image(changed(small, [](BmpHeader& h) { h.biWidth = -16; })), false},
        {"height 0", with_image(changed(small, [](BmpHeader& h) { h.biHeight = 0; })), false},
        {"12-byte header whose 16-bit height is 0", with_image(changed(small, [](BmpHeader& h) { h.biSize = 12; })), false},
        {"12-byte header, 16 x 4", with_image(changed(small, [](BmpHeader& h) { h.biSize = 12, h.biWidth = 4 << 16 | 16, h.biHeight = 4 << 16 | 1; })), true},
        {"39-byte header", with_image(changed(small, [](BmpHeader& h) { h.biSize = 39; })), false},
        {"64-byte header (OS/2 2.x)", with_image(changed(small, [](BmpHeader& h) { h.biSize = 64; })), true},
        {"V4 header", with_image(changed(small, [](BmpHeader& h) { h.biSize = 108, h.bfOffBits = 186; })), true},
        {"125-byte header", with_image(changed(small, [](BmpHeader& h) { h.biSize = 125; })), false},
    };
}

// Both outcomes are checked for leftovers: no file handle may stay open and no video mode may have
// been set, whether the header was dumped or refused. A new Viewer for each row keeps files and
// recorded modes from carrying over.
TEST(VuexHeader, AcceptanceTable) {
    for (const AcceptCase& c : accept_cases()) {
        SCOPED_TRACE(c.what);
        vuex_test::Viewer v;
        v.add_file("TEST.BMP", c.file);
        // The name is given in lower case while the file was added in upper case, so the run also
        // relies on DOS names ignoring case.
        sim::RunResult r = v.run("test.bmp d");
        if (c.accepted) {
            EXPECT_EQ(r.code, 0);
            // rfind with position 0 can match only at the very start, so this is a prefix test:
            // nothing may be printed before the first dump line.
            EXPECT_EQ(r.output.rfind("*  Mark     :<<", 0), 0u) << r.output;
        } else {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.output, rejected);
        }
        EXPECT_EQ(v.files().open_count(), 0);
        EXPECT_TRUE(v.bios().modes_set.empty());
    }
}

// The same Viewer serves both runs, with and without the dump switch. The check of modes_set after
// the loop therefore covers both: a missing file must be noticed before the screen is switched.
TEST(VuexHeader, MissingFileIsAnOpenError) {
    vuex_test::Viewer v;
    for (const char* tail : {"NOFILE.BMP", "NOFILE.BMP d"}) {
        sim::RunResult r = v.run(tail);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.output, "\a* <<NOFILE.BMP>> file open error!! \r\n");
    }
    EXPECT_TRUE(v.bios().modes_set.empty());
}

// The whole text is compared, spaces and line ends included, so a change to the banner or the
// usage lines has to be made here too. Calling the program without arguments counts as a failure,
// hence exit code 1.
TEST(VuexHeader, NoArgumentPrintsBannerAndUsage) {
    vuex_test::Viewer v;
    sim::RunResult r = v.run("");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output,
              "*                      Torvanelworks VUEX Ver 0.6\r\n"
              "* このプログラムは、２色、１６色ＢＭＰファイルをＶＧＡ画面で表示します。\r\n"
              "* 使用方法 \r\n"
              "* C>VUEX bmpname \r\n"
              "*     bmpname : BMP ファイル名、拡張子も含む。\r\n"
              "* C>VUEX bmpname ... [d] \r\n"
              "*     bmpname : いくつでも、ワイルドカード（* ?）も使えます。\r\n"
              "*     d       : 最後に付けると、ヘッダを表示します。\r\n"
              "* キー操作 \r\n"
              "*     Space, Enter, PgDn : 次の画像    PgUp, BackSpace : 前の画像 \r\n"
              "*     ←↑→↓ : 画面より大きい画像を動かす    Home : 左上に戻る \r\n"
              "*     Esc : 終了    その他のキー : 次の画像 \r\n");
}

// The sizes agree with each other: 640 * 480 pixels at 4 bits are 153600 bytes, and the 118 bytes
// of headers and table bring the file to 153718.
TEST(VuexHeader, DumpOfACaptureHeader) {
    vuex_test::Viewer v;
    BmpHeader h = capture_header(640, 480);
    // Entry 15 would otherwise read 60, 120, 180, 0. A blue of 252 shows that table bytes are
    // printed unsigned, and the 7 that the fourth byte is printed as stored instead of as a
    // constant 0.
    h.colour_table[15][0] = 252;
    h.colour_table[15][3] = 7;
    v.add_file("VSNAP00.BMP", with_image(h));
    sim::RunResult r = v.run("VSNAP00.BMP D");
    EXPECT_EQ(r.code, 0);
    std::string expected =
        "*  Mark     :<<BM>> \r\n"
        "*  FileSize : 153718 \r\n"
        "*  ImageOff : 118 \r\n"
        "*  HeadSize : 40 \r\n"
        "*  Width    : 640 \r\n"
        "*  Height   : 480 \r\n"
        "*  Planes   : 1  \r\n"
        "*  BitCount : 4  \r\n"
        "*  Compress : 0 \r\n"
        "*  SizeImag : 153600 \r\n"
        "*  XpelsMet : 2835 \r\n"
        "*  YpelsMet : 2835 \r\n"
        "*  ClrUsed  : 16 \r\n"
        "*  ClrImpo  : 16 \r\n"
        "* Color Map  Bl - Gr - Rd - xx\r\n"
        "*         0:   0-   0-   0-   0 \r\n"
        "*         1:   4-   8-  12-   0 \r\n"
        "*         2:   8-  16-  24-   0 \r\n"
        "*         3:  12-  24-  36-   0 \r\n"
        "*         4:  16-  32-  48-   0 \r\n"
        "*         5:  20-  40-  60-   0 \r\n"
        "*         6:  24-  48-  72-   0 \r\n"
        "*         7:  28-  56-  84-   0 \r\n"
        "*         8:  32-  64-  96-   0 \r\n"
        "*         9:  36-  72- 108-   0 \r\n"
        "*        10:  40-  80- 120-   0 \r\n"
        "*        11:  44-  88- 132-   0 \r\n"
        "*        12:  48-  96- 144-   0 \r\n"
        "*        13:  52- 104- 156-   0 \r\n"
        "*        14:  56- 112- 168-   0 \r\n"
        "*        15: 252- 120- 180-   7 \r\n";
    EXPECT_EQ(r.output, expected);
}

// Signed fields, the colour count taken from the low 16 bits as a signed
// number and capped at 2^bits.
TEST(VuexHeader, DumpFieldsAndEntryCounts) {
    struct Case {
        uint32_t clr_used;
        // With 4 bits the cap is 16, so 17 and 300 both give 16 lines. 0x10005 keeps only its low
        // word, 5. 0xFFFF and 0x8000 are -1 and -32768 as signed 16-bit numbers and give no lines,
        // and neither does 0.
        int entries;
    } cases[] = {{0, 0}, {1, 1}, {16, 16}, {17, 16}, {300, 16}, {0x10005, 5}, {0xFFFF, 0}, {0x8000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clr_used);
        vuex_test::Viewer v;
        BmpHeader h = capture_header(8, -600);
        // All bits set prints as -1 when the field is treated as signed; the planes field below
        // does the same in 16 bits.
        h.bfSize = 0xFFFFFFFF;
        h.biPlanes = 0xFFFF;
        h.biClrUsed = c.clr_used;
        v.add_file("A.BMP", with_image(h));
        sim::RunResult r = v.run("A.BMP dump");
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.output.find("*  FileSize : -1 \r\n"), std::string::npos);
        EXPECT_NE(r.output.find("*  Height   : -600 \r\n"), std::string::npos);
        EXPECT_NE(r.output.find("*  Planes   : -1  \r\n"), std::string::npos);
        // The field itself is printed as a full signed 32-bit number even where the entry count
        // uses only its low half: 0x10005 prints as 65541 and is followed by 5 entries.
        EXPECT_NE(r.output.find("*  ClrUsed  : " + std::to_string(int32_t(c.clr_used)) + " \r\n"), std::string::npos);
        size_t map = r.output.find("* Color Map  Bl - Gr - Rd - xx\r\n");
        ASSERT_NE(map, std::string::npos);
        // The heading is 32 characters long with its CR and LF, so `table` starts at the first
        // entry and the line feeds counted below are the entry lines alone.
        std::string table = r.output.substr(map + 32);
        int lines = 0;
        for (char ch : table) lines += ch == '\n';
        EXPECT_EQ(lines, c.entries);
        if (c.entries == 16) {
            // Finding the last index with its own colours shows that a capped count still reaches
            // the end of the table.
            EXPECT_NE(table.find("*        15:  60- 120- 180-   0 \r\n"), std::string::npos);
        }
    }
}

// A last argument that begins with d or D (and holds no "."): the dump;
// the arguments before it are the files (viewer pictures tests).
TEST(VuexHeader, LastArgumentChoosesDumpOrDisplay) {
    struct Case {
        const char* tail;
        bool dump;
    } cases[] = {{"A.BMP d", true}, {"A.BMP D", true}, {"A.BMP dx", true}, {"A.BMP Display", true}, {"A.BMP", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        vuex_test::Viewer v;
        v.add_file("A.BMP", with_image(capture_header(16, 2)));
        // The key is queued for the dump rows too. There it must stay unread (delivered 0), while
        // the display must take exactly one key before it ends.
        v.keyboard().type({' '});
        sim::RunResult r = v.run(c.tail);
        EXPECT_EQ(r.code, 0);
        if (c.dump) {
            EXPECT_TRUE(v.bios().modes_set.empty());
            EXPECT_EQ(v.keyboard().delivered, 0u);
        } else {
            EXPECT_EQ(r.output, "");
            // Mode 12h for the picture, then the text mode 03h found at the start: two mode sets
            // and no others.
            EXPECT_EQ(v.bios().modes_set, (std::vector<uint8_t>{0x12, 0x03}));
            EXPECT_EQ(v.keyboard().delivered, 1u);
        }
    }
}

// The switch must not get round the header check: a 3-bit file gives only the rejection message,
// with no dump lines before or after it.
TEST(VuexHeader, RejectedFileWithDumpSwitchStillFails) {
    vuex_test::Viewer v;
    v.add_file("A.BMP", bytes_of(with_bits(3, 100000)));
    sim::RunResult r = v.run("A.BMP d");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, rejected);
}

// Mode 6Ah when the width or the height without its sign exceeds 640 or
// 480; the mode found at the start is set again afterwards, as it was.
TEST(VuexHeader, ModeChoiceAndRestore) {
    // The limits are tried one pixel beyond in each direction, and the negative heights show that
    // the size is compared without its sign: -480 still fits mode 12h, -481 does not.
    struct Case {
        int32_t width, height;
        uint8_t mode;
    } cases[] = {{640, 480, 0x12}, {641, 480, 0x6A}, {640, 481, 0x6A},  {1024, 768, 0x6A},
                 {1, 1, 0x12},     {640, -1, 0x12},  {640, -480, 0x12}, {8, -481, 0x6A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        vuex_test::Viewer v;
        // Bit 7 of a mode number asks the VGA BIOS not to clear the screen memory. Starting from
        // 0x83 instead of 0x03 shows that the restored value is the saved byte with that bit kept.
        v.bios().mode = 0x83;
        v.vesa().present = false;   // 1024x768 would go on a VESA 256-colour mode
        v.add_file("A.BMP", with_image(capture_header(c.width, c.height)));
        v.keyboard().type({0x0D});
        sim::RunResult r = v.run("A.BMP");
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(v.bios().modes_set, (std::vector<uint8_t>{c.mode, 0x83}));
    }
}

// The file is gone when the display opens it again: the message, exit
// code 1, and the saved mode is still set back.
struct RemoveFileAtModeSet : sim::Device {
    // Host path of the file to delete. While it is empty the device does nothing, so it can be
    // installed before the file exists.
    std::string path;
    bool interrupt(uint8_t number, pc::Regs& r) override {
        // Interrupt 10h with AH = 0 sets the video mode. It comes after the header has been read
        // and accepted and before the display opens the file again, which makes it the moment to
        // take the file away.
        if (number == 0x10 && pc::hi(r.ax) == 0x00 && !path.empty()) {
            std::remove(path.c_str());
            // Clearing the path limits the deletion to the first mode set; the later one that
            // restores the text mode passes straight through.
            path.clear();
        }
        // Returning false leaves the interrupt to the devices behind this one, so the BIOS still
        // sets and records the mode.
        return false;
    }
};

TEST(VuexHeader, DisplayOpenFailureStillRestoresTheMode) {
    vuex_test::Viewer v;
    // The device has to come first in the machine, or the BIOS could answer the interrupt before
    // this one sees it.
    RemoveFileAtModeSet& remover = v.machine().add_first<RemoveFileAtModeSet>();
    v.add_file("GONE.BMP", with_image(capture_header(8, 1)));
    remover.path = v.folder() + "/GONE.BMP";
    sim::RunResult r = v.run("GONE.BMP");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output, "\a* <<GONE.BMP>> file open error!! \r\n");
    EXPECT_EQ(v.bios().modes_set, (std::vector<uint8_t>{0x12, 0x03}));
    EXPECT_EQ(v.files().open_count(), 0);
}

}  // namespace

namespace {

// The dump of files whose header is accepted, whatever follows it: an
// 8-bit file's 256 entries, an OS/2 1.x header's fields (the others 0)
// and 3-byte entries, a table cut by the end of the file (zeros), none
// for direct colour.
TEST(VuexHeader, DumpOfShortAndOtherFiles) {
    // Takes the colours in the order the dump prints them, blue, green, red. The fourth byte is
    // fixed at 0, so only entries with a 0 there can match.
    auto table_line = [](int i, int b, int g, int r) {
        char line[64];
        std::snprintf(line, sizeof line, "*       %3d: %3d- %3d- %3d-   0 \r\n", i, b, g, r);
        return std::string(line);
    };
    {
        vuex_test::ImageSpec s;
        s.bits = 8, s.clr_used = 256;
        std::vector<uint8_t> file = vuex_test::make_headers(s, 0);
        // The full table is 256 * 4 = 1024 bytes; taking off 4 * 56 + 2 = 226 leaves 798, which is
        // 199 * 4 + 2. Entries 0 to 198 are whole and entry 199 has two of its bytes.
        file.resize(file.size() - 4 * 56 - 2);   // 199 entries and half of the next
        vuex_test::Viewer v;
        v.add_file("A.BMP", file);
        sim::RunResult r = v.run("A.BMP d");
        ASSERT_EQ(r.code, 0);
        vuex_test::Colour c = vuex_test::table_colour(198);
        // Colour holds red, green, blue, so the indices are reversed for the dump's order. Entry
        // 198 is the last whole one; 199 must read as zeros in full, without the two bytes that
        // were there.
        EXPECT_NE(r.output.find(table_line(198, c[2], c[1], c[0])), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(table_line(199, 0, 0, 0)), std::string::npos);
        EXPECT_NE(r.output.find(table_line(255, 0, 0, 0)), std::string::npos);
        EXPECT_EQ(r.output.find("256:"), std::string::npos);
    }
    {
        vuex_test::ImageSpec s;
        // A width of 300 does not fit in one byte, so it shows that the short header's 16-bit
        // field is read whole.
        s.bits = 4, s.header = 12, s.width = 300, s.height = 2;
        vuex_test::Viewer v;
        v.add_file("A.BMP", vuex_test::make_headers(s, 0));
        sim::RunResult r = v.run("A.BMP d");
        ASSERT_EQ(r.code, 0);
        EXPECT_NE(r.output.find("*  HeadSize : 12 \r\n*  Width    : 300 \r\n*  Height   : 2 \r\n*  Planes   : 1  \r\n"
                                "*  BitCount : 4  \r\n*  Compress : 0 \r\n*  SizeImag : 0 \r\n*  XpelsMet : 0 \r\n"
                                "*  YpelsMet : 0 \r\n*  ClrUsed  : 0 \r\n*  ClrImpo  : 0 \r\n* Color Map  Bl - Gr - Rd - xx\r\n"),
                  std::string::npos)
            << r.output;
    }
    {
        vuex_test::ImageSpec s;
        // The header claims 5 colours, yet no entry lines may follow the heading at 24 bits.
        s.bits = 24, s.clr_used = 5;
        vuex_test::Viewer v;
        v.add_file("A.BMP", vuex_test::make_headers(s, 0));
        sim::RunResult r = v.run("A.BMP d");
        ASSERT_EQ(r.code, 0);
        // The size test comes first because size() is unsigned: with shorter output the
        // subtraction would wrap and substr would throw instead of failing the check.
        EXPECT_TRUE(r.output.size() > 32 && r.output.substr(r.output.size() - 32) == "* Color Map  Bl - Gr - Rd - xx\r\n");
    }
}

}  // namespace
