// TESTDRV.EXE, the DOS test driver: one command per run, e.g.
//   TESTDRV <command> [arguments...]
// Each group of commands lives in its own file and adds its entries to the
// table in driver_main.cpp.  Exit code 0 means the command did its work;
// 1 a bad command line; other codes are the command's own.
#pragma once
#include <stdint.h>

namespace testdrv {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);  // argv[0] is the command name
};

// Parses a decimal or 0x-prefixed hexadecimal number; false when malformed.
bool parse_number(const char* text, unsigned long& value);

// Ends the run and keeps the whole program block resident (exit code 0),
// for the commands that leave a handler behind.
[[noreturn]] void stay_resident();

// Commands around an installed resident copy (driver_resident.cpp).
int raise_print_screen(int argc, char** argv);
int wait_for_ticks(int argc, char** argv);
int set_dos_flag(int argc, char** argv);
int show_vectors(int argc, char** argv);
int walk_memory(int argc, char** argv);
int probe_386_program(int argc, char** argv);
int private_stack_depth(int argc, char** argv);
int hook_after_copy(int argc, char** argv);
// umbleave N: only one free upper block of N paragraphs left (driver_memory.cpp).
int leave_upper_block(int argc, char** argv);
// count5 hook|show: a resident INT 05h handler that counts (driver_control.cpp).
int count_print_screen(int argc, char** argv);
// strategy N, emsinfo (driver_faults.cpp).
int set_strategy(int argc, char** argv);
int show_ems_handles(int argc, char** argv);
int orphan_copy(int argc, char** argv);
// The EMS manager's device name "EMMXXXX0" complete; the page frame's
// segment when 41h names one, else 0; emspage set|check, lowkeep
// set|check (driver_ems.cpp).
bool ems_manager_present();
uint16_t ems_page_frame();
int keep_ems_page(int argc, char** argv);
int keep_low_memory(int argc, char** argv);
// Commands for a PC watched by its host through port E9h (driver_host.cpp),
// and what they share: text to the host, the BIOS keyboard, a bound of
// the PC's own time for the loops that run until a key.
void debug_text(const char* text);
bool key_waiting();
uint16_t bios_key();
bool take_key();   // reads a key when one is waiting; whether it did

constexpr uint16_t minute_of_ticks = 1092;

// The loops that run until a key (writeuntil, readuntil) pause after each
// burst of this many calls until the next timer tick, as a program that
// works between its bursts of I/O does: nearly all of their time is spent
// inside DOS or the BIOS, where no capture may start, and the tick that
// ends the pause is one that finds them outside, so that a capture waits
// for one burst at most, however slowly the PC runs.
constexpr uint16_t io_burst = 16;
void wait_next_tick();

// The timer ticks seen go by since it was made (the count's jump back at
// midnight counts as one), up to `limit`.
class TickBound {
public:
    explicit TickBound(uint16_t limit);
    bool passed();

private:
    uint16_t limit_, ticks_, last_;
};

int mark_host(int argc, char** argv);
int wait_key(int argc, char** argv);
int write_until_key(int argc, char** argv);
// readuntil: sector reads through INT 13h until a key (driver_soak.cpp).
int read_until_key(int argc, char** argv);
int watch_tones(int argc, char** argv);
int mark_key_poll(int argc, char** argv);
int answer_prompts(int argc, char** argv);
// vesa W H BITS: a VESA mode found by geometry, its picture (driver_vesa.cpp).
int set_vesa_picture(int argc, char** argv);
// shots, shot FILE W H: the screen read back at a viewer's key poll (driver_shot.cpp).
int install_shots(int argc, char** argv);
int arm_shot(int argc, char** argv);
// step FILE DRIVE [LETTER]: a pending capture held back at every unsafe
// moment of stepped DOS, disk and video calls (driver_step.cpp).
int step_capture(int argc, char** argv);

}  // namespace testdrv
