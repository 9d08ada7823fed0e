# Single-stepping a software interrupt call with the trap flag, for
# TESTDRV step (driver_step.cpp).  At every stepped instruction the INT 01h
# handler classifies the moment (DOS on its own stack, InDOS set, inside a
# BIOS disk or video call), and at each unsafe one raises INT 08h, the
# timer tick, into the installed copy with its request pending: the tick
# must leave the request waiting.
#
# An INT n clears TF for its handler, so an INT n about to run is done by
# the trap handler itself, as a debugger does: the trap's own frame (flags
# with TF, CS, IP) becomes the INT's frame with IP past the instruction, and
# the handler is entered with IF clear and TF set.  The INT 13h and INT 10h
# calls so entered are kept on a short list with the stack pointer they
# return to; a stepped point at or above it on that stack has left them.
#
# While the tick runs, INT 21h points at step_dos_trap: a capture that got
# as far as calling DOS left the request at an unsafe moment, and the trap
# leaves DOS and the capture for good, back to step_interrupt's caller.
#include "shared_constants.h"
    .code16
    .set TRAP_FLAG_HIGH, 0x01           # TF in the flags' high byte
    .set INTERRUPT_FLAG_HIGH, 0x02      # IF
    .set REQUEST_HIGH, OPT_CAPTURE_REQUEST >> 8
    .set BUSY_HIGH, OPT_CAPTURE_BUSY >> 8
    .set KIND_DOS_STACK, 1              # the kinds of moment, bits of a kinds byte
    .set KIND_INDOS, 2
    .set KIND_DISK_BIOS, 4
    .set KIND_VIDEO_BIOS, 8
    .set MAX_CALLS, 8                   # INT 13h/10h calls in progress kept

    .data
    .globl step_active, step_copy_segment, step_indos, step_old21
    .globl step_counts, step_stepped, step_raised
    .globl step_fail_kinds, step_fail_ip, step_fail_cs, step_escaped
step_active:        .byte 0             # set while a call is stepped
step_escaped:       .byte 0             # the trap on INT 21h was taken
step_fail_kinds:    .byte 0             # the first point the capture started at
    .balign 2
step_fail_ip:       .word 0
step_fail_cs:       .word 0
step_copy_segment:  .word 0             # the installed copy's segment
step_indos:         .word 0, 0          # InDOS byte: offset, segment
step_old21:         .word 0, 0          # INT 21h as DOS has it
    .balign 4
step_counts:        .long 0, 0, 0, 0    # points of each kind (bit order)
step_stepped:       .long 0             # points outside TESTDRV
step_raised:        .long 0             # ticks raised
calls_count:        .word 0
calls_sp:           .fill MAX_CALLS, 2, 0
calls_ss:           .fill MAX_CALLS, 2, 0
calls_kind:         .fill MAX_CALLS, 1, 0
depth_disk:         .byte 0
depth_video:        .byte 0
point_kinds:        .byte 0             # the point a tick is raised at
    .balign 2
point_ip:           .word 0
point_cs:           .word 0
enter_ip:           .word 0             # where an emulated INT goes
enter_cs:           .word 0
enter_flags:        .word 0
return_sp:          .word 0             # step_interrupt's frame, for the trap
return_ss:          .word 0
result_flags:       .word 0

    .text
    .globl step_trap, step_interrupt, step_tick_return

# INT 01h.  Runs on the interrupted stack; keeps every register but the
# frame's, and the high halves of those it uses.
step_trap:
    pushw %bp
    movw %sp, %bp                       # 2(%bp) IP, 4(%bp) CS, 6(%bp) flags
    pushw %ds
    pushw %es
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %si
    pushw %cs
    popw %ds
    cmpb $0, step_active
    jne 1f
    andb $~TRAP_FLAG_HIGH, 7(%bp)       # not ours: stepping ends here
    jmp trap_done
1:  leaw 8(%bp), %cx                    # SP as it was before the trap
    call leave_returned_calls
    movw %cs, %ax
    cmpw %ax, 4(%bp)
    je 2f                               # TESTDRV's own instructions
    call classify_point
    testb %bl, %bl
    jz 2f
    call raise_tick
2:  lesw 2(%bp), %si                    # ES:SI = the next instruction
    movw %es:(%si), %ax
    cmpb $0xCD, %al                     # INT n
    jne trap_done
    movb %ah, %bl                       # the vector
    addw $2, 2(%bp)                     # the frame returns past the INT
    movw 6(%bp), %ax
    andb $~INTERRUPT_FLAG_HIGH, %ah     # entered as INT enters: IF clear
    movw %ax, enter_flags
    xorw %ax, %ax
    movw %ax, %es
    movb %bl, %al
    shlw $2, %ax
    movw %ax, %si
    movw %es:(%si), %ax
    movw %ax, enter_ip
    movw %es:2(%si), %ax
    movw %ax, enter_cs
    movb $KIND_DISK_BIOS, %al
    cmpb $0x13, %bl
    je 4f
    movb $KIND_VIDEO_BIOS, %al
    cmpb $0x10, %bl
    jne 5f
4:  call enter_bios_call
5:  popw %si
    popw %cx
    popw %bx
    popw %ax
    popw %es
    popw %ds
    popw %bp
    pushw %cs:enter_flags
    pushw %cs:enter_cs
    pushw %cs:enter_ip
    iret

trap_done:
    popw %si
    popw %cx
    popw %bx
    popw %ax
    popw %es
    popw %ds
    popw %bp
    iret

# AL = the kind of BIOS call entered, CX = the SP it returns to.
enter_bios_call:
    movw calls_count, %si
    cmpw $MAX_CALLS, %si
    jae 1f                              # deeper than kept: not followed
    movb %al, calls_kind(%si)
    shlw $1, %si
    movw %cx, calls_sp(%si)
    movw %ss, calls_ss(%si)
    incw calls_count
    cmpb $KIND_DISK_BIOS, %al
    jne 2f
    incb depth_disk
    ret
2:  incb depth_video
1:  ret

# CX = the stepped point's SP: every listed call whose stack this is and
# whose return SP is at or below it has returned.
leave_returned_calls:
1:  movw calls_count, %si
    testw %si, %si
    jz 3f
    decw %si
    movb calls_kind(%si), %al
    shlw $1, %si
    movw %ss, %bx
    cmpw %bx, calls_ss(%si)
    jne 3f
    cmpw calls_sp(%si), %cx
    jb 3f
    decw calls_count
    cmpb $KIND_DISK_BIOS, %al
    jne 2f
    decb depth_disk
    jmp 1b
2:  decb depth_video
    jmp 1b
3:  ret

# BL = the kinds of the interrupted moment, each counted.  Inside a BIOS
# call, the installed copy's own instructions (its hook, before the count
# of calls in progress rises and after it falls) are the caller's moment.
classify_point:
    addl $1, step_stepped
    xorb %bl, %bl
    lesw step_indos, %si
    movb %es:(%si), %al
    testb %al, %al
    jz 1f
    orb $KIND_INDOS, %bl
    jmp 2f
1:  movw %ss, %ax
    cmpw step_indos + 2, %ax
    jne 2f
    orb $KIND_DOS_STACK, %bl
2:  movw 4(%bp), %ax
    cmpw step_copy_segment, %ax
    je 4f
    cmpb $0, depth_disk
    je 3f
    orb $KIND_DISK_BIOS, %bl
3:  cmpb $0, depth_video
    je 4f
    orb $KIND_VIDEO_BIOS, %bl
4:  movb %bl, %al                       # count each kind present
    xorw %si, %si
5:  shrb $1, %al
    jnc 6f
    addl $1, step_counts(%si)
6:  addw $4, %si
    testb %al, %al
    jnz 5b
    ret

# The tick at an unsafe point (kinds in BL): the copy's request must stay
# set and the copy not busy.  The first point that fails is kept; no tick
# is raised after it.
raise_tick:
    cmpb $0, step_fail_kinds
    jne 2f
    movb %bl, point_kinds
    movw 2(%bp), %ax
    movw %ax, point_ip
    movw 4(%bp), %ax
    movw %ax, point_cs
    addl $1, step_raised
    xorw %ax, %ax
    movw %ax, %es
    movw $step_dos_trap, %es:0x84
    movw %cs, %es:0x86
    int $0x08
    xorw %ax, %ax
    movw %ax, %es
    movw step_old21, %ax
    movw %ax, %es:0x84
    movw step_old21 + 2, %ax
    movw %ax, %es:0x86
    movw step_copy_segment, %es
    movb %es:BLOCK_OPTION_FLAGS + 1, %al
    andb $(REQUEST_HIGH | BUSY_HIGH), %al
    cmpb $REQUEST_HIGH, %al
    je 2f
    call keep_failed_point
2:  ret

keep_failed_point:
    movb point_kinds, %al
    movb %al, step_fail_kinds
    movw point_ip, %ax
    movw %ax, step_fail_ip
    movw point_cs, %ax
    movw %ax, step_fail_cs
    ret

# INT 21h during a raised tick: the capture started.  Back onto
# step_interrupt's stack, the point kept, DOS's vector put back.
step_dos_trap:
    cli
    movw %cs:return_ss, %ss
    movw %cs:return_sp, %sp
    pushw %cs
    popw %ds
    movb $1, step_escaped
    movw step_old21, %ax
    movw step_old21 + 2, %bx
    xorw %cx, %cx
    movw %cx, %es
    movw %ax, %es:0x84
    movw %bx, %es:0x86
    cld
    call keep_failed_point              # the point the tick was raised at
    movb $0, step_active
    jmp step_interrupt_end

# The installed copy's link to the BIOS's timer handler while stepping:
# only the copy's part of the tick runs (the BIOS's would send the PIC an
# end of interrupt, ending another IRQ's service early, and run its tick
# count and its floppy motor count on by thousands of ticks).
step_tick_return:
    iret

# void step_interrupt(pc::Regs* r, uint16_t vector): INT vector with the
# record's registers, stepped; results stored back as pc_int21 stores
# them (flags without TF).  INT 25h/26h leave a flags word, removed here.
step_interrupt:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movw %sp, return_sp
    movw %ss, return_ss
    movw $0, calls_count                # no BIOS call in progress yet
    movw $0, depth_disk                 # (and depth_video)
    movl 24(%esp), %ebx                 # r
    movb 28(%esp), %al                  # vector
    movb %al, int_vector
    pushw %bx                           # keep r for the way back
    pushfw
    popw %ax
    orb $TRAP_FLAG_HIGH, %ah
    movw %ax, enter_flags
    movw REGS_AX(%bx), %ax
    movw REGS_CX(%bx), %cx
    movw REGS_DX(%bx), %dx
    movw REGS_SI(%bx), %si
    movw REGS_DI(%bx), %di
    pushw REGS_BX(%bx)
    pushw REGS_BP(%bx)
    pushw REGS_DS(%bx)
    movw REGS_ES(%bx), %es
    pushw %cs:enter_flags
    popfw                               # TF: traps from the next instruction
    popw %ds                            # on; the one at the INT enters it
    popw %bp
    popw %bx
    nop
    .byte 0xCD                          # INT n
int_vector:
    .byte 0
    pushfw
    cmpb $0x25, %cs:int_vector
    je 1f
    cmpb $0x26, %cs:int_vector
    jne 2f
1:  popw %cs:result_flags               # the flags INT 25h/26h leave
    addw $2, %sp
    pushw %cs:result_flags
2:  pushw %bx
    pushw %bp
    movw %sp, %bp
    movw 6(%bp), %bx                    # r, addressed through SS
    movw %ax, %ss:REGS_AX(%bx)
    movw %cx, %ss:REGS_CX(%bx)
    movw %dx, %ss:REGS_DX(%bx)
    movw %si, %ss:REGS_SI(%bx)
    movw %di, %ss:REGS_DI(%bx)
    movw %es, %ss:REGS_ES(%bx)
    popw %ax
    movw %ax, %ss:REGS_BP(%bx)
    popw %ax
    movw %ax, %ss:REGS_BX(%bx)
    popw %ax
    andb $~TRAP_FLAG_HIGH, %ah
    movw %ax, %ss:REGS_FLAGS(%bx)
    pushw %ax
    popfw                               # stepping ends
    popw %bx
step_interrupt_end:
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
