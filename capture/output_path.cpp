/*
 * Builds the capture file name in the caller's buffer from the directory in the resident image,
 * which stays unchanged.
 */
#include "capture/output_path.h"

#include "platform/pc.h"

namespace vsnap {

namespace {
constexpr char file_name_template[] = "VSNAP00.BMP";
constexpr uint16_t template_length = sizeof file_name_template - 1;
constexpr uint16_t digits_after_directory = 5;  // "VSNAP"
constexpr uint16_t longest_path = block::output_path_size - 1;
}  // namespace

bool complete_output_path(char* path, uint16_t& digit_index) {
    uint16_t n = 0;
    while (n < longest_path && pc::image_read8(static_cast<uint16_t>(block::output_path + n)) != 0) {
        path[n] = static_cast<char>(pc::image_read8(static_cast<uint16_t>(block::output_path + n)));
        ++n;
    }
    // The template has 11 characters, so with a limit of 79 a directory of 68 still passes and one
    // of 69 fails.
    if (n + template_length > longest_path) return false;
    digit_index = static_cast<uint16_t>(n + digits_after_directory);
    // The bound includes the template's NUL, which ends the path.
    for (uint16_t i = 0; i <= template_length; ++i) path[n + i] = file_name_template[i];
    return true;
}

}  // namespace vsnap
