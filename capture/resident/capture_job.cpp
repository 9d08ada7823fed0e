#include "capture/resident/capture_job.h"

#include "capture/data_block.h"
#include "capture/resident/file_calls.h"
#include "capture/resident/screen_reader.h"
#include "capture/resident/sounds.h"
#include "platform/pc.h"

namespace vsnap {

void write_file_number_digits(int16_t n) {
    uint16_t at = static_cast<uint16_t>(block::output_path + pc::image_read16(block::digit_index));
    pc::image_write8(at, static_cast<uint8_t>('0' + n / 10));
    pc::image_write8(static_cast<uint16_t>(at + 1), static_cast<uint8_t>('0' + n % 10));
}

}  // namespace vsnap

using namespace vsnap;

extern "C" uint16_t run_capture_job() {
    // Numbers outside 0 to 99 start over at 0, so that the name holds two
    // digits.  The number is used up whatever the outcome.
    int16_t n = effective_file_number(static_cast<int16_t>(pc::image_read16(block::file_number)));
    write_file_number_digits(n);
    pc::image_write16(block::file_number, static_cast<uint16_t>(n + 1));
    uint16_t result = 1;
    // A refused screen is known before the file is created, so that an
    // older file of the same name keeps its bytes.
    if (read_screen_geometry() == 0) {
        uint16_t handle = create_file(pc::FarPtr{block::output_path, pc::code_seg()});
        if (handle) {
            result = write_screen_image(handle);
            close_file(handle);
            // A failed or short write (a full disk): no partial file stays.
            if (result) delete_file(pc::FarPtr{block::output_path, pc::code_seg()});
        }
    }
    if (result == 0) beep_success();
    else beep_failure();
    return result;
}
