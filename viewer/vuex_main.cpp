#include "platform/console.h"
#include "platform/program.h"

int program_main(int, char**) {
    pc::console_line("*                      Torvanelworks VUEX Ver 0.6");
    return 0;
}
