#include "capture/capture_command.h"

#include "capture/data_block.h"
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

uint16_t capture_from_command_line() {
    if (prepare_output_path()) return 1;
    uint16_t result = run_capture_job();
    if (result == 0) pc::console_line("* 画面をキャプチャしました。\n");
    else pc::console_line("* 画面のキャプチャに失敗しました。");
    return result;
}

}  // namespace vsnap
