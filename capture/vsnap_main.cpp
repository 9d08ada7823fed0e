#include "capture/program_image.h"
#include "platform/console.h"
#include "platform/program.h"

int program_main(int, char**) {
    vsnap::prepare_program_image();
    pc::console_line("*                      Torvanelworks VSNAP Ver 0.6");
    return 0;
}
