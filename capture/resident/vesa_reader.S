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
# planar reader.  The file: 8 bits with the DAC's colours; 15 and 16 bits
# as a 16-bit file, with the colour fields' masks after the header unless
# they are 5-5-5 from bit 10 down; 32 bits as a 32-bit file, with masks
# unless blue, green, red from the first byte; 24 bits as they are.
#
# vesa_rows, called by write_screen_image once the header is written:
# rows bottom-up from the display start, each copied out of the window
# (A, or B where only B is readable) with the bank moved by 4F05h where
# the row crosses one (never the record's window function), the bits
# outside the colour fields cleared (a 32-bit screen's reserved byte never
# reaches the file; a 15-bit screen's spare bit lies outside its fields,
# where a 16-bit file's decoder takes none).
# The rows go out when the write's rows are all there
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

    .globl dac_shift, vesa_pixel_bytes, vesa_compression
dac_shift:          .byte 2       # 6-bit DAC values x 4; 8-bit as they are
vesa_compression:   .byte 0       # the file's: 0, or 3 with header_masks
    .if vesa_compression - dac_shift != 1
    .error "vesa_geometry sets dac_shift and vesa_compression with one word"
    .endif
vesa_window:        .byte 0       # 0: window A, 1: window B
vesa_pixel_bytes:   .word 0       # the screen's bytes a pixel, the file's too
vesa_row_bytes:     .word 0       # a row's
vesa_window_seg:    .word 0
vesa_kept_bits:     .long 0       # a 32-bit pixel's colour bits
vesa_granularity:   .long 0       # bytes
vesa_window_last:   .word 0       # the window's last byte (64 KiB: FFFFh)
vesa_pitch:         .long 0       # bytes a scan line (the high word 0)
vesa_start_line:    .word 0       # the display start's scan line
vesa_start_bytes:   .long 0       # and its bytes into it (the high word 0)

# The upper halves of 32-bit registers are not trusted across a BIOS call.
    .globl vesa_geometry, vesa_ds_is_cs, vesa_ds_is_cs_end
vesa_geometry:
    pushaw
    pushw %es
    pushw %ds
    movw %sp, %bp
vesa_ds_is_cs:                   # DS = CS from here on (see vesa_rows)
    pushw %cs
    popw %ds
    movw $0x0002, dac_shift      # and vesa_compression 0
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
    xorb $0x10, %al
    testb $0x50, %al
    jnz 8f                       # text, or a linear frame buffer only
    movw %es:BITS_PER_PIXEL(%di), %cx    # bits, and the number of banks
    movb %es:MEMORY_MODEL(%di), %ch
    cmpw $0x0304, %cx
    jne 1f
    # 16-colour planar: the VGA's reader, when its registers tell the mode
    testb $0x20, %al
    jnz 8f                       # not VGA-compatible
    movw %es:X_RESOLUTION(%di), %ax
    shrw $3, %ax
    mulw %es:Y_RESOLUTION(%di)
    testw %dx, %dx
    jz 9f                        # a plane within 64 KiB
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
2:  movb %bl, vesa_window
    addw %bx, %bx
    movw %es:WINDOW_A_SEGMENT(%bx,%di), %ax
    movw %ax, vesa_window_seg
    movzwl %es:GRANULARITY(%di), %eax
    shll $10, %eax
    jz 8b
    movl %eax, vesa_granularity
    movw %es:WINDOW_SIZE(%di), %ax
    shlw $10, %ax
    decw %ax
    movw %ax, vesa_window_last

    # The pixels: 8 bits packed, or 15, 16, 24, 32 bits direct colour.
    movb $1, %bl
    cmpw $0x0408, %cx            # packed, 8 bits
    je 5f
    cmpb $6, %ch
    jne 8b
    movb %cl, %bl
    subb $16, %bl                # 15, 16, 24, 32 bits: FFh, 0, 8, 16
    cmpb $15, %cl
    je 1f
    cmpb $16, %bl
    ja 8b
    testb $7, %bl
    jnz 8b
1:  addb $16 + 7, %bl
    shrb $3, %bl                 # bytes a pixel: 2, 3 or 4
    # The fields' masks (the file's header_masks).  The fields where the
    # plain file has them make the plain file: 5 bits at 10, 5 at 5, 5 at
    # 0 in 16 bits; 8 at 16, 8 at 8, 8 at 0 in 24 and 32 (blue, green,
    # red from the first byte).  Other fields go in the masks.
    leaw RED_SIZE(%di), %si
    movl $0x08081008, %eax       # red size and position, green's
    cmpb $2, %bl
    jne 6f
    movl $0x05050A05, %eax
6:  cmpl %eax, %es:(%si)
    jne 2f
    cbw                          # blue: the same size, at 0
    cmpw %ax, %es:4(%si)
    je 3f
2:  cmpb $3, %bl
    je 8b                        # a 24-bit file holds blue, green, red only
1:  movb $3, vesa_compression
3:  pushw %bx
    movw $header_masks, %bx
    xorl %edx, %edx
4:  lodsw %es:(%si), %ax
    movw %ax, %cx                # the field's size, its position
    xorl %eax, %eax
    incw %ax
    shll %cl, %eax
    decl %eax
    movb %ch, %cl
    shll %cl, %eax
    movl %eax, (%bx)
    orl %eax, %edx
    addw $4, %bx
    cmpw $header_masks + 12, %bx
    jb 4b
    popw %bx
    movl %edx, vesa_kept_bits    # for 32 bits: the reserved bits cleared

5:  movw %bx, vesa_pixel_bytes  # (BH is 0)
    movb $SCREEN_VESA, SAVED_CH(%bp)
    movw %es:Y_RESOLUTION(%di), %ax
    movw %ax, SAVED_AX(%bp)
    movw %es:X_RESOLUTION(%di), %ax
    movw %ax, SAVED_BX(%bp)
    mulw %bx
    movw %ax, vesa_row_bytes
    addw $3, %ax
    andb $0xFC, %al
    movw %ax, SAVED_DI(%bp)      # the row as read, and as written
    movw %es:SCAN_LINE_BYTES(%di), %si
    decw %bx
    jnz 1f
    # 256 colours: the DAC's width, where the DAC can switch (the
    # controller's record over the mode's).
    movb $0x00, %al
    call vbe_call
    jne 1f
    testb $0x01, %es:CAPABILITIES(%di)
    jz 1f
    movb $0x08, %al
    call vbe_call
    jne 1f
    movb $8, %al
    subb %bh, %al
    movb %al, dac_shift
1:  movb $0x06, %al              # the logical scan line, where set apart
    call vbe_call
    jne 1f
    movw %bx, %si
1:  movw %si, vesa_pitch
    movb $0x07, %al              # the display start, 0,0 where it fails
    call vbe_call
    je 1f
    xorw %dx, %dx
    xorw %cx, %cx
1:  movw %dx, vesa_start_line
    imulw vesa_pixel_bytes, %cx
    movw %cx, vesa_start_bytes
    jmp 9b

# VESA BIOS function AL (AX = 4F00h + AL) with BX = 1 (the subfunction
# that reads); ZF set when it succeeded.  BP is kept here: Bochs's BIOS
# changes it in 4F01h and 4F03h.
vbe_call:
    pushw %bp
    movb $0x4F, %ah
    movw $0x0001, %bx
    int $0x10
    popw %bp
    cmpw $VESA_OK, %ax
    ret

# 4F05h on the capture's window: BH = 0 (set_window) moves it to bank DX,
# BH = 1 reads its bank into DX.  Changes AX and BX; keeps BP, the
# reader's frame, which Bochs's BIOS changes here too.
set_window:
    movb $0, %bh
window_call:
    pushw %bp
    movw $0x4F05, %ax
    movb vesa_window, %bl
    int $0x10
    popw %bp
    ret

# Copies CX bytes of video memory from its byte EAX on to ES:DI through
# the window, the window moved to the bank of each part (a row's first
# part or the rest of one that crosses a bank: the bank differs but at the
# first row); changes EAX, EBX, CX, EDX, SI.
copy_from_window:
    pushl %eax
    xorl %edx, %edx
    divl vesa_granularity    # EAX the bank, EDX the byte in it
    movw %dx, %si
    movw %ax, %dx
    call set_window
    popl %eax
    movw vesa_window_last, %dx
    subw %si, %dx                # what the window shows from there, less one
    cmpw %cx, %dx
    jb 2f
    movw %cx, %dx                # all CX bytes, less one as DX counts until
    decw %dx                     # here (64 KiB of window fits no word)
2:  incw %dx
    subw %dx, %cx
    movzwl %dx, %edx
    addl %edx, %eax
    pushw %cx
    movw %dx, %cx
    call copy_in_window
    popw %cx
    testw %cx, %cx
    jnz copy_from_window
    ret

# CX bytes from FS:SI to ES:DI, double words first.
copy_in_window:
    pushw %cx
    shrw $2, %cx
    rep movsl %fs:(%si), %es:(%di)
    popw %cx
    andw $3, %cx
    rep movsb %fs:(%si), %es:(%di)
    ret

# DS = CS but in batch_rows; ES the line buffer's segment.
    .globl vesa_rows
vesa_rows:
    pushw %ds
    pushw %cs
    popw %ds
    movb $1, %bh                 # where the program has the window
    call window_call
    pushw %dx
    xorw %dx, %dx                # a row as read is no longer than stored
    movw LINE_BUFFER, %ax
    call batch_rows
    pushw %cs
    popw %ds
    movw vesa_window_seg, %fs
    xorw %si, %si                # no row below: the first row's bank is set

    # A row whose start lies in the bank of the row below (which ended at
    # SI, and began in the bank it ended in) is copied from the window as
    # it is; any other from its address, with the bank moved.
5:  decw ROW(%bp)                # the next row up
    movw OUT_AT(%bp), %di
    movw vesa_row_bytes, %cx
    subw %cx, %si
    jc 1f                        # the row below crossed a bank
    subw vesa_pitch, %si
    jc 1f                        # this row starts in the bank before
    call copy_in_window
    jmp 2f
1:  movzwl ROW(%bp), %eax
    addw vesa_start_line, %ax
    mull vesa_pitch
    addl vesa_start_bytes, %eax
    call copy_from_window
2:  cmpb $4, vesa_pixel_bytes
    jne 4f
    movl vesa_kept_bits, %eax
    movw OUT_AT(%bp), %di        # the bits outside the fields cleared
    movw screen_width, %cx
1:  andl %eax, %es:(%di)
    scasl
    loop 1b
4:  call row_stored
    jc 6f
    cmpw $0, ROW(%bp)
    jne 5b
6:  popw %dx                     # the bank back, the carry kept
    pushfw
    call set_window
    popfw
    popw %ds
    ret
vesa_ds_is_cs_end:
