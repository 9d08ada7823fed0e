// A simulated PC for capture tests: DOS with drive C: on a fresh host
// folder, the VGA, the BIOS timer and speaker, and VSNAP's program image
// laid out as a run of the program has it.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/data_block.h"
#include "capture/program_image.h"
#include "platform/pc.h"
#include "platform/sim/bios.h"
#include "platform/sim/dos.h"
#include "platform/sim/dos_files.h"
#include "platform/sim/vga.h"

namespace vsnap_test {

class CaptureMachine : public ::testing::Test {
public:
    CaptureMachine()
        : dos(sim::boot()),
          vga(sim::machine().add<sim::Vga>()),
          bios(*sim::machine().find<sim::Bios>()),
          files(sim::machine().add<sim::DosFiles>()) {
        folder = std::filesystem::temp_directory_path() /
                 ("vsnap-capture-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(folder);
        files.drives['C'] = folder.string();
        sim::load_program({});
        vsnap::prepare_program_image();
    }
    ~CaptureMachine() override { std::filesystem::remove_all(folder); }

    static int& counter() {
        static int n = 0;
        return n;
    }

    void set_output_path(const std::string& text) {
        for (size_t i = 0; i <= text.size(); ++i)
            pc::image_write8(static_cast<uint16_t>(vsnap::block::output_path + i), static_cast<uint8_t>(text.c_str()[i]));
    }
    std::string output_path() { return sim::machine().read_text(pc::code_seg(), vsnap::block::output_path); }
    int16_t file_number() { return static_cast<int16_t>(pc::image_read16(vsnap::block::file_number)); }
    void set_file_number(int16_t n) { pc::image_write16(vsnap::block::file_number, static_cast<uint16_t>(n)); }

    bool exists(const std::string& name) { return std::filesystem::exists(folder / name); }
    std::vector<uint8_t> file(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Fills every byte of the four planes with a pattern of its own.
    void fill_planes() {
        uint32_t x = 12345;
        for (auto& plane : vga.planes)
            for (uint8_t& b : plane) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    }

    sim::Dos& dos;
    sim::Vga& vga;
    sim::Bios& bios;
    sim::DosFiles& files;
    std::filesystem::path folder;
};

}  // namespace vsnap_test
