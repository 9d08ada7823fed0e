# The VESA screens, by hand for size (real mode): which mode the VESA
# BIOS has on, and the reader of its rows.
#
# vesa_geometry, called by read_screen_geometry with the VGA's answer
# (AX rows, BX width, CH kind, DI the buffer bytes a row needs): unchanged
# when no VESA BIOS answers 4F03h or the mode is a VGA one (below 100h,
# the number masked with 3FFFh, since some BIOSes keep the linear bit);
# for a VBE mode the mode's own from its record (4F01h into the line
# buffer), the logical scan line (4F06h), the display start (4F07h; 0,0
# where it fails), and for 256 colours the DAC width (4F08h, where 4F00h
# says the DAC can switch).  DI = FFFFh refuses the screen: text modes,
# modes with no readable window, packed modes of other than 8 bits, direct
# colour of other than 15, 16, 24 and 32 bits, 24 bits other than blue,
# green, red from the first byte.  A planar 16-colour mode that the VGA's
# registers describe (VGA-compatible, a plane at most 64 KiB) goes to the
# planar reader.  The file: 8 bits with the DAC's colours; 15, 16 and 32
# bits as the screen has them, the colour fields' masks after the header
# unless they are the plain file's (5-5-5 at 10, 5, 0; 8-8-8 at 16, 8, 0);
# 24 bits as they are.
#
# vesa_rows, called by write_screen_image once the header is written:
# rows bottom-up from the display start, each copied out of the window
# (A, or B where only B is readable) with the bank moved by 4F05h where
# the row crosses one (never the record's window function), the bits
# outside the colour fields cleared (a 32-bit screen's reserved byte never
# reaches the file).  The rows go out when the write's rows are all there
# (row_stored); the bank is put back where the program had it (read with
# 4F05h BH=01h first), whatever the outcome.  Carry set at the first
# failed write.
#include "shared_constants.h"
#include "capture/resident/screen_frame.h"
    .code16
    .section .text.vesa_reader, "ax"

    LINE_BUFFER      = BLOCK_LINE_BUFFER
    VESA_OK          = 0x004F

    # the mode record's fields
    MODE_ATTRIBUTES  = 0
    WINDOW_A_ATTRIBUTES = 2       # then B's
    GRANULARITY      = 4          # KiB
    WINDOW_SIZE      = 6          # KiB
    WINDOW_A_SEGMENT = 8          # then B's
    SCAN_LINE_BYTES  = 16
    X_RESOLUTION     = 18
    Y_RESOLUTION     = 20
    BITS_PER_PIXEL   = 25
    MEMORY_MODEL     = 27
    RED_SIZE         = 31         # then its position, green's, blue's
    CAPABILITIES     = 10         # of the controller record (4F00h)
    # vesa_geometry's saved registers (pushaw, ES, DS), from BP
    SAVED_DI = 4
    SAVED_BX = 12
    SAVED_CH = 17
    SAVED_AX = 18

    .globl dac_shift, vesa_file_bits, vesa_bitfields, vesa_masks
dac_shift:          .byte 2       # 6-bit DAC values x 4; 8-bit as they are
vesa_bitfields:     .byte 0       # 1: the file has vesa_masks
vesa_file_bits:     .word 0       # the file's bits a pixel: 8, 16, 24, 32
vesa_pixel_bytes:   .word 0       # the screen's bytes a pixel
vesa_kept_bits:     .long 0       # a pixel's colour bits (16 bits: the
                                  # next pixel's too); all ones: none dropped
vesa_masks:         .long 0, 0, 0 # red, green, blue
vesa_window:        .word 0       # 0: window A, 1: window B
vesa_window_seg:    .word 0
vesa_bank:          .word 0       # the window's position now
vesa_saved_bank:    .word 0       # and where the program had it
vesa_granularity:   .long 0       # bytes
vesa_window_bytes:  .long 0
vesa_pitch:         .long 0       # bytes a scan line
vesa_start:         .long 0       # the first shown byte

    .globl vesa_geometry, vesa_geometry_ds, vesa_geometry_end
vesa_geometry:
    pushaw
    pushw %es
    pushw %ds
    movw %sp, %bp
vesa_geometry_ds:                # DS = CS from here to vesa_geometry_end
    pushw %cs
    popw %ds
    movb $2, dac_shift
    movb $0x03, %al
    call vbe_call
    jne 9f                       # no VESA BIOS: the VGA's registers tell
    andb $0x3F, %bh
    jz 9f                        # a VGA mode
    movw %bx, %cx
    lesw LINE_BUFFER, %di
    movb $0x01, %al
    call vbe_call
    jne 8f
    movb %es:MODE_ATTRIBUTES(%di), %al
    testb $0x10, %al
    jz 8f                        # text
    testb $0x40, %al
    jnz 8f                       # linear frame buffer only
    movw %es:BITS_PER_PIXEL(%di), %cx    # bits, and the number of banks
    movb %es:MEMORY_MODEL(%di), %ch
    cmpb $3, %ch
    jne 1f
    # 16-colour planar: the VGA's reader, when its registers tell the mode
    testb $0x20, %al
    jnz 8f                       # not VGA-compatible
    cmpb $4, %cl
    jne 8f
    movw %es:X_RESOLUTION(%di), %ax
    shrw $3, %ax
    mulw %es:Y_RESOLUTION(%di)
    subw $1, %ax
    sbbw $0, %dx
    jz 9f                        # a plane of at most 64 KiB
8:  movw $0xFFFF, SAVED_DI(%bp)  # refused
9:  popw %ds
    popw %es
    popaw
    ret

    # The window: A, or B where only B is readable (exists and readable).
1:  movw %es:WINDOW_A_ATTRIBUTES(%di), %ax
    andw $0x0303, %ax
    xorw %bx, %bx
    cmpb $3, %al
    je 2f
    incw %bx
    cmpb $3, %ah
    jne 8b
2:  movw %bx, vesa_window
    addw %bx, %bx
    movw %es:WINDOW_A_SEGMENT(%bx,%di), %ax
    movw %ax, vesa_window_seg
    movzwl %es:GRANULARITY(%di), %eax
    shll $10, %eax
    jz 8b
    movl %eax, vesa_granularity
    movzwl %es:WINDOW_SIZE(%di), %eax
    shll $10, %eax
    jz 8b
    movl %eax, vesa_window_bytes

    # The pixels: 8 bits packed, or 15, 16, 24, 32 bits direct colour.
    orl $-1, vesa_kept_bits
    movb $0, vesa_bitfields
    movb $1, %bl
    cmpb $4, %ch
    jne 1f
    cmpb $8, %cl
    jne 8b
    jmp 5f
1:  cmpb $6, %ch
    jne 8b
    movb %cl, %bl
    cmpb $15, %cl
    je 1f
    testb $7, %bl
    jnz 8b
    cmpb $16, %bl
    jb 8b
    cmpb $32, %bl
    ja 8b
1:  addb $7, %bl
    shrb $3, %bl                 # bytes a pixel: 2, 3 or 4
    # The fields' masks; are they the plain file's?
    leaw RED_SIZE(%di), %si
    movl $0x05050A05, %eax       # 5 bits at 10, 5 at 5, 5 at 0
    movw $0x0005, %dx
    cmpb $2, %bl
    je 1f
    movl $0x08081008, %eax       # 8 bits at 16, 8 at 8, 8 at 0
    movb $0x08, %dl
1:  cmpl %es:(%si), %eax
    jne 1f
    cmpw %es:4(%si), %dx
    je 2f
1:  cmpb $3, %bl
    je 8b                        # a 24-bit file holds blue, green, red only
    incb vesa_bitfields
2:  pushw %bx
    movw $vesa_masks, %bx
    xorl %edx, %edx
1:  movb %es:(%si), %cl
    xorl %eax, %eax
    incw %ax
    shll %cl, %eax
    decl %eax
    movb %es:1(%si), %cl
    shll %cl, %eax
    movl %eax, (%bx)
    orl %eax, %edx
    incw %si
    incw %si
    addw $4, %bx
    cmpw $vesa_masks + 12, %bx
    jb 1b
    popw %bx
    cmpb $2, %bl
    jne 1f
    orl $0xFFFF0000, %edx
1:  cmpb $3, %bl
    je 5f
    movl %edx, vesa_kept_bits

5:  movb $0, %bh
    movw %bx, vesa_pixel_bytes
    movw %bx, %ax
    shlw $3, %ax
    movw %ax, vesa_file_bits
    movb $SCREEN_VESA, SAVED_CH(%bp)
    movw %es:Y_RESOLUTION(%di), %ax
    movw %ax, SAVED_AX(%bp)
    movw %es:X_RESOLUTION(%di), %ax
    movw %ax, SAVED_BX(%bp)
    mulw %bx
    addw $3, %ax
    andb $0xFC, %al
    movw %ax, SAVED_DI(%bp)      # the row as read, and as written
    movzwl %es:SCAN_LINE_BYTES(%di), %esi
    movb $0x06, %al            # the logical scan line, where set apart
    movw $0x0001, %bx
    call vbe_call
    jne 1f
    movw %bx, %si
1:  movl %esi, vesa_pitch
    movb $0x07, %al            # the display start, 0,0 where it fails
    movw $0x0001, %bx
    call vbe_call
    je 1f
    xorw %dx, %dx
    xorw %cx, %cx
1:  movzwl %dx, %eax
    mull %esi
    movzwl %cx, %ecx
    imulw vesa_pixel_bytes, %cx
    addl %ecx, %eax
    movl %eax, vesa_start
    cmpb $8, vesa_file_bits
    jne 9b
    # 256 colours: the DAC's width, where the DAC can switch.
    movb $0x00, %al
    call vbe_call
    jne 9b
    testb $0x01, %es:CAPABILITIES(%di)
    jz 9b
    movb $0x08, %al
    movw $0x0001, %bx
    call vbe_call
    jne 9b
    movb $8, %al
    subb %bh, %al
    movb %al, dac_shift
    jmp 9b
vesa_geometry_end:

# VESA BIOS function AL (AX = 4F00h + AL); ZF set when it succeeded.
vbe_call:
    movb $0x4F, %ah
    int $0x10
    cmpw $VESA_OK, %ax
    ret

# Moves the window to bank AX (4F05h, BH = 0); changes AX, BX, DX.
set_bank:
    movw %ax, %dx
    movw $0x4F05, %ax
    movw %cs:vesa_window, %bx
    int $0x10
    ret

# Copies CX bytes of video memory from its byte EAX on to ES:DI through
# the window, the bank moved where the bytes cross one; changes EAX, EBX,
# CX, EDX, ESI.
copy_from_window:
    pushl %eax
    xorl %edx, %edx
    divl %cs:vesa_granularity    # EAX the bank, EDX the byte in it
    movl %edx, %esi
    cmpw %cs:vesa_bank, %ax
    je 1f
    movw %ax, %cs:vesa_bank
    call set_bank
1:  movl %cs:vesa_window_bytes, %edx
    subl %esi, %edx              # what the window shows from there
    movzwl %cx, %ebx
    cmpl %ebx, %edx
    jae 2f
    movw %dx, %bx
2:  subw %bx, %cx
    popl %eax
    addl %ebx, %eax
    pushw %cx
    movw %bx, %cx
    shrw $2, %cx
    rep movsl %fs:(%si), %es:(%di)
    movw %bx, %cx
    andw $3, %cx
    rep movsb %fs:(%si), %es:(%di)
    popw %cx
    testw %cx, %cx
    jnz copy_from_window
    ret

    .globl vesa_rows
vesa_rows:
    pushw %ds
    movw $0x4F05, %ax            # where the program has the window
    movw %cs:vesa_window, %bx
    movb $0x01, %bh
    int $0x10
    movw %dx, %cs:vesa_saved_bank
    movw %dx, %cs:vesa_bank
    movw %cs:screen_width, %dx
    imulw %cs:vesa_pixel_bytes, %dx
    subw STRIDE(%bp), %dx        # a row as read, past its stride
    jae 1f
    xorw %dx, %dx
1:  movw %cs:LINE_BUFFER, %ax
    call batch_rows
    movw %cs:vesa_window_seg, %fs

5:  decw ROW(%bp)                # the next row up
    movzwl ROW(%bp), %eax
    mull %cs:vesa_pitch
    addl %cs:vesa_start, %eax
    movw OUT_AT(%bp), %di
    movw %cs:screen_width, %cx
    imulw %cs:vesa_pixel_bytes, %cx
    call copy_from_window
    movl %cs:vesa_kept_bits, %eax
    cmpl $-1, %eax
    je 4f
    movw OUT_AT(%bp), %di        # the bits outside the fields cleared
    movw %cs:screen_width, %cx
    movw %cs:vesa_pixel_bytes, %bx
1:  andl %eax, (%di)
    addw %bx, %di
    loop 1b
4:  call row_stored
    jc 6f
    cmpw $0, ROW(%bp)
    jne 5b
6:  pushfw                       # the bank back, the carry kept
    movw %cs:vesa_saved_bank, %ax
    call set_bank
    popfw
    popw %ds
    ret
