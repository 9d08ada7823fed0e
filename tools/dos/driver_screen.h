// TESTDRV commands that set up the VGA screen for captures.
#pragma once

namespace testdrv {

int screen_mode(int argc, char** argv);      // mode N: INT 10h AH = 0
int screen_pattern(int argc, char** argv);   // pattern: every byte of the four planes
int screen_attr(int argc, char** argv);      // attr I V: palette register I = V
int screen_dac(int argc, char** argv);       // dac I R G B
int screen_crtc(int argc, char** argv);      // crtc I V: any CRT controller register
int screen_split(int argc, char** argv);     // split N: the 10-bit line compare
int screen_start(int argc, char** argv);     // start N: the start address

}  // namespace testdrv
