// VUEX: shows a BMP file on the VGA screen until a key is pressed (VUEX
// file.bmp), or prints its header (VUEX file.bmp d).
#include "platform/console.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "platform/video_bios.h"
#include "viewer/buffers.h"
#include "viewer/display.h"
#include "viewer/header.h"
#include "viewer/screen.h"

namespace vuex {

namespace {

int usage() {
    pc::console_line("*                      Torvanelworks VUEX Ver 0.6");
    pc::console_text(
        "* このプログラムは、２色、１６色ＢＭＰファイルをＶＧＡ画面で表示します。\n"
        "* 使用方法 \n"
        "* C>VUEX bmpname \n"
        "*     bmpname : BMP ファイル名、拡張子も含む。\n");
    return 1;
}

}  // namespace
}  // namespace vuex

int program_main(int argc, char** argv) {
    using namespace vuex;
    if (argc < 2) return usage();
    if (!allocate_buffers()) {
        pc::console_line("\a* メモリが足りません。");
        return 1;
    }
    if (read_header(argv[1]) != 0) return 1;
    if (argc >= 3 && (argv[2][0] == 'd' || argv[2][0] == 'D')) return dump_header();

    uint8_t saved_mode = pc::video_mode();
    choose_screen();
    set_screen_mode();
    uint16_t result = show_image(argv[1]);
    pc::set_video_mode(saved_mode);
    return result;
}
