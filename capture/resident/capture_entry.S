# Far entry of a capture, called by the dispatcher on the private stack
# with interrupts enabled and the direction flag clear (the dispatcher's
# frame clears it, as the C++ code needs); CS is the segment of the image
# copy that runs
# the capture.  It puts its own critical-error handler on INT 24h for the
# duration of the job, so that a failing disk operation fails quietly
# instead of asking the user, and puts the previous vector back after.
# General registers may change (the handlers keep them); the stack,
# DS and ES come back as found.
#include "shared_constants.h"
    .code16
    .section .text.capture_entry, "ax"
    .globl capture_entry
capture_entry:
    pushl %esp                   # the interrupted program's ESP high half
    movzwl %sp, %esp             # the C++ code addresses the stack through ESP
    pushw %ds
    pushw %es
    movw %ss, %ax                # C++ code assumes DS = ES = SS
    movw %ax, %ds
    movw %ax, %es
    xorw %ax, %ax
    movw %ax, %fs                # the vector table
    pushl %fs:IVT_INT24          # the INT 24h vector, offset then segment
    movw $critical_error_handler, %ax
    movw %ax, %fs:IVT_INT24
    movw %cs, %fs:IVT_INT24_SEGMENT
    calll run_capture_job
    xorw %ax, %ax
    movw %ax, %fs
    popl %fs:IVT_INT24
    popw %es
    popw %ds
    popl %esp
    lretw

# INT 24h during a capture: answer "fail" (AL = 3), leave the rest as DOS
# passed it.
    .globl critical_error_handler
critical_error_handler:
    movb $3, %al
    iretw
