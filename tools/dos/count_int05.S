# A resident INT 05h handler that only counts its calls, for tests that
# need to see whether print screen reached the handler an installed copy
# found in place.  The count lives in the BIOS's intra-application
# communication area (0040:00F0h), where any later program can read it.
    .code16
    .text
    .globl count_int05
count_int05:
    pushw %ds
    pushw $0x0040
    popw %ds
    incw 0x00F0
    popw %ds
    iret
