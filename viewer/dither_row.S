# 24- and 32-bit pixels (blue, green, red first) to colour-cube indices:
# the dither of a direct-colour image onto a 256-colour screen, a row at a
# time, through the level tables of viewer/dither.h.
#
#   void vuex_dither_row(uint16_t src, uint16_t src_segment,
#                        uint16_t tables, uint16_t tables_segment,
#                        uint16_t dst, uint16_t dst_segment,
#                        uint16_t pixels, uint16_t pixel_bytes)
#
# tables is the row's first group of three tables (matrix column 0), the
# group of column c 768 c bytes on, in it the blue table (the level of
# each value), the green one (6 times the level) and the red one (36
# times).  pixel_bytes is 3 or 4 (the fourth byte is not looked at).
# Pixels are read through FS, the tables through DS, indices stored
# through ES.
#
# Pixels go in groups of four, one for each matrix column, six
# instructions a pixel: each byte loaded into BL (BH stays 0) and its
# table entry at BX + DI added.  The pixels after the last group (up to
# 3) are converted one by one, at the start of the matrix row again.
    .code16
    .text

# Pixel j of a group into `out`: its blue table's entry, then the green
# and red ones added.
.macro PIXEL bytes, j, out
    movb %fs:\bytes * \j(%si), %bl
    movb 768 * \j(%bx,%di), \out
    movb %fs:\bytes * \j + 1(%si), %bl
    addb 768 * \j + 256(%bx,%di), \out
    movb %fs:\bytes * \j + 2(%si), %bl
    addb 768 * \j + 512(%bx,%di), \out
.endm

# A row of `bytes`-byte pixels: CX pixels from FS:SI to ES:BP.
.macro ROW bytes
    movw %cx, %dx
    andw $3, %dx                 # the pixels after the last group
    shrw $2, %cx
    jz 2f
1:  PIXEL \bytes, 0, %al
    PIXEL \bytes, 1, %ah
    movw %ax, %es:(%bp)
    PIXEL \bytes, 2, %al
    PIXEL \bytes, 3, %ah
    movw %ax, %es:2(%bp)
    addw $4 * \bytes, %si
    addw $4, %bp
    decw %cx
    jnz 1b
2:  testw %dx, %dx
    jz 9f
    PIXEL \bytes, 0, %al
    movb %al, %es:(%bp)
    decw %dx
    jz 9f
    PIXEL \bytes, 1, %al
    movb %al, %es:1(%bp)
    decw %dx
    jz 9f
    PIXEL \bytes, 2, %al
    movb %al, %es:2(%bp)
    jmp 9f
.endm

    .globl vuex_dither_row
vuex_dither_row:
    pushl %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    pushw %ds
    pushw %es
    pushw %fs
    movzwl %sp, %ebp
    # Arguments past 4 longs, 3 words and the return.
    .set ARGS, 26
    .set SRC, ARGS
    .set SRC_SEGMENT, ARGS + 4
    .set TABLES, ARGS + 8
    .set TABLES_SEGMENT, ARGS + 12
    .set DST, ARGS + 16
    .set DST_SEGMENT, ARGS + 20
    .set PIXELS, ARGS + 24
    .set PIXEL_BYTES, ARGS + 28
    movw PIXELS(%bp), %cx
    movw SRC(%bp), %si
    movw TABLES(%bp), %di
    movw SRC_SEGMENT(%bp), %fs
    movw DST_SEGMENT(%bp), %es
    movw TABLES_SEGMENT(%bp), %ds
    xorw %bx, %bx
    cmpw $3, PIXEL_BYTES(%bp)
    movw DST(%bp), %bp           # BP is the destination from here
    jne 4f
    ROW 3
4:  ROW 4
9:  popw %fs
    popw %es
    popw %ds
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    retl
