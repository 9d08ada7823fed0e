// VSNAP's command line, run whole on the simulated PC: what each command
// line leaves in the data block, what it prints and how it ends.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "capture/data_block.h"
#include "capture/options.h"
#include "platform/command_line.h"
#include "platform/pc.h"
#include "tests/host/vsnap_fixture.h"

namespace {

using namespace vsnap;

const std::string banner = "*                      Torvanelworks VSNAP Ver 0.6\r\n\r\n";
const std::string not_resident = "\a* VSNAP は常駐していません。\r\n";
// What /P prints when it writes no file: the job failed, or the path was too long.
const std::string capture_failed = "* 画面のキャプチャに失敗しました。\r\n";
const std::string path_too_long = "\a* 書き込みファイルのパス名が長すぎます。\r\n";
bool wrote_no_file(const std::string& output) {
    return output.find(capture_failed) != std::string::npos || output.find(path_too_long) != std::string::npos;
}
const std::string help =
    "* 本プログラムは、コマンドラインから常駐し、Shift+PrintScreen キーにより、\r\n"
    "* ＶＧＡグラフィック画面をＢＭＰファイルにキャプチャするものです。\r\n"
    "* 出力ファイル名は VSNAPxx.BMP 。xx はファイル通し番号で、\r\n"
    "* 初期値００から、ファイル作成毎にインクリメントされます。（９９まで）\r\n"
    "* 尚、Windows のＤＯＳ窓では、正常なキャプチャは出来ません。\r\n"
    "* \r\n"
    "* 起動オプション \r\n"
    "* /P     コマンドラインから画面をピクチャ \r\n"
    "* /L     常駐部を移動しない \r\n"
    "* /E     ＥＭＳを使用しない \r\n"
    "* /C     致命的エラー発生時でも画面をキャプチャ \r\n"
    "* /A     現在常駐している VSNAP の状態を表示 /N,/F と併用可 \r\n"
    "* /Nxx   書き込みファイル番号を nn に設定   def:00 \r\n"
    "* /Fname 書き込みファイルパスを name に設定('\\'で終端)def:ｶﾚﾝﾄ \r\n"
    "* /S     VSNAP の機能を一時停止 \r\n"
    "* /K     VSNAP の機能を回復 \r\n"
    "* /R     VSNAP の常駐を解除 \r\n"
    "* /H /?  これを表示 \r\n";

std::string bad_option(const std::string& argument) {
    return "\a* Error - <" + argument + "> オプションが不当です。\r\n";
}

// How a run ends.  Help and "not resident" are this program's own courses
// and are checked byte for byte; capture and installation print their own
// texts, so for them only the absence of this program's messages counts.
enum class Course { help, not_resident, install, capture };

constexpr uint16_t P = opt::capture_now, Q = opt::q, A = opt::show_status, S = opt::suspend, K = opt::resume,
                   R = opt::remove, L = opt::keep_in_place, E = opt::no_ems, C = opt::capture_in_critical_error,
                   H = opt::help, N = opt::number_given, F = opt::path_given;
constexpr uint16_t option_bits = 0x0FFF;

const char* const unreadable = nullptr;

struct Case {
    std::string tail;
    Course course;
    uint16_t flags;
    std::string path = "C:\\WORK\\";
    int16_t number = 0;
    std::string bad = "";                // the argument the error message names
    const char* directory = "WORK";      // current directory; unreadable: DOS fails 47h
};

const std::string p77 = "C:\\" + std::string(74, 'P');   // 77 characters
const std::string p76 = "C:\\" + std::string(72, 'P') + "\\";

TEST(VsnapCommandLine, EachCommandLineEndsInItsCourse) {
    const Case cases[] = {
        {"", Course::install, 0},
        {" /a", Course::not_resident, A},
        {" \"/A\"", Course::not_resident, A},
        {" -A", Course::not_resident, A},
        {" /?", Course::help, H},
        {" -h", Course::help, H},
        {" /A /?", Course::help, A | H},
        {" /A/S", Course::not_resident, A | S},
        {" -A -S", Course::not_resident, A | S},
        {" /AS", Course::help, A | H, "C:\\WORK\\", 0, "/AS"},
        {" /A\x81\x40/S", Course::not_resident, A | S},
        {" \"/A /S\"", Course::not_resident, A | S},
        {" /A /A-", Course::install, 0},
        {" /H /H-", Course::install, 0},
        {" /A-/S", Course::not_resident, S},
        {" /A-S", Course::help, H, "C:\\WORK\\", 0, "/A-S"},
        {" /A;comment", Course::not_resident, A},
        {" ;/P /A", Course::not_resident, A},
        {" #/P /A", Course::not_resident, A},
        {" /Q", Course::install, Q},
        {" /Q /L /E /C /A", Course::not_resident, Q | L | E | C | A},
        {" /S /K", Course::not_resident, S | K},
        {" /R", Course::not_resident, R},
        {" /P /A", Course::capture, P | A},
        {" /P", Course::capture, P},
        {" /A /?", Course::help, A | H},
        {" A", Course::help, H, "C:\\WORK\\", 0, "A"},
        {" /", Course::help, H, "C:\\WORK\\", 0, "/"},
        {" /X /A", Course::help, H, "C:\\WORK\\", 0, "/X"},
        {" /A /X /Y", Course::help, A | H, "C:\\WORK\\", 0, "/X"},   // only the first is named
        // Numbers: any 16-bit value, the low 16 bits of the conversion.
        {" /A /N5", Course::not_resident, A | N, "C:\\WORK\\", 5},
        {" /A /N007", Course::not_resident, A | N, "C:\\WORK\\", 7},
        {" /A /N-5", Course::not_resident, A | N, "C:\\WORK\\", -5},
        {" /A /N+12", Course::not_resident, A | N, "C:\\WORK\\", 12},
        {" /A /N65536", Course::not_resident, A | N, "C:\\WORK\\", 0},
        {" /A /N99999999999", Course::not_resident, A | N, "C:\\WORK\\", -1},   // clamped to 7FFFFFFFh
        {" /A /N\x81\x40" "5", Course::not_resident, A | N, "C:\\WORK\\", 5},
        {" /A /N5\x81\x40", Course::not_resident, A | N, "C:\\WORK\\", 5},
        {" /N", Course::help, N | H, "C:\\WORK\\", 0, "/N"},
        {" /Nx", Course::help, N | H, "C:\\WORK\\", 0, "/Nx"},
        {" /N5x", Course::help, N | H, "C:\\WORK\\", 0, "/N5x"},
        {" /N5;", Course::help, N | H, "C:\\WORK\\", 0, "/N5;"},
        {" /N5/A", Course::help, N | H, "C:\\WORK\\", 0, "/N5/A"},
        {" /N-", Course::help, N | H, "C:\\WORK\\", 0, "/N-"},
        {" /N\x82\x54", Course::help, N | H, "C:\\WORK\\", 0, "/N\x82\x54"},   // full-width digit
        // Paths: drive-only forms keep the directory held.
        {" /A /F", Course::not_resident, A | F},
        {" /A /FA", Course::not_resident, A | F, "A:\\WORK\\"},
        {" /A /FA:", Course::not_resident, A | F, "A:\\WORK\\"},
        {" /A /Fd:", Course::not_resident, A | F, "D:\\WORK\\"},
        {" /A /FD:\\OUT", Course::not_resident, A | F, "D:\\OUT\\"},
        {" /A /FD:\\OUT\\", Course::not_resident, A | F, "D:\\OUT\\"},
        {" /A /FOUT", Course::not_resident, A | F, "OUT\\"},
        {" /A /FOUT /FA:", Course::not_resident, A | F, "A:"},
        {" /A /FOUT /F", Course::not_resident, A | F, "OUT\\"},
        {" /A /F-", Course::not_resident, A | F, "-\\"},
        {" /A /FC:\\a;b#c", Course::not_resident, A | F, "C:\\a;b#c\\"},
        {" /FC:\\OUT\x81\x40/A", Course::not_resident, A | F, "C:\\OUT\\"},
        {" /FA\x81\x40/A", Course::not_resident, A | F, "A:\\WORK\\"},
        {" /A /F" + p77, Course::not_resident, A | F, p77 + "\\"},
        {" /A /F" + p76, Course::not_resident, A | F, p76},
        {" /A /F" + p77 + "Q", Course::help, A | F | H, "C:\\WORK\\", 0, "/F" + p77 + "Q"},
        {" /A /FC:\\\x83\x41", Course::help, A | F | H, "C:\\", 0, "/FC:\\\x83\x41"},
        // The current directory as the default path.
        {" /A", Course::not_resident, A, "C:\\", 0, "", ""},
        {" /A", Course::not_resident, A, "\\", 0, "", unreadable},
        {" /A /FD:", Course::not_resident, A | F, "D:", 0, "", unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tail:" + c.tail);
        vsnap_test::Vsnap vsnap;
        vsnap.dos().directory_unreadable = c.directory == unreadable;
        vsnap.dos().current_directory = c.directory ? c.directory : "";
        sim::RunResult r = vsnap.run(c.tail);

        uint16_t flags = pc::image_read16(block::option_flags) & option_bits;
        std::string path = vsnap.machine().read_text(pc::code_seg(), block::output_path);
        int16_t number = static_cast<int16_t>(pc::image_read16(block::file_number));
        switch (c.course) {
        case Course::help:
            EXPECT_EQ(r.output, banner + (c.bad.empty() ? "" : bad_option(c.bad)) + help);
            EXPECT_EQ(r.code, 2);
            break;
        case Course::not_resident:
            EXPECT_EQ(r.output, banner + not_resident);
            EXPECT_EQ(r.code, 2);
            break;
        case Course::install:
        case Course::capture:
            // Both complete output_path and may keep the resident part in
            // place (which sets L), so only the options are compared.
            ASSERT_EQ(r.output.substr(0, banner.size()), banner);
            EXPECT_EQ(r.output.find("\a* Error"), std::string::npos);
            EXPECT_EQ(r.output.find(help.substr(0, 20)), std::string::npos);
            EXPECT_EQ(r.output.find(not_resident), std::string::npos);
            // This machine has no drive to write to: /P writes no file
            // and ends with 1.
            if (c.course == Course::capture) {
                EXPECT_EQ(r.code, 1);
                EXPECT_TRUE(wrote_no_file(r.output)) << r.output;
            }
            flags &= static_cast<uint16_t>(~L);
            break;
        }
        EXPECT_EQ(flags, c.flags);
        if (c.course == Course::help || c.course == Course::not_resident) {
            EXPECT_EQ(path, c.path);
            EXPECT_EQ(number, c.number);
        }
    }
}

TEST(VsnapCommandLine, BlanksIncludeTheFullWidthSpaceButNoOtherPair) {
    struct Blanks {
        const char* text;
        int stop;
    } cases[] = {
        {"", 0},
        {" \t\n\v\f\r/A", 6},
        {"\x81\x40\x81\x40/A", 4},
        {" \x81\x40 ", 4},          // only blanks: the terminating NUL
        {"\x81\x41", 0},             // another two-byte character
        {"\x82\x40", 0},             // another lead byte with the same trail
        {"\x81\x20", 0},             // a lead byte pairs with a trail 20h
        {" \x81", 1},                // a lone lead byte at the end
        {"\x40\x81\x40", 0},         // 40h alone is no blank
        {"\xE0\x40", 0},
    };
    for (const Blanks& c : cases) EXPECT_EQ(skip_blanks(c.text) - c.text, c.stop) << "text: " << c.text;
}

// The path routines on their own, with a buffer that shows every byte
// they write.
TEST(VsnapCommandLine, PathsStayInsideTheirCapacity) {
    char path[80 + 8];
    auto fresh = [&] {
        std::memset(path, '#', sizeof path);
        std::strcpy(path, "C:\\WORK\\");
    };
    auto untouched_after = [&](int from) {
        for (size_t i = static_cast<size_t>(from); i < sizeof path; ++i)
            if (path[i] != '#') return false;
        return true;
    };

    fresh();
    std::string p = std::string(77, 'x');
    const char* cursor = p.c_str();
    EXPECT_EQ(parse_path_option(cursor, path, 80), 0);
    EXPECT_EQ(std::string(path), p + "\\");
    EXPECT_EQ(cursor, p.c_str() + 77);
    EXPECT_TRUE(untouched_after(79));

    fresh();
    p += "x";
    cursor = p.c_str();
    EXPECT_EQ(parse_path_option(cursor, path, 80), 1);
    EXPECT_STREQ(path, "C:\\WORK\\");
    EXPECT_EQ(cursor, p.c_str());

    // copy_path_text alone stops one short of its limit for the NUL.
    fresh();
    std::string long_text(100, 'y');
    cursor = long_text.c_str();
    copy_path_text(path, cursor, 80);
    EXPECT_EQ(std::string(path), std::string(79, 'y'));
    EXPECT_EQ(cursor, long_text.c_str() + 79);
    EXPECT_TRUE(untouched_after(80));
}

std::string random_tail(std::mt19937& random) {
    static const char pieces[] = "/-/-/-PQASKRLCEH?FNfnpa0123456789:\\;#\" \t+";
    std::uniform_int_distribution<int> length_of(0, 127), kind_of(0, 9), byte_of(0, 255),
        piece_of(0, sizeof pieces - 2), high_of(0x80, 0xFF);
    int length = kind_of(random) == 0 ? 127 : length_of(random);
    std::string tail;
    while (static_cast<int>(tail.size()) < length) {
        int kind = kind_of(random);
        if (kind < 5) tail += pieces[piece_of(random)];
        else if (kind < 7) tail += static_cast<char>(high_of(random));   // lone lead bytes and 80h-FFh
        else if (kind < 8) tail += "\x81\x40";
        else if (kind < 9) tail += static_cast<char>(byte_of(random));
        else tail += " /F" + std::string(static_cast<size_t>(length_of(random) % 90), 'Z');
    }
    tail.resize(static_cast<size_t>(length));
    return tail;
}

// Random command tails: every run ends in one of the courses with exit
// code 0 or 2, or 1 after a /P that wrote no file, and the output path stays a text of at most 78 characters.
// Each argument is also scanned from a heap block of its exact size, so
// that a build with sanitizers catches any read past its end.
TEST(VsnapCommandLine, RandomTailsEndInACourse) {
    std::mt19937 random(20240601);
    for (int round = 0; round < 1500; ++round) {
        std::string tail = random_tail(random);
        SCOPED_TRACE("round " + std::to_string(round));
        vsnap_test::Vsnap vsnap;
        vsnap.dos().current_directory = "WORK";
        sim::RunResult r = vsnap.run(tail);
        // 1 only from /P, which writes no file on this machine without a drive.
        ASSERT_TRUE(r.code == 0 || r.code == 2 || (r.code == 1 && wrote_no_file(r.output))) << int(r.code);
        ASSERT_EQ(r.output.substr(0, banner.size()), banner);
        size_t error = r.output.find("\a* Error - <");
        if (error != std::string::npos) {
            ASSERT_EQ(r.code, 2);
            ASSERT_EQ(r.output.substr(r.output.size() - help.size()), help);
            ASSERT_EQ(r.output.find("\a* Error - <", error + 1), std::string::npos);
        }

        char text[pc::command_tail_capacity * 2 + 2];
        char* argv[pc::max_arguments + 1];
        int argc = pc::split_command_line(reinterpret_cast<const uint8_t*>(tail.data()),
                                          static_cast<int>(tail.size()), text, argv);
        // VSNAP's image as the EXE holds it, under the native scanner.
        sim::load_program({});
        sim::start_exe(vsnap_test::vsnap_exe());
        for (int i = 1; i < argc; ++i) {
            size_t n = std::strlen(argv[i]);
            std::unique_ptr<char[]> exact(new char[n + 1]);
            std::memcpy(exact.get(), argv[i], n + 1);
            scan_argument(exact.get());
            std::string path;
            uint16_t k = 0;
            for (; k < block::output_path_size; ++k) {
                char c = static_cast<char>(pc::image_read8(static_cast<uint16_t>(block::output_path + k)));
                if (!c) break;
                path += c;
            }
            ASSERT_LE(path.size(), 78u) << "argument: " << argv[i];
        }
    }
}

}  // namespace
