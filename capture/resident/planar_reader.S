# The 16-colour planar reader, by hand for size and speed (real mode):
# planar_rows, called by write_screen_image (screen_reader.S) once the
# header is written, with its frame (screen_frame.h) filled in.
#  1. GC Mode 0; in the line buffer, from its first paragraph boundary:
#     the pixel-bit table (or four, shifted for their planes, where they
#     leave room for 8 rows), then the packed rows of one write (as many
#     as fit with the staging's reach past the last)
#  2. rows bottom-up: offset from start_address, or from 0 below the
#     split; a part of a row ends at the end of video memory's 64 KiB.
#     Planes 3, 2 and 1 selected once a part and copied with string moves
#     to a staging that begins three bytes a column past where the part's
#     packed bytes begin, in the room of the rows still to come (the
#     packing, four bytes a column, never overtakes a byte still to be
#     read); plane 0 selected and read in place while each byte column is
#     packed with four table look-ups; the rows written when the write's
#     rows are all there, with the saved Mode and Read Map Select back
#     first
#  3. carry set at the first write that fails or is short; nothing is
#     written after it.  write_screen_image puts the registers back.
#include "shared_constants.h"
#include "capture/resident/screen_frame.h"
    .code16
    .section .text.planar_reader, "ax"

    LINE_BUFFER      = BLOCK_LINE_BUFFER
    LINE_BUFFER_SIZE = BLOCK_LINE_BUFFER_SIZE
    TABLE_SIZE       = PIXEL_TABLE_SIZE
    # The table from the first paragraph boundary, a packed row of a
    # quarter of the buffer (the widest it accepts) and the staging's reach
    # of a part of one column past it must fit the smallest line buffer a
    # capture gets.
    .if (LINE_BUFFER_BYTES / 4 + 15 + TABLE_SIZE + 2) > LINE_BUFFER_BYTES
    .error "the pixel-bit table does not fit an installed copy's line buffer"
    .endif
    .if (SCRATCH_BUFFER_SIZE / 4 + 15 + TABLE_SIZE + 2) > SCRATCH_BUFFER_SIZE
    .error "the pixel-bit table does not fit the scratch buffer"
    .endif
    # this reader's part of the frame
    TABLE_SEG  = -16
    STAGE      = -20         # the staging of the part's three planes
    CHUNK      = -22         # columns staged at a time
    VIDEO      = -30         # the video offset of the part being packed
    LEFT       = -32         # the row's columns not yet packed
    COUNT      = -34         # the columns of the part being packed
    TABLES     = -36         # 1, or 4 shifted ones

# The end of the staged plane 3 of the part being packed.
pack_end:           .word 0

    .globl planar_rows
planar_rows:
    movw $0x3CE, %dx
    movw $0x0005, %ax            # write mode 0, read mode 0, no odd/even
    outw %ax, %dx

    # The buffer's layout: the pixel-bit table at its first paragraph
    # boundary, then the rows of one write; the last row's staging reaches
    # two bytes a column past it (the staging of a part of a row three
    # bytes a column for each of its columns past its packed bytes' start).
    movw %cs:LINE_BUFFER, %cx    # B
    movw %cx, %bx
    addw $15, %bx
    andw $0xFFF0, %bx            # T
    movw %bx, %ax
    shrw $4, %ax
    addw %cs:LINE_BUFFER+2, %ax
    movw %ax, TABLE_SEG(%bp)
    # Four tables, each entry shifted for its plane (3, 2, 1, 0), when
    # they leave room for 8 rows; else one.
    movw %cs:LINE_BUFFER_SIZE, %ax
    addw %cx, %ax
    subw %bx, %ax                # the room from T
    movw CHARS(%bp), %dx
    shlw $5, %dx
    movb $1, TABLES(%bp)
    subw %dx, %ax
    jb 1f
    cmpw $4 * TABLE_SIZE, %ax
    jb 1f
    movb $4, TABLES(%bp)
    addw $3 * TABLE_SIZE, %bx
1:  addw $TABLE_SIZE, %bx
    movw %bx, OUT(%bp)           # after the tables
    movw %bx, OUT_AT(%bp)
    addw %cs:LINE_BUFFER_SIZE, %cx
    subw %bx, %cx                # the room after the tables
    movw CHARS(%bp), %bx
    movw %bx, %si
    shlw $2, %si                 # a packed row
    movw %cx, %ax
    subw %bx, %ax
    subw %bx, %ax                # less the last row's staging reach
    jb 1f
    cmpw %si, %ax
    jb 1f
    xorw %dx, %dx
    divw %si                     # rows a write, each staged whole
    movw %bx, CHUNK(%bp)
    jmp 2f
1:  movw %cx, %ax                # one row a write, staged in parts
    subw %si, %ax
    shrw $1, %ax
    movw %ax, CHUNK(%bp)
    movw $1, %ax
2:  movw %ax, PER_WRITE(%bp)
    movw %ax, HELD(%bp)

    # T0: entry b holds the pixels of plane byte b, each in the low bit of
    # its nibble (the left pixel of a pair in the high nibble, the pairs in
    # screen order).  T0[0] is 0; entries 2^k to 2^(k+1) - 1 are the first
    # 2^k with the pixel of bit k added, which lies at bit 4 x (k XOR 6).
    movw TABLE_SEG(%bp), %es
    xorl %eax, %eax
    xorw %di, %di
    stosl
    xorw %bx, %bx                # 4 k
3:  movb %bl, %cl
    xorb $24, %cl
    xorl %edx, %edx
    incw %dx
    shll %cl, %edx
    xorw %si, %si
    movw %di, %cx
    shrw $2, %cx
4:  lodsl %es:(%si), %eax
    orl %edx, %eax
    stosl
    loop 4b
    addb $4, %bl
    cmpb $32, %bl
    jb 3b
    cmpb $4, TABLES(%bp)
    jne 8f
    xorw %si, %si                # the plane 0 table: the three shifted ones after it
    movw $3 * 256, %cx
1:  lodsl %es:(%si), %eax
    addl %eax, %eax
    stosl
    loop 1b

8:  pushw %ds                    # the buffer's segment for the rows
    call buffer_segments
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

    # A part of the row: its columns of planes 3, 2 and 1 copied with
    # string moves, each plane selected once, to the staging three bytes
    # a column past where the part's packed bytes go (packed column k ends
    # below staged column k + 1); then plane 0 selected and read in place
    # while the columns are packed.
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
    imulw $3, %cx, %di
    addw OUT_AT(%bp), %di
    movw %di, STAGE(%bp)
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
    # it is the last, with the Graphics Controller's registers back; then
    # write mode 0 again for the next rows (a saved 0 needs no write).
    call row_packed
    jc 15f
    cmpw $0, ROW(%bp)
    je 14f
    cmpb $0, SAVED_MODE(%bp)
    je 5b
    movw $0x3CE, %dx
    movw $0x0005, %ax
    outw %ax, %dx
    jmp 5b
15: popw %ds
    stc
    ret
14: popw %ds
    clc                          # written
    ret
