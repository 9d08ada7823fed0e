# Rows of packed 4-bit pixels to the four plane images.  The host tests
# run these bytes as VUEX.EXE holds them, on the simulated PC's core.
#
#   void vuex_rows_to_planes(uint16_t first, int16_t step, uint16_t planes,
#                            uint16_t nb, uint16_t rows, uint16_t segment)
#
# Converts `rows` rows, row r being the 4 * nb bytes at first + r * step,
# into bytes r * nb to r * nb + nb - 1 of the plane images at planes,
# planes + S, planes + 2S and planes + 3S, S being the size of a plane
# image (VUEX_PLANE_IMAGE_SIZE), all offsets in `segment` (VUEX's buffer
# block, held in DS meanwhile: the tables and this routine's own words are
# read through CS); nb is 0 to 100.  Each packed byte k of a
# group of 8 pixels is looked up in its own 256-entry table of
# vuex_plane_spread, which holds the byte's two pixels already shifted into
# place in all four plane bytes at once; the four look-ups are ORed into
# one double word holding the group's four plane bytes.  Every instruction
# counts here, so the source is read with lodsb into AL over a zero upper
# EAX, which is then the table index as it stands.
#
# Groups are converted in pairs, all 50 pairs of the widest row unrolled:
# a row of fewer pairs enters the unrolled code part-way, and the only loop
# is the one over the rows.  For an odd nb the last pair also reads the 4
# bytes after the row and writes byte nb of each plane's row: the first
# byte of the next row, converted after it, or a byte the caller never
# draws.
#include "shared_constants.h"
    .code16
    .text

    .set PLANE_SIZE, VUEX_PLANE_IMAGE_SIZE
    .set TABLE_SIZE, VUEX_SPREAD_TABLE_SIZE

# Two groups of 8 pixels at a time: the left group's plane bytes are built
# in EDX, the right group's in EBX, and two byte exchanges pair them up so
# that each plane receives both bytes with one 16-bit store.
.macro LOOK_UP acc
    lodsb
    movl %cs:vuex_plane_spread(,%eax,4), \acc
    lodsb
    orl %cs:vuex_plane_spread + TABLE_SIZE(,%eax,4), \acc
    lodsb
    orl %cs:vuex_plane_spread + 2 * TABLE_SIZE(,%eax,4), \acc
    lodsb
    orl %cs:vuex_plane_spread + 3 * TABLE_SIZE(,%eax,4), \acc
.endm

.macro PAIR slot
    LOOK_UP %edx                 # left: planes 0 1 2 3 in bytes 0 1 2 3
    LOOK_UP %ebx                 # right
    xchgb %dh, %bl               # DX = left 0, right 0; BX = left 1, right 1
    movw %dx, 2 * \slot(%di)
    movw %bx, PLANE_SIZE + 2 * \slot(%di)
    shrl $16, %edx
    shrl $16, %ebx
    xchgb %dh, %bl               # DX = planes 2, BX = planes 3
    movw %dx, 2 * PLANE_SIZE + 2 * \slot(%di)
    movw %bx, 3 * PLANE_SIZE + 2 * \slot(%di)
.endm

    .set SLOTS, 50               # pairs in a row of 100 bytes a plane

# Per call: where a row enters the unrolled code, and the plane row length.
entry:      .word 0
row_bytes:  .word 0

    .globl vuex_rows_to_planes
vuex_rows_to_planes:
    pushl %esi
    pushl %edi
    pushl %ebx
    pushl %ebp
    # Arguments past 4 longs and the return.
    movzwl 32(%esp), %eax        # nb
    movw %ax, row_bytes
    incw %ax
    shrw $1, %ax                 # pairs of groups
    jz 9f
    movw 36(%esp), %cx           # rows
    testw %cx, %cx
    jz 9f
    movw 20(%esp), %si           # the first row
    movw 28(%esp), %di           # planes
    # Row r enters at slot SLOTS - pairs, DI moved back so that this slot
    # stores plane byte 0; SI then ends 8 * pairs bytes past the row's
    # start, and BP takes it to the next row's.
    movw %ax, %bp
    shlw $3, %bp
    subw 24(%esp), %bp           # 8 * pairs - step
    movw $SLOTS, %bx
    subw %ax, %bx
    addw %bx, %bx                # 2 bytes a slot
    subw %bx, %di
    movw slots(%bx), %ax
    movw %ax, entry
    movw 40(%esp), %ax           # the buffers' segment
    pushw %ds
    movw %ax, %ds
    xorl %eax, %eax
1:  jmp *%cs:entry
    .irp slot, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49
s\slot: PAIR \slot
    .endr
    subw %bp, %si
    addw %cs:row_bytes, %di
    decw %cx
    jnz 1b
    popw %ds
9:
    popl %ebp
    popl %ebx
    popl %edi
    popl %esi
    retl

    .p2align 1
slots:
    .irp slot, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49
    .word s\slot
    .endr
