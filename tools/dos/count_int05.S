# A resident INT 05h handler that only counts its calls, for tests that
# need to see whether print screen reached the handler an installed copy
# found in place.  The count lives in the BIOS's intra-application
# communication area (0040:00F0h), where any later program can read it.
#include "shared_constants.h"
    .code16
    .text
    .globl count_int05
count_int05:
    pushw %ds
    pushw $BDA_SEGMENT
    popw %ds
    incw BDA_INTRA_APPLICATION
    popw %ds
    iret
