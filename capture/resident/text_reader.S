# The text reader, by hand for size (real mode): text_rows, called by
# write_screen_image (screen_reader.S) once the header (4 bits a pixel,
# the 16 colours of the palette registers) is written, with its frame
# (screen_frame.h) filled in.  The screen as it looks: each character
# cell 8 or 9 dots wide (sequencer clocking mode bit 0) and as high as
# the maximum scan line says, drawn with the font the adapter uses from
# plane 2; no cursor.
#  1. in the line buffer: the codes and attributes of a character row,
#     then the glyph row of a scan line, then the rows of one write, as
#     many as fit with room for a row of dots
#  2. scan lines bottom-up; at a character row's last scan line its codes
#     and attributes read as the processor sees them (word addressing,
#     from start_address), the adapter left as it is
#  3. each scan line's glyph bytes read from plane 2 in one stretch with
#     interrupts disabled: sequencer memory mode, GC Read Map Select,
#     Mode and Misc set for planar reads of A0000h and put back; the font
#     of each character by attribute bit 3 and the character map select
#  4. a dot a byte: the foreground where the glyph's bit is set, the
#     background elsewhere (attribute bits 4-6, and 7 unless the mode
#     control's bit 3 makes it blink: drawn in its visible phase); the
#     ninth dot repeats the eighth for C0h-DFh when the mode control
#     says so (line graphics), else it is background; then two dots a
#     byte, the left one high, the row padded to 4 bytes with 0
#  5. the rows written when the write's rows are all there (row_stored)
#  6. carry set at the first write that fails or is short; nothing is
#     written after it.  write_screen_image puts the registers back.
#include "shared_constants.h"
#include "capture/resident/screen_frame.h"
    .code16
    .section .text.text_reader, "ax"

    LINE_BUFFER      = BLOCK_LINE_BUFFER
    LINE_BUFFER_SIZE = BLOCK_LINE_BUFFER_SIZE
    # this reader's part of the frame
    GLYPHS       = -20       # a scan line's glyph bytes; the codes end here
    FONT_CLEAR   = -22       # the font of attributes with bit 3 clear
    FONT_SET     = -30       # ... and set: its offset in plane 2 / 256
    BACKGROUND   = -36       # the background's attribute bits: 0Fh or 07h
    DOTS         = -35       # 8 or 9
    LINE_GRAPHICS = -40      # 20h: the ninth dot of C0h-DFh repeats the eighth
    SEQ_FONT     = -46       # sequencer memory mode for the font reads
    GC_FONT_MODE = -45
    GC_FONT_MISC = -48

    .globl text_rows
text_rows:
    # Map m of the character map select lies at (m & 3) x 16K + (m >> 2)
    # x 8K of plane 2: bits 0, 1 and 4 name the map of attributes with bit
    # 3 clear, bits 2, 3 and 5 that of those with bit 3 set (the high
    # bytes of the offsets).
    movb %cs:seq_copy + 3, %al
    movb %al, %ah
    andb $0x03, %ah
    shlb $6, %ah
    testb $0x10, %al
    jz 1f
    orb $0x20, %ah
1:  movb %ah, FONT_CLEAR(%bp)
    movb %al, %ah
    andb $0x0C, %ah
    shlb $4, %ah
    testb $0x20, %al
    jz 1f
    orb $0x20, %ah
1:  movb %ah, FONT_SET(%bp)
    movb %cs:attr_mode, %al
    movb %al, %ah
    andb $0x08, %al              # blink: attribute bit 7 is not background
    xorb $0x0F, %al
    movb %al, BACKGROUND(%bp)
    andb $0x04, %ah
    shlb $3, %ah
    movb %ah, LINE_GRAPHICS(%bp)
    movb %cs:seq_copy + 1, %al   # clocking mode bit 0: 8 dots, else 9
    andb $0x01, %al
    xorb $9, %al
    movb %al, DOTS(%bp)
    movb %cs:seq_copy + 4, %al   # odd/even off, chain-4 off
    orb $0x04, %al
    andb $0xF7, %al
    movb %al, SEQ_FONT(%bp)
    movb SAVED_MODE(%bp), %al    # read mode 0, no odd/even
    andb $0x60, %al
    movb %al, GC_FONT_MODE(%bp)
    movb %cs:gc_copy + 6, %al    # A0000h, 64 KiB, no chained odd/even
    movb %al, %ah
    andb $0xF1, %al
    orb $0x04, %al
    movb %al, GC_FONT_MISC(%bp)
    # The window the text is read through: the 32 KiB at B0000h or B8000h
    # (GC Misc bit 2).
    andb $0x04, %ah
    shlb $1, %ah
    orb $0xB0, %ah
    movb $0, %al
    movw %ax, %gs
    # The buffer: codes and attributes, glyphs, then the rows of a write,
    # the last with room for its dots and their padding.
    movw CHARS(%bp), %cx
    movw %cs:LINE_BUFFER, %ax
    addw %cx, %ax
    addw %cx, %ax
    movw %ax, GLYPHS(%bp)
    addw %cx, %ax
    movw %cs:screen_width, %dx
    addw $7, %dx
    subw STRIDE(%bp), %dx
    pushw %ds
    call batch_rows

5:  decw ROW(%bp)                # the next scan line up
    movw ROW(%bp), %ax
    xorw %dx, %dx
    divw %cs:row_scan_lines      # its character row, and scan line in it
    pushw %dx
    incw %dx
    cmpw %cs:row_scan_lines, %dx
    jne 6f
    mulw ROW_BYTES(%bp)          # the row's codes and attributes
    addw START(%bp), %ax
    addw %ax, %ax
    movw %ax, %si
    movw %cs:LINE_BUFFER, %di
    movw CHARS(%bp), %cx
7:  andw $0x7FFF, %si
    movw %gs:(%si), %ax
    stosw
    incw %si
    incw %si
    loop 7b

    # The scan line's glyph bytes, with the adapter set for reading plane
    # 2 meanwhile.
6:  cli
    movw $0x3C4, %dx
    movb $0x04, %al
    movb SEQ_FONT(%bp), %ah
    outw %ax, %dx
    movb $0xCE, %dl
    movw $0x0204, %ax
    outw %ax, %dx
    movb $0x05, %al
    movb GC_FONT_MODE(%bp), %ah
    outw %ax, %dx
    movb $0x06, %al
    movb GC_FONT_MISC(%bp), %ah
    outw %ax, %dx
    popw %bx                     # the scan line in the character
    movb %bl, %cl
    movb FONT_SET(%bp), %ch
    movb %bl, %dl
    movb FONT_CLEAR(%bp), %dh
    movw %cs:LINE_BUFFER, %si
    movw GLYPHS(%bp), %di
8:  lodsw                        # code, attribute
    movzbw %al, %bx
    shlw $5, %bx
    testb $0x08, %ah
    jz 1f
    addw %cx, %bx
    jmp 2f
1:  addw %dx, %bx
2:  movb %fs:(%bx), %al
    stosb
    cmpw OUT(%bp), %di
    jb 8b
    movw $0x3CE, %dx
    movb $0x06, %al
    movb %cs:gc_copy + 6, %ah
    outw %ax, %dx
    call gc_back
    movw $0x3C4, %dx
    movb $0x04, %al
    movb %cs:seq_copy + 4, %ah
    outw %ax, %dx
    sti

    # The dots, a byte each.
    movw %cs:LINE_BUFFER, %si
    movw GLYPHS(%bp), %bx
    movw OUT_AT(%bp), %di
9:  lodsw                        # code, attribute
    movb %ah, %ch
    shrb $4, %ch
    andb BACKGROUND(%bp), %ch
    andb $0x0F, %ah
    xorb %ch, %ah
    movb %ah, %cl                # foreground ^ background
    movb (%bx), %dh              # the glyph's dots, then the ninth
    incw %bx
    movb %dh, %dl
    shlb $7, %dl
    subb $0xC0, %al
    cmpb LINE_GRAPHICS(%bp), %al
    jb 1f
    movb $0, %dl
1:  movb DOTS(%bp), %ah
2:  addw %dx, %dx
    sbbb %al, %al
    andb %cl, %al
    xorb %ch, %al
    stosb
    decb %ah
    jnz 2b
    cmpw GLYPHS(%bp), %si
    jb 9b

    # Two dots a byte, in place; the padding's dots 0.
    xorw %ax, %ax
    stosw
    stosw
    stosw
    stosb
    movw OUT_AT(%bp), %si
    movw %si, %di
    movw STRIDE(%bp), %cx
3:  lodsw
    shlb $4, %al
    orb %ah, %al
    stosb
    loop 3b
    call row_stored
    jc 15f
    cmpw $0, ROW(%bp)
    jne 5b
15: popw %ds                     # (carry: the write failed)
    ret
