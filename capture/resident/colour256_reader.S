# The 256-colour reader, by hand for size and speed (real mode):
# colour256_rows, called by write_screen_image (screen_reader.S) once the
# header is written, with its frame (screen_frame.h) filled in.  Pixel x
# of a row is the byte of plane x mod 4 at the row's address plus x / 4,
# in units of the CRT controller's addressing (doubleword, word or byte:
# CRTC 14h bit 6, 17h bit 6).
#  1. in the line buffer: the staging of one row (a quarter a plane),
#     then the rows of one write, as many as fit
#  2. rows bottom-up, each of row_scan_lines scan lines (maximum scan line
#     and double scan fold the repeated ones into one row): the row's
#     address from start_address, or, for the rows whose first scan line
#     lies below the split, from 0; GC Mode without read mode 1 or
#     odd/even for the reads
#     - chained (sequencer chain-4): the processor sees the pixels in
#       order, one string move a row
#     - unchained: each plane selected once a row and its bytes staged
#       (string moves of double words, of bytes where the row wraps at
#       64 KiB, a byte at a time for word and doubleword addressing), then
#       four planes a pixel column
#     the rows written when the write's rows are all there, the saved
#     Mode and Read Map Select back first (row_stored)
#  3. carry set at the first write that fails or is short; nothing is
#     written after it.  write_screen_image puts the registers back.
#include "shared_constants.h"
#include "capture/resident/screen_frame.h"
    .code16
    .section .text.colour256_reader, "ax"

    LINE_BUFFER      = BLOCK_LINE_BUFFER
    LINE_BUFFER_SIZE = BLOCK_LINE_BUFFER_SIZE
    # this reader's part of the frame
    STEP       = -16         # address step of a pixel column: 1 << SHIFT
    STAGE      = -20
    SHIFT      = -22         # 2, 1 or 0: doubleword, word, byte addressing
    READ_MODE  = -30         # GC Mode for the reads

    .globl colour256_rows
colour256_rows:
    movb $1, %cl
    testb $0x40, %cs:crtc_copy + 0x14
    jz 1f
    incb %cl
    jmp 2f
1:  testb $0x40, %cs:crtc_copy + 0x17
    jz 2f
    decb %cl
2:  movb %cl, SHIFT(%bp)
    movw $1, %ax
    shlw %cl, %ax
    movw %ax, STEP(%bp)
    movb SAVED_MODE(%bp), %al
    andb $0xE7, %al
    movb %al, READ_MODE(%bp)
    movw %cs:LINE_BUFFER, %ax
    movw %ax, STAGE(%bp)
    addw STRIDE(%bp), %ax        # a row: the width in bytes
    xorw %dx, %dx
    pushw %ds
    call batch_rows

5:  decw ROW(%bp)                # the next row up
    movw ROW(%bp), %ax
    mulw %cs:row_scan_lines      # its first scan line
    subw SPLIT(%bp), %ax
    jb 6f
    xorw %dx, %dx                # below the split: from address 0
    divw %cs:row_scan_lines
    mulw ROW_BYTES(%bp)
    jmp 7f
6:  movw ROW(%bp), %ax
    mulw ROW_BYTES(%bp)
    addw START(%bp), %ax
7:  movb SHIFT(%bp), %cl
    shlw %cl, %ax                # the row's address in the planes
    movw %ax, %si
    movw $0x3CE, %dx
    movb $0x05, %al
    movb READ_MODE(%bp), %ah
    outw %ax, %dx
    movw OUT_AT(%bp), %di
    testb $0x08, %cs:seq_copy + 4
    jz 8f
    movw STRIDE(%bp), %cx        # chained: the row as the processor sees it
    rep movsb %fs:(%si), %es:(%di)
    jmp 9f

    # Unchained: plane p's bytes of the row staged at STAGE + p x CHARS.
8:  movw STAGE(%bp), %di
    movw $0x0004, %ax            # Read Map Select 0
11: outw %ax, %dx
    pushw %si
    movw CHARS(%bp), %cx
    cmpb $0, SHIFT(%bp)
    jne 12f
    movw %si, %bx                # double words, unless the row wraps at 64 KiB
    addw %cx, %bx
    jc 16f
    pushw %cx
    shrw $2, %cx
    rep movsl %fs:(%si), %es:(%di)
    popw %cx
    andw $3, %cx
16: rep movsb %fs:(%si), %es:(%di)
    jmp 13f
12: movb %fs:(%si), %bl
    movb %bl, (%di)
    incw %di
    addw STEP(%bp), %si
    loop 12b
13: popw %si
    incb %ah
    cmpb $4, %ah
    jb 11b
    # Pixel 4i + p is byte i of plane p.
    movzwl CHARS(%bp), %edx
    leal (%edx,%edx,2), %ebx
    movzwl STAGE(%bp), %esi
    movw OUT_AT(%bp), %di
    movw %dx, %cx
14: movb (%esi,%ebx), %ah        # plane 3
    movb (%esi,%edx,2), %al      # plane 2
    shll $16, %eax
    movb (%esi,%edx), %ah        # plane 1
    lodsb                        # plane 0
    stosl
    loop 14b

9:  call row_stored
    jc 15f
    cmpw $0, ROW(%bp)
    jne 5b
15: popw %ds                     # (carry: the write failed)
    ret
