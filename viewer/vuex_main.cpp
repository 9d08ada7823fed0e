// VUEX: shows BMP files on the VGA screen, one after the other, paged and
// panned with keys (VUEX file.bmp ..., wildcards allowed), or prints their
// headers (VUEX file.bmp ... d).
#include "platform/console.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "viewer/buffers.h"
#include "viewer/paging.h"
#include "viewer/picture_list.h"

namespace vuex {

namespace {

int usage() {
    pc::console_line("*                      Torvanelworks VUEX Ver 0.6");
    pc::console_text(
        "* このプログラムは、２色、１６色ＢＭＰファイルをＶＧＡ画面で表示します。\n"
        "* 使用方法 \n"
        "* C>VUEX bmpname \n"
        "*     bmpname : BMP ファイル名、拡張子も含む。\n");
    pc::console_text(
        "* C>VUEX bmpname ... [d] \n"
        "*     bmpname : いくつでも、ワイルドカード（* ?）も使えます。\n"
        "*     d       : 最後に付けると、ヘッダを表示します。\n"
        "* キー操作 \n"
        "*     Space, Enter, PgDn : 次の画像    PgUp, BackSpace : 前の画像 \n"
        "*     ←↑→↓ : 画面より大きい画像を動かす    Home : 左上に戻る \n"
        "*     Esc : 終了    その他のキー : 次の画像 \n");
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
    bool dump = is_dump_switch(argc, argv);
    list_pictures(argc - 1 - (dump ? 1 : 0), argv + 1);
    return dump ? dump_pictures() : show_pictures();
}
