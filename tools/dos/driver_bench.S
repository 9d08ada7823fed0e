# Timing for the benchmarks (driver_bench.cpp).
#
# A time stamp is the BIOS tick count and the timer input clocks elapsed in
# the current tick (0 to 65535; 1193182 clocks a second).  Channel 0 runs
# with the full divisor, in mode 2 (the count falls by one per clock) or in
# mode 3 (square wave: the count falls by two per clock, from 65536 to 0
# twice a period, the output high in the first half and low in the
# second).  DOSBox runs it in mode 3, the PC BIOS often too.  The
# read-back command latches the count and the status together; the status
# gives the mode and the output, so both modes come out in clocks.
#
# bench_int21 and bench_int10 watch a program's calls and stamp a window:
#   'c' (capture): from the first file creation (3Ch, on entry) to the
#       last close (3Eh, on return);
#   'v' (viewer): from the return of the first mode set (INT 10h AH = 00h,
#       or the VESA BIOS's AX = 4F02h) to the first console poll (INT 21h
#       AH = 06h);
# and add up the time spent inside DOS reads and writes (3Fh, 40h) in the
# window, and keep the largest write's byte count.  Every
# hook returns with the caller's interrupt, trap and direction flags and
# DOS's status flags.
    .code16
    .text

    .globl bench_old21, bench_old10, bench_window, bench_start, bench_end
    .globl bench_io_time, bench_io_calls, bench_io_largest
bench_old21:    .word 0, 0
bench_old10:    .word 0, 0
bench_window:   .byte 0          # 'c' or 'v'
bench_started:  .byte 0
bench_ended:    .byte 0
    .p2align 2
bench_start:    .long 0, 0       # ticks, clocks into the tick
bench_end:      .long 0, 0
bench_io_time:  .long 0          # clocks inside DOS 3Fh and 40h
bench_io_calls: .word 0
bench_io_largest: .word 0        # bytes of the largest write (40h)
io_before:      .long 0, 0
io_after:       .long 0, 0

    .globl bench_reset
bench_reset:                     # void bench_reset(char window)
    movb 4(%esp), %al
    movb %al, %cs:bench_window
    xorl %eax, %eax
    movb %al, %cs:bench_started
    movb %al, %cs:bench_ended
    movl %eax, %cs:bench_start
    movl %eax, %cs:bench_start+4
    movl %eax, %cs:bench_end
    movl %eax, %cs:bench_end+4
    movl %eax, %cs:bench_io_time
    movw %ax, %cs:bench_io_calls
    movw %ax, %cs:bench_io_largest
    retl

# Stamps the time at CS:DI.  Keeps every register and the flags.
stamp:
    pushw %ax
    pushw %bx
    pushw %ds
    pushfw
    cli
    movw $0x40, %ax
    movw %ax, %ds
    movb $0xC2, %al              # read-back: count and status of channel 0
    outb %al, $0x43
    inb $0x40, %al               # the status comes first
    movb %al, %bl
    inb $0x40, %al
    movb %al, %ah
    inb $0x40, %al
    xchgb %al, %ah               # AX = count (0 stands for 65536)
    negw %ax                     # mode 2: clocks into the tick
    movb %bl, %bh
    andb $0x06, %bh
    cmpb $0x06, %bh              # mode 3 (or its alias 7)
    jne 2f
    shrw $1, %ax                 # clocks into this half
    testb $0x80, %bl             # output high: the first half
    jnz 2f
    orw $0x8000, %ax
2:  movw %ax, %cs:4(%di)
    movw $0, %cs:6(%di)
    movw 0x6C, %ax
    movw %ax, %cs:(%di)
    movw 0x6E, %ax
    movw %ax, %cs:2(%di)
    # The count may have passed zero while interrupts are off: the tick is
    # then still pending in the interrupt controller and not yet counted.
    movb $0x0A, %al
    outb %al, $0x20              # read the request register next
    inb $0x20, %al
    testb $1, %al
    jz 1f
    testb $0x80, %cs:5(%di)      # just after the reload: few clocks elapsed
    jnz 1f
    addl $1, %cs:(%di)
1:  popfw
    popw %ds
    popw %bx
    popw %ax
    ret

    .globl bench_stamp
bench_stamp:                     # void bench_stamp(uint32_t t[2])
    pushw %di
    movw 6(%esp), %di
    call stamp
    popw %di
    retl

# Returns from a hook that called the old handler: DOS's (or the BIOS's)
# status flags into the caller's FLAGS image, the caller's IF, TF and DF
# kept, then IRET.
return_flags:
    pushw %bp
    movw %sp, %bp
    pushw %ax
    pushfw
    popw %ax
    andw $0x08D5, %ax            # OF SF ZF AF PF CF
    andw $~0x08D5, 6(%bp)        # BP, IP, CS, then FLAGS
    orw %ax, 6(%bp)
    popw %ax
    popw %bp
    iret

    .globl bench_int21
bench_int21:
    cmpb $0x3F, %ah
    je 5f
    cmpb $0x40, %ah
    je 5f
    cmpb $0x3C, %ah
    je 3f
    cmpb $0x3E, %ah
    je 4f
    cmpb $0x06, %ah
    je 6f
chain21:
    ljmp *%cs:bench_old21

3:  cmpb $'c', %cs:bench_window  # create: the capture window opens
    jne chain21
    cmpb $0, %cs:bench_started
    jne chain21
    movb $1, %cs:bench_started
    pushw %di
    movw $bench_start, %di
    call stamp
    popw %di
    jmp chain21

4:  pushfw                       # close: the capture window's end
    lcall *%cs:bench_old21
    cmpb $'c', %cs:bench_window
    jne return_flags
    cmpb $0, %cs:bench_started
    je return_flags
    pushw %di
    movw $bench_end, %di
    call stamp
    popw %di
    jmp return_flags

5:  cmpb $0x40, %ah             # read or write: its time added up
    jne 8f
    cmpb $0, %cs:bench_started
    je 8f
    cmpb $0, %cs:bench_ended
    jne 8f
    cmpw %cs:bench_io_largest, %cx
    jbe 8f
    movw %cx, %cs:bench_io_largest
8:  pushw %di
    movw $io_before, %di
    call stamp
    popw %di
    pushfw
    lcall *%cs:bench_old21
    pushfw
    pushw %di
    movw $io_after, %di
    call stamp
    popw %di
    cmpb $0, %cs:bench_started   # inside the window only
    je 7f
    cmpb $0, %cs:bench_ended
    jne 7f
    pushl %eax
    movl %cs:io_after, %eax
    subl %cs:io_before, %eax
    shll $16, %eax
    addl %cs:io_after+4, %eax
    subl %cs:io_before+4, %eax
    addl %eax, %cs:bench_io_time
    incw %cs:bench_io_calls
    popl %eax
7:  popfw
    jmp return_flags

6:  cmpb $'v', %cs:bench_window  # console poll: the viewer window's end
    jne chain21
    cmpb $0, %cs:bench_started
    je chain21
    cmpb $0, %cs:bench_ended
    jne chain21
    movb $1, %cs:bench_ended
    pushw %di
    movw $bench_end, %di
    call stamp
    popw %di
    jmp chain21

    .globl bench_int10
bench_int10:
    cmpb $'v', %cs:bench_window
    jne 1f
    cmpb $0, %cs:bench_started
    jne 1f
    testb %ah, %ah               # a BIOS mode set
    jz 2f
    cmpw $0x4F02, %ax            # a VESA one
    je 2f
1:  ljmp *%cs:bench_old10
2:  pushfw                       # the first mode set: the viewer window opens
    lcall *%cs:bench_old10
    movb $1, %cs:bench_started
    pushw %di
    movw $bench_start, %di
    call stamp
    popw %di
    jmp return_flags

# void bench_plane_rows(uint16_t offset, uint16_t dst_seg, uint16_t dst_off, uint16_t columns)
#
# The capture floor's reading of one screen row: each plane selected once
# (Read Map Select 3, 2, 1, 0, the reader's order) and its `columns` bytes
# at 0xA000:offset copied with string moves, one after the other from
# dst_seg:dst_off.
    .globl bench_plane_rows
bench_plane_rows:
    pushl %esi
    pushl %edi
    pushl %ebx
    pushl %ebp
    pushw %ds
    pushw %es
    movw 24(%esp), %bx           # offset
    movw 28(%esp), %es           # dst_seg
    movw 32(%esp), %di           # dst_off
    movw 36(%esp), %bp           # columns
    movw $0xA000, %ax
    movw %ax, %ds
    movw $0x3CE, %dx
    movw $0x0304, %ax
1:  outw %ax, %dx
    movw %bx, %si
    movw %bp, %cx
    shrw $2, %cx
    rep movsl
    movw %bp, %cx
    andw $3, %cx
    rep movsb
    subb $1, %ah
    jnc 1b
    popw %es
    popw %ds
    popl %ebp
    popl %ebx
    popl %edi
    popl %esi
    retl

# void bench_copy_dwords(uint16_t dst_seg, uint16_t dst_off, uint16_t src_seg, uint16_t src_off,
#                        uint16_t bytes)
# The viewer floor's copy to video memory: string moves of double words.
    .globl bench_copy_dwords
bench_copy_dwords:
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movw 16(%esp), %es
    movw 20(%esp), %di
    movw 24(%esp), %ds
    movw 28(%esp), %si
    movw 32(%esp), %cx
    movw %cx, %ax
    shrw $2, %cx
    rep movsl
    movw %ax, %cx
    andw $3, %cx
    rep movsb
    popw %es
    popw %ds
    popl %edi
    popl %esi
    retl

# void bench_spin(uint32_t iterations): a busy loop of two instructions an
# iteration, for the clock check.
    .globl bench_spin
bench_spin:
    movl 4(%esp), %ecx
1:  decl %ecx
    jnz 1b
    retl
