// VSNAP's entry: the banner, the current directory as the default output
// directory, the options, and then exactly one course, ranked: help (H, ?
// or a bad option), capture at once (P), an action on the installed copy
// (R before S/K before A), installation.
#include "capture/capture_command.h"
#include "capture/control.h"
#include "capture/data_block.h"
#include "capture/install.h"
#include "capture/instance_name.h"
#include "capture/options.h"
#include "capture/program_image.h"
#include "capture/scratch_buffer.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/current_directory.h"
#include "platform/pc.h"
#include "platform/program.h"

namespace vsnap {

namespace {

constexpr uint8_t exit_done = 0;
constexpr uint8_t exit_refused = 1;
constexpr uint8_t exit_not_done = 2;
constexpr uint8_t exit_no_file = 1;      // /P wrote no file

// The current directory with a trailing "\" into output_path (a last
// two-byte character whose trail byte is 5Ch is no separator); "\" alone
// (the root of the current drive) when it cannot be read.
void take_current_directory() {
    char* text = reinterpret_cast<char*>(scratch());
    pc::current_directory(text, scratch_buffer_size);
    uint16_t n = 0;
    while (text[n]) ++n;
    if (!pc::ends_in_separator(text, n)) {
        text[n++] = '\\';
        text[n] = 0;
    }
    // DOS paths are at most 67 characters here; the bound keeps the NUL.
    for (uint16_t i = 0; i <= n && i < block::output_path_size - 1; ++i)
        pc::image_write8(static_cast<uint16_t>(block::output_path + i), static_cast<uint8_t>(text[i]));
    pc::image_write8(block::output_path + block::output_path_size - 1, 0);
}

uint16_t option_flags() { return pc::image_read16(block::option_flags); }

uint8_t act_on_installed_copy(uint16_t copy) {
    if (copy == 0) {
        pc::console_line("\a* VSNAP は常駐していません。");
        return exit_not_done;
    }
    uint16_t flags = option_flags();
    if (flags & opt::remove) return remove_installed_copy(copy) ? exit_refused : exit_done;
    if (flags & (opt::resume | opt::suspend)) suspend_or_resume(flags & opt::resume, copy);
    return static_cast<uint8_t>(show_status(copy));
}

uint8_t install(uint16_t copy) {
    if (copy != 0) {
        pc::console_line("\a* VSNAP は、すでに常駐しています。\n* VSNAP /? で、起動オプションの一覧を表示します。");
        return exit_not_done;
    }
    if (install_resident() == 0) return exit_done;
    pc::console_line("\a* 常駐に失敗しました。*");
    return exit_not_done;
}

}  // namespace

}  // namespace vsnap

int program_main(int argc, char** argv) {
    using namespace vsnap;
    prepare_program_image();
    set_instance_name();
    pc::console_line("*                      Torvanelworks VSNAP Ver 0.6\n");
    take_current_directory();

    if (scan_arguments(argc, argv)) pc::image_write16(block::option_flags, static_cast<uint16_t>(option_flags() | opt::help));
    if (option_flags() & opt::help) {
        show_help();
        return exit_not_done;
    }
    if (option_flags() & opt::capture_now) return capture_from_command_line() ? exit_no_file : exit_done;
    uint16_t copy = find_installed_copy();
    if (option_flags() & opt::actions) return act_on_installed_copy(copy);
    return install(copy);
}
