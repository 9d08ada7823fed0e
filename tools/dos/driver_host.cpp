// TESTDRV commands for a PC whose host watches it (QEMU): a line written
// to the debug console at port E9h tells the host where the guest is, so
// that it presses keys at the right moment; a resident tone watch reports
// the PC speaker there.  On a PC without the debug console the port
// writes go nowhere and the commands still do their local work.
//   mark TEXT...          write the text and a line end to port E9h
//   waitkey bios|dos      mark "waitkey", then wait for one key in the
//                         BIOS (INT 16h AH=00h) or inside DOS (INT 21h
//                         AH=08h); prints the key
//   writeuntil FILE       create FILE, mark "writing", then write 512-byte
//                         records through DOS until a key is in the BIOS
//                         buffer (exit 3 when none came in 60 s of timer
//                         ticks); the file holds the last `wrap_records`
//                         of them, record n at n mod wrap_records; prints
//                         the number of records
//   tones                 resident: at every timer tick, report the speaker
//   pollmark              resident: mark "keypoll" at the first console
//                         poll (INT 21h AH=06h DL=FFh) of a later program
//   answer CODE           resident: answer each critical-error prompt of
//                         DOS with key CODE and mark "answered"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/hw/bios_data.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "tools/dos/driver.h"

extern "C" char tones_int1c[];
extern "C" uint16_t tones_old1c[2];
extern "C" char poll_int21[];
extern "C" uint16_t poll_old21[2];
extern "C" char answer_int1c[];
extern "C" uint16_t answer_old1c[2], answer_flag[2], answer_key;

namespace testdrv {

namespace {

constexpr uint16_t debug_port = 0xE9;
constexpr uint16_t record_bytes = 512;
// A capture pending during DOS writes waits seconds for a tick that finds
// DOS free, longer on a loaded host: the writes go on for a minute of the
// PC's own time, over and over the file's first 2 MB so the disk never fills.
constexpr uint16_t wrap_records = 4000;

PC_PROGRAM_BUFFER(uint8_t, record, record_bytes)

// Moves the file pointer back to the start (DOS 42h); false on an error.
bool seek_start(uint16_t handle) {
    pc::Regs r{};
    r.ax = 0x4200;
    r.bx = handle;
    pc::int21(r);
    return !(r.flags & pc::flag_carry);
}

}  // namespace

void debug_text(const char* text) {
    for (; *text; ++text) pc::out8(debug_port, static_cast<uint8_t>(*text));
}

bool key_waiting() {
    uint16_t ax = 0x0100;
    uint16_t flags;
    asm volatile("int $0x16\n\tpushfw\n\tpopw %1" : "+a"(ax), "=r"(flags) : : "memory", "cc");
    return !(flags & pc::flag_zero);
}

uint16_t bios_key() {
    uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    return ax;
}

bool take_key() {
    if (!key_waiting()) return false;
    bios_key();
    return true;
}

TickBound::TickBound(uint16_t limit) : limit_(limit), ticks_(0), last_(bda::ticks16()) {}

bool TickBound::passed() {
    uint16_t now = bda::ticks16();
    uint16_t gone = static_cast<uint16_t>(now - last_);
    ticks_ = static_cast<uint16_t>(ticks_ + (gone > limit_ ? 1 : gone));
    last_ = now;
    return ticks_ >= limit_;
}

void wait_next_tick() {
    uint16_t start = bda::ticks16();
    while (bda::ticks16() == start) {
    }
}

int mark_host(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (i > 1) debug_text(" ");
        debug_text(argv[i]);
    }
    debug_text("\n");
    return 0;
}

int wait_key(int argc, char** argv) {
    if (argc != 2) return 1;
    bool in_dos = (argv[1][0] | 0x20) == 'd';
    if (!in_dos && (argv[1][0] | 0x20) != 'b') return 1;
    pc::interrupts_on();
    debug_text("waitkey\n");
    uint16_t key;
    if (in_dos) {
        pc::Regs r{};
        r.ax = 0x0800;
        pc::int21(r);
        key = pc::lo(r.ax);
    } else {
        key = bios_key();
    }
    pc::console_printf("key %04X\n", key);
    return 0;
}

// Record n holds the words n*256 + i, i = 0..255, so that a lost, doubled
// or damaged record shows in the file.
int write_until_key(int argc, char** argv) {
    if (argc != 2) return 1;
    uint16_t handle = pc::dos_create(pc::far_of(argv[1]));
    if (!handle) return 2;
    pc::interrupts_on();
    debug_text("writing\n");
    unsigned long n = 0;
    bool stopped = false;
    TickBound bound(minute_of_ticks);
    while (!bound.passed()) {
        if (n && n % wrap_records == 0 && !seek_start(handle)) break;
        uint8_t* r = record();
        for (uint16_t i = 0; i < record_bytes / 2; ++i) {
            uint16_t w = static_cast<uint16_t>(n * 256 + i);
            r[2 * i] = pc::lo(w);
            r[2 * i + 1] = static_cast<uint8_t>(w >> 8);
        }
        if (pc::dos_write(handle, pc::far_of(r), record_bytes) != record_bytes) break;
        ++n;
        if (n % io_burst == 0) wait_next_tick();
        if (take_key()) {
            stopped = true;
            break;
        }
    }
    pc::dos_close(handle);
    pc::console_printf("records %lu\n", n);
    return stopped ? 0 : 3;
}

namespace {

// Points `vector` at `handler` in this program, keeping the old vector in
// `old`, and stays resident.
[[noreturn]] void hook_and_stay(uint8_t vector, char* handler, uint16_t* old, const char* line) {
    uint16_t at = static_cast<uint16_t>(vector * 4);
    pc::interrupts_off();
    old[0] = pc::peek16(0, at);
    old[1] = pc::peek16(0, static_cast<uint16_t>(at + 2));
    pc::poke16(0, at, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler)));
    pc::poke16(0, static_cast<uint16_t>(at + 2), pc::code_seg());
    pc::interrupts_on();
    pc::console_line(line);
    uint16_t psp = pc::psp_seg();
    pc::exit_resident(0, pc::peek16(static_cast<uint16_t>(psp - 1), 3));
}

}  // namespace

int watch_tones(int, char**) { hook_and_stay(0x1C, tones_int1c, tones_old1c, "watching the speaker"); }

int mark_key_poll(int, char**) { hook_and_stay(0x21, poll_int21, poll_old21, "watching for a key poll"); }

int answer_prompts(int argc, char** argv) {
    unsigned long code;
    if (argc != 2 || !parse_number(argv[1], code) || code > 0xFFFF) return 1;
    answer_key = static_cast<uint16_t>(code);
    // The critical-error byte is the one before InDOS (DOS 34h).
    pc::Regs r{};
    r.ax = 0x3400;
    pc::int21(r);
    answer_flag[0] = static_cast<uint16_t>(r.bx - 1);
    answer_flag[1] = r.es;
    hook_and_stay(0x1C, answer_int1c, answer_old1c, "answering critical errors");
}

}  // namespace testdrv
