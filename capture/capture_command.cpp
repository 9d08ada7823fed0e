#include "capture/capture_command.h"

#include "capture/data_block.h"
#include "capture/resident/capture_job.h"
#include "capture/scratch_buffer.h"
#include "platform/console.h"
#include "platform/pc.h"

namespace vsnap {

namespace {
constexpr char file_name_template[] = "VSNAP00.BMP";
constexpr uint16_t longest_path = 79;
constexpr uint16_t digits_after_directory = 5;   // the word VSNAP
}  // namespace

uint16_t prepare_output_path() {
    uint8_t* text = scratch();
    uint16_t length = 0;
    while (length < block::output_path_size && pc::image_read8(static_cast<uint16_t>(block::output_path + length)))
        ++length;
    pc::image_write16(block::digit_index, static_cast<uint16_t>(length + digits_after_directory));

    for (uint16_t i = 0; i < length; ++i) text[i] = pc::image_read8(static_cast<uint16_t>(block::output_path + i));
    uint16_t total = length;
    for (const char* p = file_name_template; *p; ++p) text[total++] = static_cast<uint8_t>(*p);
    text[total] = 0;
    if (total > longest_path) {
        pc::console_line("\a* 書き込みファイルのパス名が長すぎます。");
        return 1;
    }
    for (uint16_t i = 0; i <= total; ++i) pc::image_write8(static_cast<uint16_t>(block::output_path + i), text[i]);

    // The path line shows the digits that the first job will use.
    write_file_number_digits(effective_file_number(static_cast<int16_t>(pc::image_read16(block::file_number))));
    pc::console_printf("* ファイル出力パス： %Fs \n", pc::FarPtr{block::output_path, pc::code_seg()});
    return 0;
}

void capture_from_command_line() {
    if (prepare_output_path()) return;
    if (run_capture_job() == 0) pc::console_line("* 画面をキャプチャしました。\n");
    else pc::console_line("* 画面のキャプチャに失敗しました。");
}

}  // namespace vsnap
