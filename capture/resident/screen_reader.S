# The screen reader's shared part, by hand for size (real mode): the
# geometry and the choice of reader, the header and colour table, the
# index registers saved and put back, and the writes.  Two entries, which
# the capture job calls in turn:
#
# uint16_t read_screen_geometry()
#  1. one stretch with interrupts disabled: the index registers of the CRT
#     controller (port word 0040:0063), sequencer, Graphics Controller and
#     attribute controller saved, with the attribute flip-flop's state;
#     CRT controller registers 00h-18h, sequencer 00h-04h and GC 00h-08h
#     copied; the attribute mode control read (index 30h: the display
#     stays on); every index register put back
#  2. the kind of screen from the mode control: text (bit 0 clear),
#     256 colours (bit 6 set) or 16-colour planar; its width and rows
#  3. refuse (1) when the reader's rows do not fit the line buffer
#     (100h): chars_per_line x 16 (planar), x 8 (256 colours), x 12 + 8
#     (text); accept (0) otherwise.  The job creates no file for a refused
#     screen.
#
# uint16_t write_screen_image(uint16_t handle)
#  1. the 54-byte header template into the line buffer (data block 112h);
#     for 256 colours the 8-bit fields and a 256-entry table
#  2. width, height and sizes; the colours (palette registers and DAC, or
#     the 256 DAC entries), one stretch with interrupts disabled each;
#     the header written
#  3. the rows by the screen's reader (planar_rows, colour256_rows,
#     text_rows), bottom-up
#  4. GC Mode and Read Map Select back, every index register back as
#     read_screen_geometry found it; 0, or 1 when a write failed or was
#     short: the first that does not write all its bytes ends the image
#     (the job then deletes the file)
# Called by the capture job (calll, arguments in 32-bit slots); both keep
# EBP, DS, ES and the clear direction flag, write_screen_image EBX, ESI
# and EDI too.
#include "shared_constants.h"
#include "capture/resident/screen_frame.h"
    .code16
    .section .text.screen_reader, "ax"

    LINE_BUFFER      = BLOCK_LINE_BUFFER
    LINE_BUFFER_SIZE = BLOCK_LINE_BUFFER_SIZE
    CRTC_REGISTERS   = 0x19
    SEQ_REGISTERS    = 0x05
    GC_REGISTERS     = 0x09

# Each kind's reader, by its number (screen_reader.h).
    .globl screen_readers, screen_readers_end
screen_readers:     .word planar_rows, colour256_rows, text_rows, vesa_rows
screen_readers_end:
    .if SCREEN_PLANAR16 != 0 || SCREEN_COLOUR256 != 1 || SCREEN_TEXT != 2 || SCREEN_VESA != 3
    .error "the readers' table must follow the kinds' numbers"
    .endif

# What read_screen_geometry read, for write_screen_image and the readers.
# The first words in the order of the frame from SAVED_MODE up to CHARS.
screen_geometry:
saved_gc_mode:      .byte 0
saved_gc_map:       .byte 0
geometry_split:     .word 0
geometry_start:     .word 0
geometry_rows:      .word 0       # the image's rows
geometry_row_bytes: .word 0
geometry_chars:     .word 0       # chars_per_line
    GEOMETRY_WORDS = (. - screen_geometry) / 2
    .if (CHARS - SAVED_MODE) / 2 + 1 != GEOMETRY_WORDS || ROW_BYTES - SAVED_MODE != geometry_row_bytes - screen_geometry
    .error "the geometry variables must match the frame's order"
    .endif
    .globl screen_width, row_scan_lines, crtc_copy, seq_copy, gc_copy, attr_mode
screen_width:       .word 0       # pixels
row_scan_lines:     .word 0       # scan lines a row of pixels, or a character
crtc_port:          .word 0
screen_kind:        .byte 0
# The index registers as found, in the order read.
saved_indices:
saved_crtc_index:   .byte 0
saved_seq_index:    .byte 0
saved_gc_index:     .byte 0
saved_attr_index:   .byte 0       # with its palette-address-source bit
attr_was_data:      .byte 0       # 1: the flip-flop expected a data byte
# The registers, copied in this order.
crtc_copy:          .space CRTC_REGISTERS
seq_copy:           .space SEQ_REGISTERS
gc_copy:            .space GC_REGISTERS
attr_mode:          .byte 0       # attribute mode control

# Reads registers 0 to CL - 1 of the controller whose index port is DX
# into ES:DI onwards.
read_registers:
    movb $0, %ah
1:  movb %ah, %al
    outb %al, %dx
    incw %dx
    inb %dx, %al
    decw %dx
    stosb
    incb %ah
    cmpb %cl, %ah
    jb 1b
    ret

# Reads input status 1, which puts the attribute flip-flop in the index
# state; DX = 3C0h after.
reset_flip_flop:
    movw %cs:crtc_port, %dx
    addw $6, %dx
    inb %dx, %al
    movw $0x3C0, %dx
    ret

# Puts the index registers back as read_screen_geometry found them, the
# attribute controller's index with its flip-flop state, interrupts
# disabled meanwhile; keeps the flags, changes SI.
restore_indices:
    pushfw
    cli
    movw $saved_indices, %si
    movw %cs:crtc_port, %dx
    lodsb %cs:(%si), %al
    outb %al, %dx
    movw $0x3C4, %dx
    lodsb %cs:(%si), %al
    outb %al, %dx
    movb $0xCE, %dl
    lodsb %cs:(%si), %al
    outb %al, %dx
    call reset_flip_flop
    lodsb %cs:(%si), %al
    outb %al, %dx                # the index: the flip-flop now expects data
    cmpb $0, %cs:(%si)
    jne 1f
    call reset_flip_flop         # it expected an index
1:  popfw
    ret

# Writes CX bytes from the line buffer (write_rows: from offset DX of
# its segment) to the file; carry set when DOS reports an error or writes
# fewer bytes (a full disk).
    .globl write_rows
write_rows:
    pushw %ds
    movw HANDLE(%bp), %bx
    movw %cs:LINE_BUFFER+2, %ds
    jmp 1f
write_line_buffer:
    pushw %ds
    movw HANDLE(%bp), %bx
    ldsw %cs:LINE_BUFFER, %dx
1:  movb $0x40, %ah
    int $0x21
    popw %ds
    jc 2f
    cmpw %cx, %ax                # DOS keeps CX, the count asked
2:  ret

# The next DAC value from port DX, in the file's 8 bits.
dac_value:
    inb %dx, %al
    pushw %cx
    movb %cs:dac_shift, %cl
    shlb %cl, %al
    popw %cx
    ret

# GC Mode and Read Map Select back as saved (before a DOS write, and at
# the end).
    .globl gc_back
gc_back:
    movw $0x3CE, %dx
    movb $0x05, %al
    movb SAVED_MODE(%bp), %ah
    outw %ax, %dx
    movb $0x04, %al
    movb SAVED_MODE+1(%bp), %ah
    outw %ax, %dx
    ret

# For the readers that batch rows: a row of STRIDE bytes has been stored
# at OUT_AT (row_packed: OUT_AT is past it).  The rows are written when
# the write's rows are all there or the row was the last (ROW = 0), with
# GC Mode and Read Map Select back first.  Carry set when the write failed.
    .globl row_stored, row_packed
row_stored:
    movw STRIDE(%bp), %ax
    addw %ax, OUT_AT(%bp)
row_packed:
    decw HELD(%bp)
    jz 1f
    cmpw $0, ROW(%bp)            # (no carry)
    jne 2f
1:  call gc_back
    movw OUT(%bp), %dx
    movw OUT_AT(%bp), %cx
    subw %dx, %cx
    movw %dx, OUT_AT(%bp)
    movw PER_WRITE(%bp), %ax
    movw %ax, HELD(%bp)
    call write_rows
2:  ret

# For the readers that batch rows: the rows of a write begin at AX, and
# the last needs DX bytes beyond its STRIDE; OUT, OUT_AT, and as many
# rows a write (PER_WRITE, HELD) as the rest of the line buffer holds.
# Then (buffer_segments) DS = ES = the line buffer's segment, FS = A000h.
    .globl batch_rows, buffer_segments
batch_rows:
    movw %ax, OUT(%bp)
    movw %ax, OUT_AT(%bp)
    addw %dx, %ax
    negw %ax
    addw %cs:LINE_BUFFER, %ax
    addw %cs:LINE_BUFFER_SIZE, %ax
    xorw %dx, %dx
    divw STRIDE(%bp)
    movw %ax, PER_WRITE(%bp)
    movw %ax, HELD(%bp)
buffer_segments:
    movw %cs:LINE_BUFFER+2, %ax
    movw %ax, %ds
    movw %ax, %es
    movw $0xA000, %ax
    movw %ax, %fs
    ret

# uint16_t read_screen_geometry(): the screen's registers into the
# variables above; 0 when its rows fit the line buffer, 1 when they do not.
    .globl read_screen_geometry
read_screen_geometry:
    pushw %es
    pushw %cs
    popw %es
    movw $BDA_SEGMENT, %ax
    movw %ax, %fs
    movw %fs:BDA_CRTC_PORT, %dx  # CRT controller index port
    movw %dx, %cs:crtc_port
    movw $saved_indices, %di
    cli
    inb %dx, %al
    stosb                        # the CRT controller's index
    pushw %dx
    movw $0x3C4, %dx
    inb %dx, %al
    stosb                        # the sequencer's
    movb $0xCE, %dl
    inb %dx, %al
    stosb                        # the Graphics Controller's
    # The attribute controller's flip-flop: a write moves the index in the
    # index state and reaches the indexed register in the data state.  The
    # byte written, P, is V, what that register holds (so that the data
    # state gets it back), unless V is I1, the index as read (which some
    # adapters give only in the index state); then V ^ 1, and V back after.
    # The index unmoved from P after: the data state, and the index is the
    # one read then.
    movb $0xC0, %dl
    inb %dx, %al
    movb %al, %bl                # I1
    incw %dx
    inb %dx, %al
    decw %dx
    movb %al, %bh                # V
    xorb %bl, %al
    testb $0x3F, %al
    movb %bh, %ah
    jnz 1f
    xorb $1, %ah
1:  movb %ah, %al
    outb %al, %dx                # P
    call reset_flip_flop
    inb %dx, %al
    xorb %al, %ah
    testb $0x3F, %ah
    setnz %ah                    # the data state
    jnz 2f
    movb %bl, %al
2:  stosw                        # the index, the state
    jz 1f
    outb %al, %dx
    movb %bh, %al
    outb %al, %dx                # register I holds V
1:  popw %dx
    movb $CRTC_REGISTERS, %cl
    call read_registers
    movw $0x3C4, %dx
    movb $SEQ_REGISTERS, %cl
    call read_registers
    movb $0xCE, %dl
    movb $GC_REGISTERS, %cl
    call read_registers
    call reset_flip_flop
    movb $0x30, %al              # mode control, the display kept on
    outb %al, %dx
    incw %dx
    inb %dx, %al
    stosb
    call restore_indices
    sti

    movw $crtc_copy, %bx
    movb %cs:0x07(%bx), %dl      # Overflow
    movzbw %cs:0x01(%bx), %si
    incw %si
    movw %si, %cs:geometry_chars
    movzbw %cs:0x13(%bx), %ax
    addw %ax, %ax
    movw %ax, %cs:geometry_row_bytes
    movb %cs:0x0C(%bx), %ah
    movb %cs:0x0D(%bx), %al
    movw %ax, %cs:geometry_start
    movb %cs:0x18(%bx), %cl      # line compare
    movb %dl, %ch
    shrb $4, %ch
    andb $1, %ch                 # bit 8 from Overflow bit 4
    movb %cs:0x09(%bx), %dh      # Maximum Scan Line
    movb %dh, %al
    shrb $5, %al
    andb $2, %al                 # bit 9 from its bit 6
    orb %al, %ch
    incw %cx
    movw %cx, %cs:geometry_split
    movb %cs:0x12(%bx), %al      # vertical display end
    movb %dl, %ah
    andb $0x42, %ah              # bits 8 and 9 from Overflow bits 1 and 6
    shrb $1, %ah
    cmpb $0x20, %ah
    jb 1f
    subb $0x1E, %ah
1:  incw %ax                     # scan lines
    movw %cs:gc_copy + 4, %cx    # Read Map Select and Mode
    xchgb %cl, %ch
    movw %cx, %cs:saved_gc_mode
    movzbw %dh, %di
    movb %dh, %cl
    shrb $7, %cl                 # scan lines shown twice: 1
    andw $0x1F, %di
    incw %di                     # scan lines a character (or pixel) row
    movw %di, %cs:row_scan_lines
    movb %cs:attr_mode, %ch
    testb $0x01, %ch
    jz 3f
    testb $0x40, %ch
    jz 2f
    # 256 colours: a row of pixels is DI << CL scan lines, 4 pixels a
    # character clock; the staging and a row in the buffer.
    shlw %cl, %di
    movw %di, %cs:row_scan_lines
    xorw %dx, %dx
    divw %di
    movb $SCREEN_COLOUR256, %ch
    movw %si, %bx
    shlw $2, %bx
    movw %si, %di
    shlw $3, %di
    jmp 4f
2:  movb $SCREEN_PLANAR16, %ch   # every scan line a row
    movw %si, %bx
    shlw $3, %bx
    movw %si, %di
    shlw $4, %di
    testb $0x01, %cs:crtc_copy + 0x17
    jnz 4f
    movw $0xFFFF, %di            # CGA addressing (modes 4 to 6): refused
    jmp 4f
    # Text: whole character rows of DI scan lines; 8 or 9 dots a character;
    # its codes and attributes, a glyph row and a row of dots in the buffer.
3:  shrw %cl, %ax
    xorw %dx, %dx
    divw %di
    mulw %di
    movw %si, %bx
    shlw $3, %bx
    testb $0x01, %cs:seq_copy + 1
    jnz 1f
    addw %si, %bx
1:  imulw $12, %si, %di
    addw $8, %di
    movb $SCREEN_TEXT, %ch
4:  call vesa_geometry          # a VESA BIOS's own mode instead
    movw %ax, %cs:geometry_rows
    movw %bx, %cs:screen_width
    movb %ch, %cs:screen_kind
    cmpw %cs:LINE_BUFFER_SIZE, %di
    seta %al
    movb $0, %ah
    popw %es
    retl

# uint16_t write_screen_image(uint16_t handle): the image of the screen
# that read_screen_geometry has read and accepted, into the newly created
# file; 0 when every byte was written, 1 at the first failed or short
# write, after which nothing more is written.
    .globl write_screen_image
write_screen_image:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %es
    pushw %fs
    pushw %gs
    movw %sp, %bp
    movw 26(%bp), %ax            # handle
    subw $FRAME, %sp
    movw %ax, HANDLE(%bp)

    # The geometry into the frame (ES = SS here).
    leaw SAVED_MODE(%bp), %di
    movw $screen_geometry, %si
    movw $GEOMETRY_WORDS, %cx
    rep movsw %cs:(%si), %es:(%di)

    lesw %cs:LINE_BUFFER, %di
    pushw %di
    movw $capture_header_template, %si
    movw $BMP_COLOUR_TABLE + 12, %cx     # and the masks
    rep movsb %cs:(%si), %es:(%di)
    popw %di
    # The file's bits a pixel in CL and its colours in BX: 4 bits and 16
    # colours as the template has them; 8 bits and 256; direct colour with
    # no colour table, the masks after the info header where compression
    # 3 says so.
    movb $4, %cl
    movw $BMP_COLOURS, %bx
    movb %cs:screen_kind, %al
    cmpb $SCREEN_VESA, %al
    jne 1f
    movb %cs:vesa_pixel_bytes, %cl
    shlb $3, %cl
    cmpb $8, %cl
    je 5f
    xorw %bx, %bx
    movb %cs:vesa_compression, %al
    movb %al, %es:BMP_COMPRESSION(%di)
    shlb $2, %al                 # 12 bytes of masks
    addb $BMP_COLOUR_TABLE, %al
    movb %al, %es:BMP_OFF_BITS(%di)
    jmp 7f
1:  cmpb $SCREEN_COLOUR256, %al
    jne 8f
5:  movb $8, %cl
    movw $BMP_256_HEADER_SIZE, %es:BMP_OFF_BITS(%di)
    movw $256, %bx
7:  movw %bx, %es:BMP_COLOURS_USED(%di)
    movw %bx, %es:BMP_COLOURS_IMPORTANT(%di)
8:  movb %cl, %es:BMP_BIT_COUNT(%di)
    movb $0, %ch
    movzwl %cs:screen_width, %eax
    movl %eax, %es:BMP_WIDTH(%di)
    mulw %cx                     # DX:AX a row's bits (2560 x 32: 80 Ki)
    addw $31, %ax
    adcw $0, %dx
    shrdw $3, %dx, %ax
    andb $0xFC, %al              # a row's bytes, padded to 4
    movw %ax, STRIDE(%bp)
    movzwl ROW(%bp), %ecx
    movl %ecx, %es:BMP_HEIGHT(%di)
    mull %ecx
    movl %eax, %es:BMP_IMAGE_SIZE(%di)
    addl %es:BMP_OFF_BITS(%di), %eax
    movl %eax, %es:BMP_FILE_SIZE(%di)

    # The colour table: entry i is DAC entry i (256 colours) or the one
    # that palette register i names.
    addw $BMP_COLOUR_TABLE, %di
    xorw %cx, %cx
    jmp 4f
2:  cli
    movb %cl, %ah
    cmpw $BMP_COLOURS, %bx
    jne 3f
    call reset_flip_flop
    movb %cl, %al
    outb %al, %dx                # palette register i, display blanked
    incw %dx
    inb %dx, %al                 # its value: the DAC entry
    movb %al, %ah
    call reset_flip_flop
    movb $0x20, %al
    outb %al, %dx                # display on
3:  movw $0x3C7, %dx
    movb %ah, %al
    outb %al, %dx                # DAC read index
    movb $0xC9, %dl
    call dac_value
    movb $0, %ah
    movw %ax, %es:2(%di)         # red, and the reserved byte
    call dac_value
    movb %al, %es:1(%di)         # green
    call dac_value
    movb %al, %es:(%di)          # blue
    sti
    addw $BMP_COLOUR_ENTRY_SIZE, %di
    incw %cx
4:  cmpw %bx, %cx
    jb 2b

8:  movw %cs:LINE_BUFFER, %si
    movw %es:BMP_OFF_BITS(%si), %cx
    call write_line_buffer
    jc 9f
    cmpw $0, ROW(%bp)            # no rows: nothing more (no carry)
    je 9f
    movzbw %cs:screen_kind, %bx
    addw %bx, %bx
    call *%cs:screen_readers(%bx)
9:  sbbw %ax, %ax                # 0, or 1 with carry
    negw %ax
    pushw %ax
    call gc_back
    call restore_indices
    popw %ax
    movw %bp, %sp
    popw %gs
    popw %fs
    popw %es
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
