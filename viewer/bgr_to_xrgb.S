# 24-bit pixels (blue, green, red bytes) to 32-bit ones (blue, green, red
# and the reserved byte 0): the conversion of a 24-bit image to a 32-bit
# direct-colour mode, written straight into the mode's window.
#
#   void vuex_bgr_rows(uint16_t src, uint16_t src_segment, int16_t src_step,
#                      uint16_t dst, uint16_t dst_segment, int16_t dst_step,
#                      uint16_t pixels, uint16_t rows)
#
# Converts `rows` rows of `pixels` pixels, row r read at src + r * src_step
# and written to the `pixels` double words at dst + r * dst_step; a row is
# read up to the byte after its last pixel, and nothing outside its double
# words is written.
#
# Pixels go in pairs, five instructions a pair.  The first is loaded with
# the byte after it (the second's blue) and stored as it stands, at its
# double word; the second is loaded as its own three bytes and the byte
# after them, shifted up by 8 and stored one byte lower, so that its
# store's low byte, 0, replaces the first pixel's top byte.  The second
# pixel's own top byte is not written: it keeps the 0 that the mode set's
# clearing of video memory left there.  A row of an odd count ends with
# one pixel stored whole (its top byte cleared with an AND).
#
# Groups of 32 pairs are unrolled, the displacements biased so that every
# slot is encoded alike; a row that is not a multiple of 32 pairs enters
# its first group part-way.  Loads go through DS, stores through ES.
    .code16
    .text

    .set GROUP, 32               # pairs
    .set BIAS, 128               # displacements of 128 and more take 16 bits

# The frame, below BP: what the row loop adds to SI and DI after a row,
# the groups a row, the rows left.
    .set SI_NEXT, -2
    .set DI_NEXT, -4
    .set GROUPS, -6
    .set ROWS, -8

    .globl vuex_bgr_rows
vuex_bgr_rows:
    pushl %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    pushw %ds
    pushw %es
    movzwl %sp, %ebp
    subw $8, %sp
    # Arguments past 4 longs, 2 words and the return.
    .set ARGS, 24
    .set SRC, ARGS
    .set SRC_SEGMENT, ARGS + 4
    .set SRC_STEP, ARGS + 8
    .set DST, ARGS + 12
    .set DST_SEGMENT, ARGS + 16
    .set DST_STEP, ARGS + 20
    .set PIXELS, ARGS + 24
    .set ROW_COUNT, ARGS + 28
    movw ROW_COUNT(%bp), %ax
    testw %ax, %ax
    jz 9f
    movw %ax, ROWS(%bp)
    movw PIXELS(%bp), %cx
    shrw $1, %cx                 # pairs
    jz 5f                        # one pixel a row
    # Each row runs the last r = pairs % GROUP slots of its first group
    # (all of them when r = 0): SI starts 6 * (GROUP - r) + BIAS bytes
    # before the row and DI 8 * (GROUP - r) + BIAS, which the entry slot's
    # displacements add back.
    movw %cx, %bx
    andw $GROUP - 1, %bx
    jnz 1f
    movw $GROUP, %bx
1:  movw $GROUP, %ax
    subw %bx, %ax                # the entry slot
    imulw $6, %ax, %si
    addw $BIAS, %si
    shlw $3, %ax
    movw %ax, %di
    addw $BIAS, %di
    shrw $2, %ax
    movw %ax, %bx
    movw slots(%bx), %bx         # the entry, read before DS changes
    addw $GROUP - 1, %cx         # groups a row, the first counted whole
    shrw $5, %cx
    movw %cx, GROUPS(%bp)
    # After a row's pairs SI stands 6 * GROUP * groups past its start, DI
    # 8 * GROUP * groups; the odd pixel, if any, is stored from there.
    negw %si
    addw SRC(%bp), %si
    negw %di
    addw DST(%bp), %di
    shlw $8, %cx                 # 8 * GROUP * groups
    movw DST_STEP(%bp), %ax
    subw %cx, %ax
    movw %ax, DI_NEXT(%bp)
    shrw $2, %cx
    imulw $3, %cx, %cx           # 6 * GROUP * groups
    movw SRC_STEP(%bp), %ax
    subw %cx, %ax
    movw %ax, SI_NEXT(%bp)
    movw DST_SEGMENT(%bp), %es
    movw SRC_SEGMENT(%bp), %ds
    movl $0x00FFFFFF, %edx
3:  movw GROUPS(%bp), %cx
    jmp *%bx
2:
    .irp k, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
s\k:
    movl BIAS + 6 * \k(%si), %eax
    movl %eax, %es:BIAS + 8 * \k(%di)
    movl BIAS + 6 * \k + 3(%si), %eax
    shll $8, %eax
    movl %eax, %es:BIAS + 8 * \k + 3(%di)
    .endr
    addw $6 * GROUP, %si
    addw $8 * GROUP, %di
    decw %cx                     # (LOOP does not reach back so far)
    jnz 2b
    testb $1, PIXELS(%bp)
    jz 4f
    movl BIAS(%si), %eax         # the odd pixel
    andl %edx, %eax
    movl %eax, %es:BIAS(%di)
4:  addw SI_NEXT(%bp), %si
    addw DI_NEXT(%bp), %di
    decw ROWS(%bp)
    jnz 3b
    jmp 9f

5:  movw PIXELS(%bp), %cx        # rows of one pixel, or of none
    jcxz 9f
    movw SRC(%bp), %si
    movw DST(%bp), %di
    movw ROWS(%bp), %cx
    movw DST_SEGMENT(%bp), %es
    movw SRC_STEP(%bp), %dx
    movw DST_STEP(%bp), %bx
    movw SRC_SEGMENT(%bp), %ds
6:  movl (%si), %eax
    andl $0x00FFFFFF, %eax
    movl %eax, %es:(%di)
    addw %dx, %si
    addw %bx, %di
    loop 6b

9:  movw %bp, %sp
    popw %es
    popw %ds
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    retl

    .p2align 1
slots:
    .irp k, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    .word s\k
    .endr

    .if GROUP != 32
    .error "the slots and the group count's shift are written for 32"
    .endif
