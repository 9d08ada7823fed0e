# The capture floor of a VESA screen (driver_bench_capture_vesa.cpp), by
# hand: TESTDRV's segment has no room for it in C++.
#
# bench_vesa_floor_setup(seg, bytes), before the window: the mode on
# (4F03h) and its record (4F01h, into the block at seg:0): the window (A,
# or B where only B is readable), its segment, granularity and size, the
# scan line, the rows, a row's bytes (width x bytes a pixel), the file's
# row (padded to 4) and header (1078 bytes at 8 bits; 54 at 24 bits and at
# 32 bits with blue, green, red from the first byte; 66, with the colour
# masks, otherwise), and the rows a write (as many as `bytes` hold, at
# least one).  0 when no VESA mode is on.
#
# bench_vesa_floor_run(name), the window: the file created, the header
# written (the block's bytes), the rows bottom-up from scan line 0, each
# row's bytes copied out of the window into the block with string moves of
# double words: the rows that lie wholly in one bank after one 4F05h
# selection, a row that crosses a bank split there; the rows written when
# the write's rows are there, the file closed.  0, or 2 when the file
# could not be created.
#
# Both keep EBX, ESI, EDI, EBP, DS and ES (GCC's convention); the VESA BIOS
# calls keep BP themselves (Bochs's BIOS changes it).
    .code16
    .text

    VESA_OK = 0x004F

vf_seg:         .word 0          # the block
vf_window:      .word 0          # 0 window A, 1 window B
vf_window_seg:  .word 0
vf_granularity: .long 0          # bytes from one bank to the next
vf_window_size: .long 0          # bytes the window shows
vf_pitch:       .long 0          # bytes a scan line
vf_rows:        .word 0
vf_row:         .word 0          # a row's bytes on the screen
vf_stride:      .word 0          # and in the file
vf_header:      .word 0
vf_per_write:   .word 0
vf_bank:        .word 0          # the bank selected
vf_handle:      .word 0

vesa_int10:
    pushw %bp
    int $0x10
    popw %bp
    ret

    .globl bench_vesa_floor_setup
bench_vesa_floor_setup:
    pushl %ebp
    movw %sp, %bp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %es
    movw 8(%bp), %ax
    movw %ax, vf_seg
    movw %ax, %es
    movw $0x4F03, %ax
    call vesa_int10
    andw $0x3FFF, %bx
    cmpw $VESA_OK, %ax
    jne 8f
    cmpw $0x100, %bx
    jb 8f
    movw %bx, %cx
    xorw %di, %di
    movw $0x4F01, %ax
    call vesa_int10
    cmpw $VESA_OK, %ax
    jne 8f
    xorw %bx, %bx                # window A unless only B is readable
    movb %es:2, %al
    andb $3, %al
    cmpb $3, %al
    je 1f
    incw %bx
1:  movw %bx, vf_window
    addw %bx, %bx
    movw %es:8(%bx), %ax
    movw %ax, vf_window_seg
    movzwl %es:4, %eax
    shll $10, %eax
    movl %eax, vf_granularity
    movzwl %es:6, %eax
    shll $10, %eax
    movl %eax, vf_window_size
    movzwl %es:16, %eax
    movl %eax, vf_pitch
    movw %es:20, %ax
    movw %ax, vf_rows
    movb %es:25, %cl             # bits a pixel
    movw $1078, %dx
    cmpb $8, %cl
    je 2f
    movw $54, %dx
    cmpb $24, %cl
    je 2f
    cmpb $32, %cl
    jne 1f
    cmpl $0x08081008, %es:31     # red 8 bits at 16, green 8 at 8,
    jne 1f
    cmpw $0x0008, %es:35         # blue 8 at 0
    je 2f
1:  movw $66, %dx
2:  movw %dx, vf_header
    addb $7, %cl
    shrb $3, %cl
    movb $0, %ch
    movw %es:18, %ax
    mulw %cx
    movw %ax, vf_row
    addw $3, %ax
    andb $0xFC, %al
    movw %ax, vf_stride
    movw %ax, %cx
    movw 12(%bp), %ax
    xorw %dx, %dx
    divw %cx
    testw %ax, %ax
    jnz 3f
    incw %ax
3:  movw %ax, vf_per_write
    jmp 9f
8:  xorw %ax, %ax
9:  popw %es
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

# The window's offset of frame buffer byte EAX into SI, its bank selected
# with 4F05h when another is; ECX the bytes the window shows from there.
# Changes EAX, EDX.
window_at:
    xorl %edx, %edx
    divl vf_granularity
    movw %dx, %si
    movl vf_window_size, %ecx
    subl %edx, %ecx
    cmpw vf_bank, %ax
    je 1f
    movw %ax, vf_bank
    movw %ax, %dx
    pushw %bx
    movw vf_window, %bx
    movw $0x4F05, %ax
    call vesa_int10
    popw %bx
1:  ret

# CX bytes from FS:SI to ES:DI, double words first.
copy_bytes:
    pushw %cx
    shrw $2, %cx
    rep movsl %fs:(%si), %es:(%di)
    popw %cx
    andw $3, %cx
    rep movsb %fs:(%si), %es:(%di)
    ret

    .globl bench_vesa_floor_run
bench_vesa_floor_run:
    pushl %ebp
    movw %sp, %bp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %es
    movw $0x3C00, %ax
    xorw %cx, %cx
    movw 8(%bp), %dx
    int $0x21
    jc 8f
    movw %ax, vf_handle
    xorw %di, %di
    movw vf_header, %cx
    call write_block
    movw vf_seg, %es
    movw vf_window_seg, %fs
    movw $0xFFFF, vf_bank
    movw vf_rows, %bx            # the rows still to copy
    xorw %di, %di                # where the next row goes
    movw vf_per_write, %bp       # the rows still to come before a write
1:  leaw -1(%bx), %ax            # the bottom row left
    movzwl %ax, %eax
    mull vf_pitch
    pushl %eax
    call window_at
    popl %eax
    movzwl vf_row, %edx
    cmpl %edx, %ecx
    jae 2f
    # A row that crosses a bank: the bytes up to its end, then the rest.
    pushw %cx
    call copy_bytes
    popw %cx
    movzwl %cx, %ecx
    addl %ecx, %eax
    negw %cx
    addw vf_row, %cx
    pushw %cx
    call window_at
    popw %cx
    call copy_bytes
    addw vf_stride, %di
    subw vf_row, %di
    movw $1, %cx
    jmp 4f
    # The rows from this one up to the bank's start: as many as the write
    # and the rows left take.
2:  movw %si, %ax
    xorw %dx, %dx
    divw vf_pitch
    incw %ax
    cmpw %bx, %ax
    jbe 6f
    movw %bx, %ax
6:  cmpw %bp, %ax
    jbe 7f
    movw %bp, %ax
7:  movw %ax, %cx
    movw %ax, %dx
3:  pushw %cx
    movw vf_row, %cx
    call copy_bytes
    subw vf_row, %si
    subw vf_pitch, %si
    addw vf_stride, %di
    subw vf_row, %di
    popw %cx
    loop 3b
    movw %dx, %cx
4:  subw %cx, %bx
    subw %cx, %bp
    jz 5f
    testw %bx, %bx
    jnz 1b
5:  movw %di, %cx
    xorw %di, %di
    call write_block
    movw vf_per_write, %bp
    testw %bx, %bx
    jnz 1b
    movw $0x3E00, %ax
    movw vf_handle, %bx
    int $0x21
    xorw %ax, %ax
    jmp 9f
8:  movw $2, %ax
9:  popw %es
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

# Writes CX bytes from the block's offset DI to the file; keeps BX and DI.
write_block:
    pushw %bx
    pushw %ds
    movw vf_handle, %bx
    movw %di, %dx
    movw vf_seg, %ds
    movb $0x40, %ah
    int $0x21
    popw %ds
    popw %bx
    ret
