// The simulated PC that VUEX.EXE's own bytes run on, for the host tests
// and the fuzz target alike: DOS with its memory services and with file
// services on a host folder that stands for drive C:, the video BIOS, the
// VGA in text mode 3, a VESA BIOS with its banked frame buffer (DOSBox's
// list of modes) and the keyboard.  A fresh machine for each object.
#pragma once
#include <stdint.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/dos.h"
#include "platform/sim/dos_files.h"
#include "platform/sim/dos_memory.h"
#include "platform/sim/exe.h"
#include "platform/sim/file_stream.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/vesa_bios.h"
#include "platform/sim/vesa_frame_buffer.h"
#include "platform/sim/vga.h"
#include "platform/sim/video_bios.h"

namespace vuex_test {

// The program the tests run (VUEX_EXE: the build's).  The tools built with
// VUEX_EXE_DEFAULT instead measure or fuzz another build when the
// environment's VUEX_EXE names one.
inline const char* vuex_exe_path() {
#ifdef VUEX_EXE_DEFAULT
    const char* p = getenv("VUEX_EXE");
    return p && *p ? p : VUEX_EXE_DEFAULT;
#else
    return VUEX_EXE;
#endif
}

inline const std::vector<uint8_t>& vuex_exe() { return sim::exe_file(vuex_exe_path()); }

class ViewerPc {
public:
    ViewerPc() : dos_(sim::boot()) {
        char pattern[] = "/tmp/vuex-test-XXXXXX";
        if (!mkdtemp(pattern)) abort();
        folder_ = pattern;
        sim::set_file_folder(folder_);   // for the natively built key reader's tests
        // Conventional memory only; it answers before the Dos device, so
        // that the end of the program frees its blocks.
        memory_ = &machine().add_first<sim::DosMemory>(uint16_t(0), uint16_t(0));
        files_ = &machine().add<sim::DosFiles>();
        files_->drives['C'] = folder_;
        keyboard_ = &machine().add<sim::Keyboard>();
        bios_ = &machine().add<sim::VideoBios>();
        vga_ = &machine().add<sim::Vga>();
        vga_->set_mode(0x03);
        machine().write16(0x40, 0x63, 0x3D4);   // the CRTC port, as the BIOS keeps it
        keyboard_->empty_poll_limit = 100000;
        // Before the video BIOS: 4F0xh and the window at A0000h in VESA modes.
        frame_ = &machine().add_first<sim::VesaFrameBuffer>();
        vesa_ = &machine().add_first<sim::VesaBios>(*frame_);
    }
    ~ViewerPc() { std::filesystem::remove_all(folder_); }
    ViewerPc(const ViewerPc&) = delete;
    ViewerPc& operator=(const ViewerPc&) = delete;

    sim::Machine& machine() { return sim::machine(); }
    sim::DosMemory& memory() { return *memory_; }
    sim::Keyboard& keyboard() { return *keyboard_; }
    sim::VideoBios& bios() { return *bios_; }
    sim::Vga& vga() { return *vga_; }
    sim::DosFiles& files() { return *files_; }
    sim::VesaBios& vesa() { return *vesa_; }
    sim::VesaFrameBuffer& frame() { return *frame_; }
    const sim::VideoBios& bios() const { return *bios_; }
    const sim::VesaBios& vesa() const { return *vesa_; }
    const sim::VesaFrameBuffer& frame() const { return *frame_; }
    const std::string& folder() const { return folder_; }

    // A file on drive C:.  With VUEX_TEST_FILES set, each file is also
    // kept in that folder (numbered in the order given), so that the fuzz
    // target can start from what the tests give VUEX.
    void add_file(const std::string& name, const std::vector<uint8_t>& data) {
        write_file(folder_ + "/" + name, data);
        if (const char* keep = getenv("VUEX_TEST_FILES")) {
            static unsigned count = 0;
            write_file(std::string(keep) + "/" + std::to_string(++count) + "-" + name, data);
        }
    }

    // Program block size for the next run, 0 for VUEX's own: a large one
    // leaves DOS no memory to give.
    uint16_t program_paragraphs = 0;

    // Lays out the memory chain with VUEX.EXE's block, loads it with the
    // command tail and points the core at its entry; `eflags` is the flags
    // register it starts with.
    void load(const std::string& tail, uint32_t eflags = 0x0202) {
        sim::ProgramSetup setup;
        setup.file_name = "VUEX";
        setup.tail = tail;
        setup.paragraphs = program_paragraphs ? program_paragraphs : sim::exe_paragraphs(vuex_exe());
        sim::load_program(setup);
        sim::start_exe(vuex_exe());
        if (eflags != 0x0202) {
            sim::CpuRegs r = machine().cpu().regs();
            r.eflags = eflags;
            machine().cpu().set_regs(r);
        }
    }

    sim::RunResult run(const std::string& tail, uint32_t eflags = 0x0202) {
        load(tail, eflags);
        return sim::run_exe(run_step_limit);
    }

    // Steps after which a run counts as hung and the test process stops:
    // the tests' runs take under a million, a dithered 640x480 picture
    // about nine.
    uint64_t run_step_limit = 20000000;

private:
    static void write_file(const std::string& path, const std::vector<uint8_t>& data) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }

    sim::Dos& dos_;
    std::string folder_;
    sim::DosMemory* memory_;
    sim::DosFiles* files_;
    sim::Keyboard* keyboard_;
    sim::VideoBios* bios_;
    sim::Vga* vga_;
    sim::VesaFrameBuffer* frame_;
    sim::VesaBios* vesa_;
};

}  // namespace vuex_test
