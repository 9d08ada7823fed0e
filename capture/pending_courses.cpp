// Temporary definitions of the courses whose code has not landed yet, so that
// the program links.  Each goes when its real definition arrives.
#include "capture/capture_command.h"
#include "capture/install.h"

namespace vsnap {

uint16_t prepare_output_path() { return 1; }
void capture_from_command_line() {}
uint16_t install_resident() { return 1; }

}  // namespace vsnap
