// The capture header template: the 118 bytes that begin every capture
// file, with the width, height and sizes of a 640 x 480 screen and an
// empty colour table.  It lives in the resident image and is only read:
// each capture copies it into the line buffer and fills in the copy.
#pragma once
#include "common/bmp_header.h"

// Named without C++ decoration: the hand-written screen reader copies it.
extern "C" const BmpHeader capture_header_template;
