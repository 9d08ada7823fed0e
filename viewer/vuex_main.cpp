// VUEX: shows a 2- or 16-colour BMP file on the VGA screen until a key is
// pressed (VUEX file.bmp), or prints its header (VUEX file.bmp d).
#include "platform/console.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "platform/video_bios.h"
#include "viewer/display.h"
#include "viewer/header.h"
#include "viewer/layout.h"

namespace vuex {

namespace {

constexpr uint8_t mode_640x480x16 = 0x12;
constexpr uint8_t mode_800x600x16 = 0x6A;

int usage() {
    pc::console_line("*                      Torvanelworks VUEX Ver 0.6");
    pc::console_text(
        "* このプログラムは、２色、１６色ＢＭＰファイルをＶＧＡ画面で表示します。\n"
        "* 使用方法 \n"
        "* C>VUEX bmpname \n"
        "*     bmpname : BMP ファイル名、拡張子も含む。\n");
    return 1;
}

// The mode that shows the image: 800x600 when it is wider than 640 or
// has more than 480 rows (a top-down file's height counts without its sign).
uint8_t mode_for_image(const BmpHeader& h) {
    return static_cast<uint32_t>(h.biWidth) > 640 || image_rows(h) > 480 ? mode_800x600x16 : mode_640x480x16;
}

}  // namespace
}  // namespace vuex

int program_main(int argc, char** argv) {
    using namespace vuex;
    if (argc < 2) return usage();
    if (read_header(argv[1]) != 0) return 1;
    if (argc >= 3 && (argv[2][0] == 'd' || argv[2][0] == 'D')) return dump_header();

    uint8_t saved_mode = pc::video_mode();
    pc::set_video_mode(mode_for_image(bmp_header()));
    uint16_t result = show_image(argv[1]);
    pc::set_video_mode(saved_mode);
    return result;
}
