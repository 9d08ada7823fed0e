// TESTDRV commands that set up 256-colour and text screens for captures,
// and check the index registers a capture leaves (driver_screen_kinds.cpp).
#pragma once

namespace testdrv {

int screen_pattern256(int argc, char** argv);    // pattern256
int screen_mode_x(int argc, char** argv);        // modex
int screen_dac_ramp(int argc, char** argv);      // dacramp
int screen_text_pattern(int argc, char** argv);  // textpattern
int screen_fonts(int argc, char** argv);         // fonts
int screen_rows50(int argc, char** argv);        // rows50
int screen_font_dump(int argc, char** argv);     // fontdump FILE
int screen_indexes(int argc, char** argv);       // indexes int5 N | key

}  // namespace testdrv
