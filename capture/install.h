// Installation of the resident image.
#pragma once
#include <stdint.h>

namespace vsnap {

// 0 when the resident image now lives outside the program's block (the program
// may end normally); nonzero when installation failed.  When the image stays in
// the program's own block it does not return: the program ends resident (code 2).
uint16_t install_resident();

}  // namespace vsnap
