// The capture job, its entry under INT 24h, the output path, the file
// numbers, the sounds, and option /P from the command line: VSNAP.EXE's
// own routines on the core.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/sim/dos_memory.h"
#include "tests/host/vsnap_capture_fixture.h"

namespace {

using vsnap_test::CaptureMachine;

struct Job : CaptureMachine {
    // output_path completed as prepare_output_path leaves it.
    void prepare(const std::string& directory) {
        set_output_path(directory);
        printed();
        sim::machine().console.clear();
        ASSERT_EQ(prepare_output_path(), 0u);
    }
    uint32_t prepare_output_path() { return call("_ZN5vsnap19prepare_output_pathEv") & 0xFFFF; }
    std::string printed() {
        call("_ZN2pc13console_flushEv");
        return sim::machine().console;
    }
    // The tones of one of the sound routines, called with interrupts off
    // (they enable interrupts themselves).
    std::vector<sim::Bios::Tone> tones_of(const char* routine) {
        bios.speaker_log.clear();
        sim::CpuRegs r;
        r.cs = r.ds = r.es = r.ss = cs;
        r.esp = vsnap_test::symbol("__stack_top");
        r.eflags = 0x0002;
        sim::machine().cpu().near_call(vsnap_test::symbol(routine), {}, r);
        return bios.tones();
    }
};

bool is_success_pattern(const std::vector<sim::Bios::Tone>& t) {
    return t.size() == 1 && t[0].end - t[0].start >= 8 && t[0].end - t[0].start <= 10;
}
bool is_failure_pattern(const std::vector<sim::Bios::Tone>& t) {
    if (t.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (t[i].end - t[i].start != 1) return false;
        if (i && t[i].start - t[i - 1].end != 1) return false;
    }
    return true;
}

TEST_F(Job, SoundPatternsAgainstTheTicks) {
    for (uint32_t phase : {0u, 1u}) {
        bios.set_tick_count(1000 + phase);
        bios.port61 = 0x30;
        std::vector<sim::Bios::Tone> t = tones_of("_ZN5vsnap12beep_successEv");
        EXPECT_TRUE(is_success_pattern(t)) << phase;
        EXPECT_EQ(bios.port61, 0x30);                 // the other bits kept
        uint32_t start = bios.tick_count();
        t = tones_of("_ZN5vsnap12beep_failureEv");
        EXPECT_TRUE(is_failure_pattern(t)) << phase;
        ASSERT_FALSE(t.empty());
        EXPECT_LE(t[0].start - start, 2u);
        EXPECT_EQ(bios.port61, 0x30);
    }
    for (const auto& w : bios.speaker_log) EXPECT_EQ(w.value & 0xFC, 0x30);
}

TEST_F(Job, PathPreparationAndItsLengthLimit) {
    prepare("C:\\");
    EXPECT_EQ(output_path(), "C:\\VSNAP00.BMP");
    EXPECT_EQ(image16(vsnap::block::digit_index), 8);
    EXPECT_EQ(printed(), "* ファイル出力パス： C:\\VSNAP00.BMP \r\n");

    std::string dir68 = "C:\\" + std::string(64, 'A') + "\\";
    ASSERT_EQ(dir68.size(), 68u);
    prepare(dir68);
    EXPECT_EQ(output_path().size(), 79u);

    std::string dir69 = "C:\\" + std::string(65, 'A') + "\\";
    set_output_path(dir69);
    printed();
    sim::machine().console.clear();
    EXPECT_EQ(prepare_output_path(), 1u);
    EXPECT_EQ(output_path(), dir69);
    EXPECT_EQ(printed(), "\a* 書き込みファイルのパス名が長すぎます。\r\n");
}

TEST_F(Job, NumbersRunFrom00To99AndStartOver) {
    // Each row: file_number before the job, the digits written, the number after.
    struct Case { int16_t before; const char* name; int16_t after; };
    const Case cases[] = {{7, "VSNAP07.BMP", 8}, {99, "VSNAP99.BMP", 100}, {100, "VSNAP00.BMP", 1},
                          {150, "VSNAP00.BMP", 1}, {-5, "VSNAP00.BMP", 1}, {-32768, "VSNAP00.BMP", 1}};
    vga.set_vertical_display_end(3);     // small screens keep the test quick
    for (const Case& c : cases) {
        set_file_number(c.before);
        prepare("C:\\");
        // The path line already shows the digits the job will use.
        EXPECT_EQ(printed(), std::string("* ファイル出力パス： C:\\") + c.name + " \r\n") << c.before;
        EXPECT_EQ(run_capture_job(), 0);
        EXPECT_TRUE(exists(c.name)) << c.name;
        EXPECT_EQ(file_number(), c.after);
        EXPECT_EQ(output_path(), std::string("C:\\") + c.name);
        std::filesystem::remove(folder / c.name);
    }
}

TEST_F(Job, FailuresUseUpTheirNumber) {
    vga.set_vertical_display_end(3);     // 4 rows: 118 + 4 x 320 = 1398 bytes
    const std::vector<uint8_t> old_contents(5000, 'o');
    struct Case {
        const char* what;
        void (*provoke)(Job&);
        const char* directory;
        bool existing;       // a file of that number is there before the job
        uint16_t result;
    };
    const Case cases[] = {
        {"missing directory", [](Job&) {}, "C:\\NOWHERE\\", false, 1},
        {"no free handle", [](Job& j) { j.files.free_handles = 0; }, "C:\\", true, 1},
        // A refused screen creates nothing, so an older file keeps its bytes.
        {"line too long", [](Job& j) { j.vga.crtc[0x01] = 100; }, "C:\\", false, 1},
        {"line too long, older file", [](Job& j) { j.vga.crtc[0x01] = 100; }, "C:\\", true, 1},
        // A failed or short write: the partial file is closed and deleted.
        {"disk full at the header", [](Job& j) { j.files.free_bytes = 100; }, "C:\\", false, 1},
        {"disk full at a row", [](Job& j) { j.files.free_bytes = 118 + 320 + 5; }, "C:\\", true, 1},
        {"disk full at the last byte", [](Job& j) { j.files.free_bytes = 1397; }, "C:\\", false, 1},
        {"write fault", [](Job& j) { j.files.writes_before_error = 2; }, "C:\\", false, 1},
        {"disk just large enough", [](Job& j) { j.files.free_bytes = 1398; }, "C:\\", true, 0},
    };
    int16_t number = 0;
    for (const Case& c : cases) {
        set_file_number(number);
        prepare(c.directory);
        std::string name = std::string("VSNAP0") + static_cast<char>('0' + number) + ".BMP";
        if (c.existing) {
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(old_contents.data()), static_cast<std::streamsize>(old_contents.size()));
        }
        files.created.clear();
        files.deleted.clear();
        c.provoke(*this);
        bios.speaker_log.clear();
        EXPECT_EQ(run_capture_job(), c.result) << c.what;
        EXPECT_EQ(file_number(), number + 1) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(file(name).size(), 1398u) << c.what;
        } else if (c.existing && files.created.empty()) {
            EXPECT_EQ(file(name), old_contents) << c.what << ": nothing created, nothing truncated";
        } else {
            EXPECT_FALSE(exists(name)) << c.what << ": no file, and no partial one";
        }
        if (std::string(c.what).rfind("line too long", 0) == 0) {
            EXPECT_TRUE(files.created.empty()) << c.what;
        }
        EXPECT_EQ(files.deleted, (files.created.empty() || c.result == 0 ? std::vector<std::string>{} : files.created))
            << c.what;
        EXPECT_TRUE(c.result ? is_failure_pattern(bios.tones()) : is_success_pattern(bios.tones())) << c.what;
        EXPECT_EQ(files.open_count(), 0) << c.what;
        files.free_handles = 15;
        files.free_bytes = -1;
        files.writes_before_error = -1;
        files.writes.clear();
        vga.crtc[0x01] = 79;
        ++number;
    }
}

// A full disk under the capture entry, as an installed copy runs the job:
// the failure tones, no file, the INT 24h vector back.
TEST_F(Job, EntryReportsAFullDiskAsFailure) {
    vga.set_vertical_display_end(3);
    prepare("C:\\");
    files.free_bytes = 600;
    capture_entry();
    EXPECT_FALSE(exists("VSNAP00.BMP"));
    EXPECT_TRUE(is_failure_pattern(bios.tones()));
    EXPECT_EQ(file_number(), 1);
    EXPECT_EQ(files.open_count(), 0);
}

TEST_F(Job, EntryAnswersCriticalErrorsWithFailAndPutsTheVectorBack) {
    vga.set_vertical_display_end(3);
    sim::machine().write16(0, 0x90, 0x1234);
    sim::machine().write16(0, 0x92, 0x5678);
    prepare("C:\\");
    files.failing_drives.insert('C');
    capture_entry();
    EXPECT_EQ(files.critical_answers, std::vector<uint8_t>{3});
    EXPECT_FALSE(files.user_asked);
    EXPECT_EQ(file_number(), 1);
    EXPECT_FALSE(exists("VSNAP00.BMP"));
    EXPECT_TRUE(is_failure_pattern(bios.tones()));
    EXPECT_EQ(sim::machine().read16(0, 0x90), 0x1234);
    EXPECT_EQ(sim::machine().read16(0, 0x92), 0x5678);

    files.failing_drives.clear();
    capture_entry();
    EXPECT_TRUE(exists("VSNAP01.BMP"));
}

// Option /P through the whole program: the path line, the capture and its
// message; exit code 0 when the file was written, 1 when none was.
TEST_F(Job, OptionPCapturesFromTheCommandLine) {
    dos.current_directory = "";
    vga.set_vertical_display_end(3);
    sim::RunResult r = vsnap_test::run_vsnap("/P /N7");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.output.find("* ファイル出力パス： C:\\VSNAP07.BMP \r\n* 画面をキャプチャしました。\r\n\r\n"), std::string::npos) << r.output;
    EXPECT_TRUE(exists("VSNAP07.BMP"));

    // No handler of its own: DOS asks the user, and the capture fails.
    files.failing_drives.insert('C');
    r = vsnap_test::run_vsnap("/P");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(files.user_asked);
    EXPECT_NE(r.output.find("* ファイル出力パス： C:\\VSNAP00.BMP \r\n* 画面のキャプチャに失敗しました。\r\n"), std::string::npos) << r.output;
}

// /P takes a line buffer of its own from DOS, 32 KiB or the largest block
// DOS has, and writes many rows at a time with every reader; with no block
// larger than its scratch buffer it uses that.  The files are the same.
TEST_F(Job, OptionPWritesManyRowsAWrite) {
    dos.current_directory = "";
    sim::DosMemory& memory = sim::machine().add_first<sim::DosMemory>(0, 0);
    vsnap_test::lay_out_chain_after_a_shell(memory);
    const uint16_t program = sim::exe_paragraphs(vsnap_test::vsnap_exe());
    struct Screen {
        const char* what;
        uint8_t mode;
        unsigned rows;
    };
    const Screen screens[] = {{"16 colours", 0x12, 480}, {"256 colours", 0x13, 200}, {"text", 0x03, 400}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.what);
        vga.set_mode(screen.mode);
        fill_planes();
        std::vector<uint8_t> expected;
        unsigned writes_before = 0;
        // Free after the program: under 1 KiB, about 4 KiB, all memory.
        for (uint16_t free_paragraphs : {uint16_t(0), uint16_t(0x100), uint16_t(0xFFFF)}) {
            SCOPED_TRACE(free_paragraphs);
            std::filesystem::remove(folder / "VSNAP00.BMP");
            pc::Regs r{};
            uint16_t filler = 0;
            if (free_paragraphs != 0xFFFF) {
                r.ax = 0x4800, r.bx = 0xFFFF;
                pc::int21(r);
                // The program, its environment (a few paragraphs) and headers.
                r.ax = 0x4800, r.bx = static_cast<uint16_t>(r.bx - program - free_paragraphs - 0x30);
                pc::int21(r);
                ASSERT_FALSE(r.flags & pc::flag_carry);
                filler = r.ax;
            }
            unsigned writes = 0;
            files.on_write = [&] { ++writes; };
            sim::ProgramSetup setup;
            setup.paragraphs = program;        // what the EXE asks for
            sim::RunResult run = vsnap_test::run_vsnap("/P", setup);
            files.on_write = nullptr;
            if (filler) vsnap_test::free_block(filler);
            ASSERT_EQ(run.code, 0) << run.output;
            std::vector<uint8_t> bytes = file("VSNAP00.BMP");
            if (expected.empty()) expected = bytes;
            EXPECT_EQ(bytes, expected);
            if (free_paragraphs == 0) EXPECT_GE(writes, screen.rows / 8);
            else EXPECT_LT(writes, writes_before);
            writes_before = writes;
        }
    }
}

TEST_F(Job, OptionPExitCodeSaysWhetherAFileWasWritten) {
    dos.current_directory = "";
    vga.set_vertical_display_end(3);
    const std::string failed = "* 画面のキャプチャに失敗しました。\r\n";
    struct Case {
        const char* what;
        const char* tail;
        void (*provoke)(Job&);
        int code;
        const char* message;    // the last line printed
    };
    const Case cases[] = {
        {"written", "/P", [](Job&) {}, 0, "* 画面をキャプチャしました。\r\n\r\n"},
        {"path too long", "/P /FC:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", [](Job&) {}, 1,
         "\a* 書き込みファイルのパス名が長すぎます。\r\n"},
        {"no such directory", "/P /FC:\\NOWHERE", [](Job&) {}, 1, failed.c_str()},
        {"disk full", "/P", [](Job& j) { j.files.free_bytes = 1000; }, 1, failed.c_str()},
        {"refused screen", "/P", [](Job& j) { j.vga.crtc[0x01] = 100; }, 1, failed.c_str()},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder / "VSNAP00.BMP");
        c.provoke(*this);
        sim::RunResult r = vsnap_test::run_vsnap(c.tail);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.output.substr(r.output.size() - std::min(r.output.size(), std::strlen(c.message))), c.message)
            << c.what << "\n" << r.output;
        EXPECT_EQ(exists("VSNAP00.BMP"), c.code == 0) << c.what;
        files.free_bytes = -1;
        vga.crtc[0x01] = 79;
    }
}

}  // namespace
