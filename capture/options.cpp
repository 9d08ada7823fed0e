#include "capture/options.h"

#include "capture/data_block.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/pc.h"
#include "platform/string_to_long.h"

namespace vsnap {

const OptionEntry option_table[] = {
    {'P', opt::capture_now},
    {'Q', opt::q},
    {'A', opt::show_status},
    {'S', opt::suspend},
    {'K', opt::resume},
    {'R', opt::remove},
    {'L', opt::keep_in_place},
    {'C', opt::capture_in_critical_error},
    {'E', opt::no_ems},
    {'H', opt::help},
    {'?', opt::help},
    {0, 0},
};

const char blank_set[] = "\x81\x40 \t\n\v\f\r";

namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A byte that can be part of a path: above 20h read as a signed byte, so
// that NUL, blanks, control characters and 80h-FFh all end a path.
bool above_blank(char c) { return static_cast<int8_t>(c) > 0x20; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint16_t text_length(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Whether the character at p (one or two bytes) is in the blank set.
bool is_blank(const uint8_t* p, bool pair) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(blank_set);
    while (*b) {
        if (pc::is_sjis_lead(*b)) {
            if (pair && b[0] == p[0] && b[1] == p[1]) return true;
            b += 2;
        } else {
            if (!pair && b[0] == p[0]) return true;
            ++b;
        }
    }
    return false;
}

const OptionEntry* find_option(char letter) {
    for (const OptionEntry* e = option_table; e->letter; ++e)
        if (e->letter == static_cast<uint8_t>(letter)) return e;
    return nullptr;
}

void change_flags(uint16_t set, uint16_t clear) {
    uint16_t flags = pc::image_read16(block::option_flags);
    pc::image_write16(block::option_flags, static_cast<uint16_t>((flags | set) & ~clear));
}

void read_output_path(char* path) {
    for (uint16_t i = 0; i < block::output_path_size; ++i)
        path[i] = static_cast<char>(pc::image_read8(static_cast<uint16_t>(block::output_path + i)));
}

void write_output_path(const char* path) {
    for (uint16_t i = 0; i < block::output_path_size; ++i)
        pc::image_write8(static_cast<uint16_t>(block::output_path + i), static_cast<uint8_t>(path[i]));
}

// Whether the option at the cursor (past its prefix and letter) was taken;
// the cursor moves past what was read.
bool scan_path(const char*& cursor) {
    change_flags(opt::path_given, 0);
    if (*cursor == 0) return true;  // "/F" alone: the current directory
    char path[block::output_path_size];
    read_output_path(path);
    if (parse_path_option(cursor, path, block::output_path_size)) return false;
    write_output_path(path);
    return true;
}

bool scan_number(const char*& cursor) {
    change_flags(opt::number_given, 0);
    int16_t value = static_cast<int16_t>(pc::image_read16(block::file_number));
    if (parse_number_option(cursor, value) != 0) return false;
    pc::image_write16(block::file_number, static_cast<uint16_t>(value));
    return true;
}

}  // namespace

const char* skip_blanks(const char* text) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    while (*p) {
        bool pair = pc::is_sjis_lead(*p);
        // A lead byte at the end of the text pairs with the NUL, which no
        // blank holds, so the walk never passes the end.
        if (!is_blank(p, pair)) break;
        p += pair ? 2 : 1;
    }
    return reinterpret_cast<const char*>(p);
}

uint16_t scan_argument(const char* text) {
    const char* cursor = text;
    for (;;) {
        cursor = skip_blanks(cursor);
        char c = *cursor;
        if (c == 0 || c == ';' || c == '#') return 0;
        if (c != '/' && c != '-') break;
        ++cursor;
        char letter = fold(*cursor);
        if (const OptionEntry* e = find_option(letter)) {
            ++cursor;
            if (*cursor == '-') {
                ++cursor;
                change_flags(0, e->bit);
            } else {
                change_flags(e->bit, 0);
            }
            continue;
        }
        if (letter == 'F') {
            if (!scan_path(++cursor)) break;
            continue;
        }
        if (letter == 'N') {
            if (!scan_number(++cursor)) break;
            continue;
        }
        break;
    }
    pc::console_printf("\a* Error - <%s> オプションが不当です。\n", text);
    return 1;
}

uint16_t scan_arguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (scan_argument(argv[i])) return 1;
    return 0;
}

uint16_t parse_path_option(const char*& cursor, char* destination, uint16_t capacity) {
    const char* s = cursor;
    if (*s == 0) return 0;
    if (is_letter(s[0]) && (!above_blank(s[1]) || (s[1] == ':' && !above_blank(s[2])))) {
        // Drive only (a letter, A to Z or a to z): the drive letter of the
        // path held is replaced and its directory kept; a path without a
        // drive becomes the bare drive.  Any other first byte begins a
        // path: /F\ is the root of the current drive, /F. is .\.
        destination[0] = fold(s[0]);
        if (destination[1] != ':') {
            destination[1] = ':';
            destination[2] = 0;
        }
        while (above_blank(*cursor)) ++cursor;
        return 0;
    }
    // Room for the "\" that may be added and the NUL.
    if (text_length(s) > capacity - 3) return 1;
    // A path that copies nothing (a full-width space right after the F)
    // leaves the path held, as /F alone does.
    if (!above_blank(*s)) return 0;
    copy_path_text(destination, cursor, capacity);
    uint16_t n = text_length(destination);
    if (!pc::ends_in_separator(destination, n)) {
        destination[n] = '\\';
        destination[n + 1] = 0;
    }
    return 0;
}

void copy_path_text(char* destination, const char*& cursor, uint16_t limit) {
    if (limit == 0) return;
    uint16_t n = 0;
    while (n + 1u < limit && above_blank(*cursor)) destination[n++] = *cursor++;
    destination[n] = 0;
}

int16_t parse_number_option(const char*& cursor, int16_t& value) {
    cursor = skip_blanks(cursor);
    char c = *cursor;
    if (c == 0) return -2;
    if (!is_digit(c) && c != '-' && c != '+') return -1;
    const char* end;
    int32_t number = pc::string_to_long(cursor, &end);
    value = static_cast<int16_t>(static_cast<uint16_t>(number));
    cursor = skip_blanks(end);
    return static_cast<uint8_t>(*cursor);
}

void show_help() {
    pc::console_text(
        "* 本プログラムは、コマンドラインから常駐し、Shift+PrintScreen キーにより、\n"
        "* ＶＧＡグラフィック画面をＢＭＰファイルにキャプチャするものです。\n"
        "* 出力ファイル名は VSNAPxx.BMP 。xx はファイル通し番号で、\n"
        "* 初期値００から、ファイル作成毎にインクリメントされます。（９９まで）\n"
        "* 尚、Windows のＤＯＳ窓では、正常なキャプチャは出来ません。\n"
        "* \n");
    pc::console_text(
        "* 起動オプション \n"
        "* /P     コマンドラインから画面をピクチャ \n"
        "* /L     常駐部を移動しない \n"
        "* /E     ＥＭＳを使用しない \n"
        "* /C     致命的エラー発生時でも画面をキャプチャ \n"
        "* /A     現在常駐している VSNAP の状態を表示 /N,/F と併用可 \n"
        "* /Nxx   書き込みファイル番号を nn に設定   def:00 \n"
        "* /Fname 書き込みファイルパスを name に設定('\\'で終端)def:ｶﾚﾝﾄ \n"
        "* /S     VSNAP の機能を一時停止 \n"
        "* /K     VSNAP の機能を回復 \n"
        "* /R     VSNAP の常駐を解除 \n"
        "* /H /?  これを表示 \n");
}

}  // namespace vsnap
