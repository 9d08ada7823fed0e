// TESTDRV commands for the viewer tests and the benchmark (driver_keys.cpp).
#pragma once

namespace testdrv {

int type_later(int argc, char** argv);   // later P K CODE: resident helper
int snap_at_poll(int argc, char** argv); // pollsnap K CODE: resident helper
int type_key(int argc, char** argv);     // key CODE: a key into the BIOS buffer now
int show_mode(int argc, char** argv);    // getmode: print the video mode
int show_clock(int argc, char** argv);   // clock: print the BIOS tick count
int copy_rows(int argc, char** argv);    // rawdraw FILE: the drawing baseline

}  // namespace testdrv
