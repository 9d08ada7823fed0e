// VSNAP.EXE's own bytes on the simulated PC's core: the offsets of its
// link, whole runs of the program, a foreground program that waits for a
// key while a copy stays resident, and the real Shift+PrintScreen.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/install_sizes.h"
#include "platform/sim/dos_memory.h"
#include "platform/sim/exe.h"
#include "platform/sim/keyboard.h"

namespace vsnap_test {

inline const std::vector<uint8_t>& vsnap_exe() { return sim::exe_file(VSNAP_EXE); }

// Offset of a symbol of VSNAP's link in its segment (from VSNAP.elf).
inline uint16_t symbol(const std::string& name) {
    static std::map<std::string, uint16_t> table = [] {
        std::map<std::string, uint16_t> t;
        std::unique_ptr<FILE, int (*)(FILE*)> nm(popen("nm " VSNAP_ELF, "r"), pclose);
        char line[512];
        while (nm && std::fgets(line, sizeof line, nm.get())) {
            unsigned long value;
            char type, sym[400];
            if (std::sscanf(line, "%lx %c %399s", &value, &type, sym) == 3) t[sym] = static_cast<uint16_t>(value);
        }
        return t;
    }();
    auto it = table.find(name);
    if (it == table.end()) {
        std::fprintf(stderr, "no symbol %s in VSNAP.elf\n", name.c_str());
        std::abort();
    }
    return it->second;
}

// The resident image's layout as the link made it.
struct ImageLayout {
    uint16_t image = symbol("resident_end");
    uint16_t stub = symbol("stub_end");
    uint16_t timer_tick = symbol("timer_tick_handler");
    uint16_t dos_idle = symbol("dos_idle_handler");
    uint16_t print_screen = symbol("print_screen_handler");
    uint16_t video_bios = symbol("video_bios_handler");
    uint16_t disk_bios = symbol("disk_bios_handler");
    uint16_t capture_entry = symbol("capture_entry");
};

// DOS 49h: frees the block at `segment`.
inline void free_block(uint16_t segment) {
    pc::Regs r{};
    r.ax = 0x4900;
    r.es = segment;
    pc::int21(r);
}

// The chain as a shell leaves it that laid it out (with upper memory
// joined) and then left: every later program loads into it as it stands.
inline void lay_out_chain_after_a_shell(sim::DosMemory& memory) {
    sim::ProgramSetup shell;
    shell.psp = 0x0800;
    sim::load_program(shell);
    memory.lay_out_upper_memory();
    for (const sim::Block& b : memory.blocks())
        if (b.owner == shell.psp) free_block(b.segment());
}

// A fresh host folder named after the running test, for a drive.
inline std::filesystem::path test_folder(const std::string& kind) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("vsnap-" + kind + "-" + std::to_string(::getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline const ImageLayout& layout() {
    static const ImageLayout l;
    return l;
}
// What each placement copies, allocates and keeps, for the linked image.
inline vsnap::InstallSizes sizes() { return vsnap::install_sizes(layout().image, layout().stub); }
inline uint16_t paragraphs(uint16_t bytes) { return static_cast<uint16_t>((bytes + 15) / 16); }

// VSNAP run as the next program of the chain as it stands (a machine with
// DosMemory), or on a chain laid out afresh.
inline sim::RunResult run_vsnap(const std::string& tail, sim::ProgramSetup setup = {}) {
    setup.tail = tail;
    if (sim::machine().find<sim::DosMemory>()) {
        sim::load_exe_next(vsnap_exe(), setup);
    } else {
        if (setup.paragraphs < sim::exe_paragraphs(vsnap_exe())) setup.paragraphs = sim::exe_paragraphs(vsnap_exe());
        sim::load_program(setup);
        sim::start_exe(vsnap_exe());
    }
    return sim::run_exe();
}

// A foreground program: waits for a key through the BIOS (INT 16h 01h in
// a loop, then 00h) and ends with the key's byte as its exit code.  It
// keeps the direction flag set, as a program may, so that whatever
// interrupts it must clear the flag for itself.
inline const std::vector<uint8_t>& key_waiter() {
    static const std::vector<uint8_t> code = {
        0xFD,                     //       std
        0xB4, 0x01, 0xCD, 0x16,   // wait: mov ah,01h; int 16h
        0x74, 0xFA,               //       jz wait
        0xB4, 0x00, 0xCD, 0x16,   //       mov ah,00h; int 16h
        0xB4, 0x4C, 0xCD, 0x21,   //       mov ah,4Ch; int 21h (AL = the key)
    };
    return code;
}

// Runs the foreground on the core for about `steps` steps; false when it
// ended (its end is then in `ended`).
inline bool run_foreground(uint64_t steps, sim::RunResult* ended = nullptr) {
    try {
        sim::machine().cpu().run_for(steps);
        return true;
    } catch (const sim::ProgramExit& e) {
        if (ended) *ended = sim::RunResult{e.code, e.resident, e.paragraphs, ""};
        return false;
    }
}

}  // namespace vsnap_test
