# The screen reader of the resident image, by hand for size and speed
# (real mode).  Two entries, which the capture job calls in turn:
#
# uint16_t read_screen_geometry()
#  1. geometry from the CRT controller (port word 0040:0063), one stretch
#     with interrupts disabled: 07h, 01h, 13h, 12h, 0Ch, 0Dh, 18h, 09h,
#     kept in the variables below for the write that follows
#  2. refuse (1) when chars_per_line x 16 exceeds line_buffer_size (100h),
#     accept (0) otherwise; the job creates no file for a refused screen
#
# uint16_t write_screen_image(uint16_t handle)
#  1. the 118-byte header template into the line buffer (data block 112h)
#  2. save GC Mode and Read Map Select (one stretch, interrupts disabled)
#  3. width, height and sizes into the header; the 16 colours through the
#     attribute controller and the DAC (one stretch per colour); write it
#  4. GC Mode 0; in the line buffer, from its first paragraph boundary:
#     the pixel-bit table (or four, shifted for their planes, where they
#     leave room for 8 rows), then the packed rows of one write (as many
#     as fit), then the staging of three plane rows (or of a part of each,
#     when the buffer holds no more)
#  5. rows bottom-up: offset from start_address, or from 0 below the
#     split; a part of a row ends at the end of video memory's 64 KiB.
#     Planes 3, 2 and 1 selected once a part and copied to the staging
#     with string moves; plane 0 selected and read in place while each
#     byte column is packed with four table look-ups; the rows written
#     when the write's rows are all there, with the saved Mode and Read
#     Map Select back first
#  6. GC Mode and Read Map Select back; 0, or 1 when a write failed or
#     was short: every write is checked, and the first that does not
#     write all its bytes ends the image (the job then deletes the file)
# Called from C++ (calll, arguments in 32-bit slots); both keep EBX, ESI,
# EDI, EBP, DS, ES and the clear direction flag.
#include "shared_constants.h"
    .code16
    .section .text.write_screen_image, "ax"

    LINE_BUFFER      = BLOCK_LINE_BUFFER
    LINE_BUFFER_SIZE = BLOCK_LINE_BUFFER_SIZE
    HEADER_SIZE      = BMP_HEADER_SIZE
    TABLE_SIZE       = PIXEL_TABLE_SIZE
    # The table after a quarter of the buffer, from the next paragraph on,
    # must fit the smallest line buffer a capture gets (step 6).
    .if (LINE_BUFFER_BYTES / 4 + 15 + TABLE_SIZE) > LINE_BUFFER_BYTES
    .error "the pixel-bit table does not fit an installed copy's line buffer"
    .endif
    .if (SCRATCH_BUFFER_SIZE / 4 + 15 + TABLE_SIZE) > SCRATCH_BUFFER_SIZE
    .error "the pixel-bit table does not fit the scratch buffer"
    .endif
    # frame (below BP)
    HANDLE     = -2
    CHARS      = -4
    ROW_BYTES  = -6
    ROW        = -8          # screen_rows, then the row being read
    START      = -10
    SPLIT      = -12
    SAVED_MODE = -14         # Mode, then Read Map Select at -13
    TABLE_SEG  = -16
    OUT        = -18         # the rows of one write, in the buffer's segment
    STAGE      = -20         # the staging of three plane rows
    CHUNK      = -22         # columns staged at a time
    PER_WRITE  = -24         # rows a write
    HELD       = -26         # rows still to pack for the next write
    OUT_AT     = -28         # where the next row goes
    VIDEO      = -30         # the video offset of the part being packed
    LEFT       = -32         # the row's columns not yet packed
    COUNT      = -34         # the columns of the part being packed
    TABLES     = -36         # 1, or 4 shifted ones
    FRAME      = 36

# The geometry of the screen being captured, from read_screen_geometry,
# in the order of write_screen_image's frame from SPLIT up to CHARS.
screen_geometry:
geometry_split:     .word 0
geometry_start:     .word 0
geometry_rows:      .word 0
geometry_row_bytes: .word 0
geometry_chars:     .word 0       # chars_per_line
    GEOMETRY_WORDS = (. - screen_geometry) / 2
    .if (CHARS - SPLIT) / 2 + 1 != GEOMETRY_WORDS || ROW_BYTES - SPLIT != geometry_row_bytes - screen_geometry
    .error "the geometry variables must match the frame's order"
    .endif

# The end of the staged plane 3 of the part being packed.
pack_end:           .word 0

# Reads register AL of the controller whose index port is DX; value in AL.
read_register:
    outb %al, %dx
    incw %dx
    inb %dx, %al
    decw %dx
    ret

# Writes CX bytes from the line buffer (write_rows: from offset DX of
# its segment) to the file; carry set when DOS reports an error or writes
# fewer bytes (a full disk).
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

# uint16_t read_screen_geometry(): the geometry into the variables above,
# 0 when a row fits a quarter of the line buffer, 1 when it does not.
    .globl read_screen_geometry
read_screen_geometry:
    pushl %ebx
    pushw %fs
    movw $0x40, %ax
    movw %ax, %fs
    movw %fs:0x63, %dx           # CRT controller index port
    popw %fs
    cli
    movb $0x07, %al
    call read_register
    movb %al, %bl                # Overflow
    movb $0x01, %al
    call read_register
    movb $0, %ah
    incw %ax
    movw %ax, %cs:geometry_chars
    movb $0x13, %al
    call read_register
    movb $0, %ah
    addw %ax, %ax
    movw %ax, %cs:geometry_row_bytes
    movb $0x12, %al
    call read_register
    movb $0, %ah
    testb $0x02, %bl             # vertical display end bit 8
    jz 1f
    incb %ah
1:  testb $0x40, %bl             # bit 9
    jz 1f
    orb $2, %ah
1:  incw %ax
    movw %ax, %cs:geometry_rows
    movb $0x0C, %al
    call read_register
    movb %al, %ch
    movb $0x0D, %al
    call read_register
    movb %al, %cl
    movw %cx, %cs:geometry_start
    movb $0x18, %al
    call read_register
    movb %al, %cl
    movb $0, %ch
    testb $0x10, %bl             # line compare bit 8
    jz 1f
    incb %ch
1:  movb $0x09, %al
    call read_register
    testb $0x40, %al             # bit 9
    jz 1f
    orb $2, %ch
1:  incw %cx
    movw %cx, %cs:geometry_split
    sti

    # The buffer test: chars_per_line x 16 against the buffer's size.
    movw %cs:geometry_chars, %ax
    shlw $4, %ax
    cmpw %cs:LINE_BUFFER_SIZE, %ax
    seta %al
    movzbl %al, %eax
    popl %ebx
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
    leaw SPLIT(%bp), %di
    movw $screen_geometry, %si
    movw $GEOMETRY_WORDS, %cx
    rep movsw %cs:(%si), %es:(%di)

    lesw %cs:LINE_BUFFER, %di
    movw $capture_header_template, %si
    movw $HEADER_SIZE, %cx
    rep movsb %cs:(%si), %es:(%di)

    movw $0x3CE, %dx
    cli
    movb $0x05, %al
    call read_register
    movb %al, SAVED_MODE(%bp)
    movb $0x04, %al
    call read_register
    movb %al, SAVED_MODE+1(%bp)
    sti

    lesw %cs:LINE_BUFFER, %di
    movzwl CHARS(%bp), %eax
    shll $3, %eax
    movl %eax, %es:BMP_WIDTH(%di)
    movzwl ROW(%bp), %ecx
    movl %ecx, %es:BMP_HEIGHT(%di)
    shrl $1, %eax
    mull %ecx
    movl %eax, %es:BMP_IMAGE_SIZE(%di)
    addl $HEADER_SIZE, %eax
    movl %eax, %es:BMP_FILE_SIZE(%di)

    addw $BMP_COLOUR_TABLE, %di  # the colour table
    xorw %cx, %cx
2:  cli
    movw $0x3DA, %dx
    inb %dx, %al                 # flip-flop to the index state
    movb $0xC0, %dl
    movb %cl, %al
    outb %al, %dx                # palette register i, display blanked
    incw %dx
    inb %dx, %al                 # its value: the DAC entry
    movb %al, %ah
    movb $0xDA, %dl
    inb %dx, %al
    movb $0xC0, %dl
    movb $0x20, %al
    outb %al, %dx                # display on
    movb $0xC7, %dl
    movb %ah, %al
    outb %al, %dx                # DAC read index
    movb $0xC9, %dl
    inb %dx, %al
    shlb $2, %al
    movb %al, %es:2(%di)         # red
    inb %dx, %al
    shlb $2, %al
    movb %al, %es:1(%di)         # green
    inb %dx, %al
    shlb $2, %al
    movb %al, %es:(%di)          # blue; the reserved byte is the template's 0
    sti
    addw $BMP_COLOUR_ENTRY_SIZE, %di
    incw %cx
    cmpb $BMP_COLOURS, %cl
    jb 2b

    movw $HEADER_SIZE, %cx
    call write_line_buffer
    jc write_failed

    movw $0x3CE, %dx
    movw $0x0005, %ax            # write mode 0, read mode 0, no odd/even
    outw %ax, %dx

    # The buffer's layout: the pixel-bit table at its first paragraph
    # boundary, then the rows of one write, then the staging of three plane
    # rows (or of a part of each, when the buffer holds no more).
    movw %cs:LINE_BUFFER, %cx    # B
    movw %cx, %bx
    addw $15, %bx
    andw $0xFFF0, %bx            # T
    movw %bx, %ax
    shrw $4, %ax
    addw %cs:LINE_BUFFER+2, %ax
    movw %ax, TABLE_SEG(%bp)
    # Four tables, each entry shifted for its plane (3, 2, 1, 0), when
    # they leave room for 8 rows and the staging; else one.
    movw %cs:LINE_BUFFER_SIZE, %ax
    addw %cx, %ax
    subw %bx, %ax                # the room from T
    movw CHARS(%bp), %dx
    shlw $5, %dx
    movb $1, TABLES(%bp)
    subw %dx, %ax                # 8 rows and more than 3 plane rows
    jb 1f
    cmpw $4 * TABLE_SIZE, %ax
    jb 1f
    movb $4, TABLES(%bp)
    addw $3 * TABLE_SIZE, %bx
1:  addw $TABLE_SIZE, %bx
    movw %bx, OUT(%bp)           # after the tables
    addw %cs:LINE_BUFFER_SIZE, %cx
    subw %bx, %cx                # the room after the tables
    movw CHARS(%bp), %bx
    movw %bx, %si
    shlw $2, %si                 # a packed row
    movw %bx, %di
    addw %di, %di
    addw %bx, %di                # three plane rows
    movw %cx, %ax
    subw %di, %ax
    jb 1f
    cmpw %si, %ax
    jb 1f
    xorw %dx, %dx
    divw %si                     # rows a write beside whole plane rows
    movw %bx, CHUNK(%bp)
    jmp 2f
1:  movw %cx, %ax                # one row a write, the plane rows in parts
    subw %si, %ax
    xorw %dx, %dx
    movw $3, %cx
    divw %cx
    movw %ax, CHUNK(%bp)
    movw $1, %ax
2:  movw %ax, PER_WRITE(%bp)
    mulw %si
    addw OUT(%bp), %ax
    movw %ax, STAGE(%bp)
    movw OUT(%bp), %ax
    movw %ax, OUT_AT(%bp)
    movw PER_WRITE(%bp), %ax
    movw %ax, HELD(%bp)

    movw TABLE_SEG(%bp), %es
    xorw %di, %di
    xorw %bx, %bx
3:  movb %bl, %cl                # entry for plane byte BL
    movb $8, %ch
4:  shll $4, %eax                # pixel k to bit 4 x (7 - k) ...
    shlb $1, %cl
    adcb $0, %al
    decb %ch
    jnz 4b
    xchgb %al, %ah               # ... and the bytes reversed, so that
    roll $16, %eax               # pixel pairs lie in screen order
    xchgb %al, %ah
    stosl
    incb %bl
    jnz 3b
    cmpb $4, TABLES(%bp)
    jne 8f
    xorw %si, %si                # the plane 0 table: the three shifted ones after it
    movw $3 * 256, %cx
1:  movl %es:(%si), %eax
    addl %eax, %eax
    stosl
    addw $4, %si
    loop 1b

8:  pushw %ds                    # the buffer's segment for the rows
    movw %cs:LINE_BUFFER+2, %ds
    movw %ds, %ax
    movw %ax, %es
    movw $0xA000, %ax
    movw %ax, %fs
    movw TABLE_SEG(%bp), %gs

5:  decw ROW(%bp)                # the next row up
    movw ROW(%bp), %ax
    cmpw SPLIT(%bp), %ax
    jb 6f
    subw SPLIT(%bp), %ax         # below the split: from offset 0
    mulw ROW_BYTES(%bp)
    jmp 7f
6:  mulw ROW_BYTES(%bp)
    addw START(%bp), %ax
7:  movw %ax, VIDEO(%bp)
    movw CHARS(%bp), %ax
    movw %ax, LEFT(%bp)

    # A part of the row: its columns of planes 3, 2 and 1 copied to the
    # staging with string moves, each plane selected once; then plane 0
    # selected and read in place while the columns are packed.
10: movw LEFT(%bp), %cx
    cmpw CHUNK(%bp), %cx
    jbe 1f
    movw CHUNK(%bp), %cx
1:  movw VIDEO(%bp), %si
    movw %si, %bx
    negw %bx                     # bytes to the end of video memory's 64 KiB
    jz 1f
    cmpw %bx, %cx
    jbe 1f
    movw %bx, %cx                # a part ends there: the next starts at 0
1:  movw %cx, COUNT(%bp)
    movw STAGE(%bp), %di
    movw $0x3CE, %dx
    movw $0x0304, %ax
11: outw %ax, %dx
    pushw %si
    movw COUNT(%bp), %cx
    shrw $2, %cx
    rep movsl %fs:(%si), %es:(%di)
    movw COUNT(%bp), %cx
    andw $3, %cx
    rep movsb %fs:(%si), %es:(%di)
    popw %si
    decb %ah
    jnz 11b
    outw %ax, %dx                # plane 0

    # The packing: SI walks plane 3's staged bytes (LODSB), planes 2 and
    # 1 lie EDX and 2 EDX further, plane 0 at FS:ESI+EBP in place, and
    # column k's four bytes go to EDI + 4 ESI; the loops compare SI with
    # the part's end, and are entered part-way when the count is not a
    # multiple of their four columns.
    movzwl COUNT(%bp), %edx      # the staged planes' distance
    movzwl STAGE(%bp), %esi
    movw %si, %ax
    addw %dx, %ax
    movw %ax, %cs:pack_end
    movzwl OUT_AT(%bp), %edi
    leal (,%esi,4), %eax
    subl %eax, %edi
    movzwl VIDEO(%bp), %eax
    subl %esi, %eax
    movb TABLES(%bp), %cl
    movb %dl, %ch
    negb %ch
    andb $3, %ch                 # the copies to skip
    pushw %bp
    movl %eax, %ebp
    xorl %eax, %eax
    xorl %ebx, %ebx
    cmpb $4, %cl
    je 40f
    cmpb $1, %ch
    je 21f
    cmpb $2, %ch
    je 22f
    cmpb $3, %ch
    je 23f
.macro PACK
    lodsb                        # plane 3, staged
    movl %gs:(,%eax,4), %ecx
    movb -1(%esi,%edx), %bl      # plane 2
    addl %ecx, %ecx
    orl %gs:(,%ebx,4), %ecx
    movb -1(%esi,%edx,2), %bl    # plane 1
    addl %ecx, %ecx
    orl %gs:(,%ebx,4), %ecx
    movb %fs:-1(%esi,%ebp), %bl  # plane 0, in place
    addl %ecx, %ecx
    orl %gs:(,%ebx,4), %ecx
    movl %ecx, -4(%edi,%esi,4)
.endm
20: PACK
21: PACK
22: PACK
23: PACK
    cmpw %cs:pack_end, %si
    jb 20b
    jmp 49f
.macro PACK4
    lodsb
    movl %gs:3 * TABLE_SIZE(,%eax,4), %ecx
    movb -1(%esi,%edx), %bl
    orl %gs:2 * TABLE_SIZE(,%ebx,4), %ecx
    movb -1(%esi,%edx,2), %bl
    orl %gs:TABLE_SIZE(,%ebx,4), %ecx
    movb %fs:-1(%esi,%ebp), %bl
    orl %gs:(,%ebx,4), %ecx
    movl %ecx, -4(%edi,%esi,4)
.endm
40: cmpb $1, %ch
    je 41f
    cmpb $2, %ch
    je 42f
    cmpb $3, %ch
    je 43f
44: PACK4
41: PACK4
42: PACK4
43: PACK4
    cmpw %cs:pack_end, %si
    jb 44b
49: popw %bp
    movw COUNT(%bp), %ax
    addw %ax, VIDEO(%bp)
    movw %ax, %cx
    shlw $2, %cx
    addw %cx, OUT_AT(%bp)
    subw %ax, LEFT(%bp)
    jnz 10b

    # The row is packed: written when the write's rows are all there or
    # it is the last, with the Graphics Controller's registers back.
    decw HELD(%bp)
    jz 13f
    cmpw $0, ROW(%bp)
    jne 5b
13: movw $0x3CE, %dx           # (Mode is 0 and Read Map Select 0 here:
    movb $0x05, %al              # a saved 0 needs no write)
    movb SAVED_MODE(%bp), %ah
    testb %ah, %ah
    jz 1f
    outw %ax, %dx
1:  movb $0x04, %al
    movb SAVED_MODE+1(%bp), %ah
    testb %ah, %ah
    jz 1f
    outw %ax, %dx
1:  movw OUT(%bp), %dx
    movw OUT_AT(%bp), %cx
    subw %dx, %cx
    movw %dx, OUT_AT(%bp)
    movw PER_WRITE(%bp), %ax
    movw %ax, HELD(%bp)
    call write_rows
    jc 15f
    cmpw $0, ROW(%bp)
    je 14f
    cmpb $0, SAVED_MODE(%bp)
    je 5b
    movw $0x3CE, %dx
    movw $0x0005, %ax            # write mode 0 again for the next rows
    outw %ax, %dx
    jmp 5b
15: popw %ds
    stc
    jmp write_failed
14: popw %ds
    clc                          # written; write_failed comes with carry set
write_failed:
    movw $0x3CE, %dx
    movb $0x05, %al
    movb SAVED_MODE(%bp), %ah
    outw %ax, %dx
    movb $0x04, %al
    movb SAVED_MODE+1(%bp), %ah
    outw %ax, %dx
    sbbl %eax, %eax              # 0, or 1 with carry
    negl %eax
    movw %bp, %sp
    popw %gs
    popw %fs
    popw %es
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
