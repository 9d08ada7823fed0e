#include "capture/capture_command.h"

#include "capture/data_block.h"
#include "capture/dos_call.h"
#include "capture/output_path.h"
#include "capture/resident/capture_job.h"
#include "capture/scratch_buffer.h"
#include "platform/console.h"
#include "platform/pc.h"

namespace vsnap {

uint16_t prepare_output_path() {
    // The path is assembled in the scratch buffer; output_path keeps the
    // directory when the result would be too long.
    char* text = reinterpret_cast<char*>(scratch());
    uint16_t digit_index = 0;
    if (!complete_output_path(text, digit_index)) {
        pc::console_line("\a* 書き込みファイルのパス名が長すぎます。");
        return 1;
    }
    pc::image_write16(block::digit_index, digit_index);
    for (uint16_t i = 0; i == 0 || text[i - 1]; ++i)
        pc::image_write8(static_cast<uint16_t>(block::output_path + i), static_cast<uint8_t>(text[i]));

    // The path line shows the digits that the first job will use.
    write_file_number_digits(effective_file_number(static_cast<int16_t>(pc::image_read16(block::file_number))));
    pc::console_printf("* ファイル出力パス： %Fs \n", pc::FarPtr{block::output_path, pc::code_seg()});
    return 0;
}

namespace {

constexpr uint16_t large_line_buffer_paragraphs = 32768 / 16;

// The line buffer of a capture from the command line: a block of its own,
// 32 KiB or the largest that DOS has, so that many rows go out in each
// write; 0 when DOS has none larger than the scratch buffer, which then
// serves.
uint16_t take_large_line_buffer() {
    DosRegisters& r = dos_registers();
    uint16_t paragraphs = large_line_buffer_paragraphs;
    r.bx = paragraphs;
    if (dos_call(0x48)) {
        paragraphs = r.bx;                // the largest block DOS has
        if (paragraphs <= scratch_buffer_size / 16 || dos_call(0x48)) return 0;
    }
    pc::image_write16(block::line_buffer, 0);
    pc::image_write16(block::line_buffer + 2, r.ax);
    pc::image_write16(block::line_buffer_size, static_cast<uint16_t>(paragraphs * 16));
    return r.ax;
}

}  // namespace

uint16_t capture_from_command_line() {
    if (prepare_output_path()) return 1;
    uint16_t buffer = take_large_line_buffer();
    uint16_t result = run_capture_job();
    if (buffer != 0) {
        DosRegisters& r = dos_registers();
        r.es = buffer;
        dos_call(0x49);
    }
    if (result == 0) pc::console_line("* 画面をキャプチャしました。\n");
    else pc::console_line("* 画面のキャプチャに失敗しました。");
    return result;
}

}  // namespace vsnap
