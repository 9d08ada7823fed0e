/*
 * Runs one test command per start: the first command-line word is looked up in a table, and the
 * matching function's result becomes the program's exit code. With no word, or one the table
 * lacks, the usage texts are printed instead. A handler gets the argument list shifted by one
 * place, so its argv[0] is the command word as typed, and its own arguments begin at argv[1]. The
 * number parser and the stay-resident exit at the end have external linkage because handlers in
 * other source files call them.
 */
#include "platform/console.h"
#include "platform/hw/dos_structs.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "tools/dos/driver.h"
#include "tools/dos/driver_keys.h"
#include "tools/dos/driver_pages.h"
#include "tools/dos/driver_bench.h"
#include "tools/dos/driver_screen.h"
#include "tools/dos/driver_screen_kinds.h"

namespace testdrv {

namespace {

// The loop starts at 1 to skip the command word, and puts a space before each argument but the
// first, so "echo A B" prints "A B" with no trailing blank. Without arguments only the newline
// comes out. The words go through "%s", so a percent sign in them is printed as it stands.
int print_text(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) pc::console_printf(i > 1 ? " %s" : "%s", argv[i]);
    pc::console_text("\n");
    return 0;
}

// Names must be lower case, because the lookup folds only the typed word. Two pairs share a
// function that tells them apart by a letter of argv[0]: set_dos_flag tests the first for 'c'
// (criterr), private_stack_depth the sixth for 'f' (stackfill). Renaming one of these can
// therefore change what it does. Row order affects only the usage list, since a whole name has to
// match.
const Command commands[] = {
    {"echo", "echo TEXT...     print the arguments", print_text},
    {"later", "later P K CODE   resident: INT 05h after P ticks, key CODE after K", type_later},
    {"pollsnap", "pollsnap K CODE  resident: INT 05h at a program's first key poll, key CODE K ticks on", snap_at_poll},
    {"pagesnap", "pagesnap K CODE... resident: INT 05h at each key wait, the next CODE K ticks on", snap_each_page},
    {"key", "key CODE         put key CODE into the BIOS keyboard buffer", type_key},
    {"getmode", "getmode          print the video mode", show_mode},
    {"clock", "clock            print the BIOS tick count", show_clock},
    {"rawdraw", "rawdraw FILE     draw a BMP's bytes unconverted (benchmark baseline)", copy_rows},
    {"mode", "mode N           set video mode N (INT 10h)", screen_mode},
    {"pattern", "pattern          fill the four planes with the test pattern", screen_pattern},
    {"attr", "attr I V         attribute register I = V", screen_attr},
    {"dac", "dac I R G B      DAC entry I", screen_dac},
    {"crtc", "crtc I V         CRT controller register I = V", screen_crtc},
    {"split", "split N          line compare = N", screen_split},
    {"start", "start N          start address = N", screen_start},
    {"pattern256", "pattern256       mode 13h: the 256-colour pattern in the chained window", screen_pattern256},
    {"modex", "modex            mode 13h made 320x240 unchained, the pattern in its planes", screen_mode_x},
    {"dacramp", "dacramp          the 256 DAC entries of the test ramp", screen_dac_ramp},
    {"vesa", "vesa [W H BITS]  the listed VESA mode of that geometry, its test picture drawn; alone: the list", set_vesa_picture},
    {"textpattern", "textpattern      text: the pattern of codes and attributes in 16384 cells", screen_text_pattern},
    {"fonts", "fonts            font blocks 0 and 1 from the BIOS's 8x16 and 8x14, bit 3 picks 1", screen_fonts},
    {"rows50", "rows50           text: the BIOS's 8x8 font, 50 rows (INT 10h 1112h)", screen_rows50},
    {"fontdump", "fontdump FILE    the BIOS's 8x16, 8x14 and 8x8 fonts (INT 10h 1130h) into FILE", screen_font_dump},
    {"indexes", "indexes int5 N|key  odd index registers across a capture, then printed", screen_indexes},
    {"bench", "bench c|v PHASE PROG ARGS  time PROG's capture (c) or drawing (v)", bench_program},
    {"benchint5", "benchint5 PHASE  time the installed copy's capture after INT 05h", bench_print_screen},
    {"capfloor", "capfloor PHASE BYTES  time the capture floor, rows a write as BYTES hold", bench_capture_floor},
    {"viewfloor", "viewfloor PHASE FILE  time the viewer floor for FILE", bench_viewer_floor},
    {"vesafloor", "vesafloor PHASE FILE [screen]  time the VESA viewer floor for an 8- or 24-bit FILE", bench_vesa_floor},
    {"vesacapfloor", "vesacapfloor PHASE BYTES  time the capture floor of the VESA mode on", bench_vesa_capture_floor},
    {"int10cost", "int10cost N      time N calls of INT 10h 0Fh and of 4F05h", bench_int10_cost},
    {"clockcheck", "clockcheck CYCLES  busy loops timed by stamps and by ticks", bench_clock_check},
    {"int5", "int5             raise INT 05h (print screen)", raise_print_screen},
    {"wait", "wait N           wait N timer ticks", wait_for_ticks},
    {"indos", "indos V          set DOS's InDOS byte", set_dos_flag},
    {"criterr", "criterr V        set DOS's critical-error byte", set_dos_flag},
    {"vectors", "vectors          print the INT 05h, 08h, 10h, 13h and 28h vectors", show_vectors},
    {"mem", "mem              list the memory blocks and free memory", walk_memory},
    {"strategy", "strategy N       DOS allocation strategy N for the programs that follow", set_strategy},
    {"emsinfo", "emsinfo          EMS handle count, free pages, each handle's pages and name", show_ems_handles},
    {"emspage", "emspage set|check  another program's page kept mapped in the frame / still there", keep_ems_page},
    {"lowkeep", "lowkeep set|check  a pattern at 4000:0000 / still there", keep_low_memory},
    {"orphan", "orphan           free the copy INT 05h points into, vectors back, its EMS handle kept", orphan_copy},
    {"umbleave", "umbleave N       take upper memory for good but one free block of N paragraphs", leave_upper_block},
    {"probe386", "probe386 N       386 registers and EMS mapping across a capture", probe_386_program},
    {"stackfill", "stackfill        fill the installed copy's private stack", private_stack_depth},
    {"stackuse", "stackuse         measure how much of it a capture used", private_stack_depth},
    {"hook", "hook             hook INT 05h/08h/10h/13h/28h after the copy, stay resident", hook_after_copy},
    {"count5", "count5 hook|show count INT 05h calls (resident) / print the count", count_print_screen},
    {"mark", "mark TEXT...     write the text to the host (port E9h)", mark_host},
    {"waitkey", "waitkey bios|dos mark, then wait for a key in the BIOS or in DOS (08h)", wait_key},
    {"writeuntil", "writeuntil FILE  mark, then write records through DOS until a key", write_until_key},
    {"readuntil", "readuntil        mark, then read floppy and disk sectors through INT 13h until a key", read_until_key},
    {"tones", "tones            resident: report the speaker to the host at each tick", watch_tones},
    {"shots", "shots            resident: screen shots at a program's first console poll", install_shots},
    {"shot", "shot FILE W H    the next shot: W x H pixels into FILE, then Enter typed", arm_shot},
    {"pollmark", "pollmark         resident: mark the first console poll (21h/06h) to the host", mark_key_poll},
    {"answer", "answer CODE      resident: answer DOS's critical-error prompts with key CODE", answer_prompts},
    {"step", "step FILE DRIVE [LETTER]  a capture request stepped through DOS and BIOS calls", step_capture},
};

}  // namespace

// Reads an unsigned decimal number, or a hexadecimal one after 0x or 0X; a leading zero alone does
// not mean octal, so "010" is ten. False means that the text is not a number, and `value` may then
// hold the digits read so far. Limits are left to the callers, and the sum wraps at the width of
// unsigned long.
bool parse_number(const char* text, unsigned long& value) {
    unsigned base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16, text += 2;
    // Tested after the prefix is skipped, so a bare "0x" is refused just like an empty argument,
    // with `value` untouched.
    if (!*text) return false;
    value = 0;
    for (; *text; ++text) {
        unsigned d;
        char c = *text;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        // For "0x1F": 0 * 16 + 1 = 1, then 1 * 16 + 15 = 31.
        value = value * base + d;
    }
    return true;
}

// Keeps the whole memory block of the program, so handlers and the data they use stay where the
// hooked vectors expect them. Callers such as snap_each_page have no return statement after this
// call: hooking and messages must come before it.
void stay_resident() { pc::exit_resident(0, dos::block_of(pc::psp_seg()).size()); }

}  // namespace testdrv

int program_main(int argc, char** argv) {
    using namespace testdrv;
    if (argc >= 2) {
        for (const Command& c : commands) {
            // Setting bit 20h folds capitals to lower case and leaves digits alone. It also turns
            // the end of the typed word into a space, which no name contains, so the comparison
            // stops there.
            const char* a = c.name;
            const char* b = argv[1];
            while (*a && (*b | 0x20) == *a) ++a, ++b;
            // Both strings must end together: "dac" fails on the row "dacramp", and "dacramp" on
            // the row "dac". For "TESTDRV mode 3" the handler sees argc 2, with "mode" and "3".
            if (!*a && !*b) return c.run(argc - 1, argv + 1);
        }
    }
    pc::console_line("usage: TESTDRV command [arguments]");
    for (const Command& c : commands) pc::console_printf("  %s\n", c.usage);
    // The same code many handlers return for bad arguments.
    return 1;
}
