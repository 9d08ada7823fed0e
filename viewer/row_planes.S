# One row of packed 4-bit pixels to the four plane buffers.  The host tests
# run these bytes as VUEX.EXE holds them, on the simulated PC's core.
#
#   void vuex_row_to_planes(const uint8_t* row, uint8_t* planes, uint16_t nb)
#
# Converts the 4 * nb bytes at row into bytes 0 to nb - 1 of the plane
# buffers at planes, planes + 100, planes + 200 and planes + 300; nb is 0 to
# 100.  Each packed byte k of a group of 8 pixels is looked up in its own
# 256-entry table of vuex_plane_spread, which holds the byte's two pixels
# already shifted into place in all four plane bytes at once; the four
# look-ups are ORed into one double word holding the group's four plane
# bytes.  Every instruction counts here, so the source is read with lodsb
# into AL over a zero upper EAX, which is then the table index as it stands.
#
# Groups are converted in pairs, four pairs unrolled; a row whose pair count
# is not a multiple of 4 enters the first pass part-way.  For an odd nb the
# last pair also reads the 4 bytes after the row and writes plane byte nb,
# which is still inside each 100-byte plane buffer (nb is then at most 99)
# and is never drawn.
#include "shared_constants.h"
    .code16
    .text

    .set PLANE_SIZE, VUEX_PLANE_BUFFER_SIZE
    .set TABLE_SIZE, VUEX_SPREAD_TABLE_SIZE

# Two groups of 8 pixels at a time: the left group's plane bytes are built
# in EDX, the right group's in EBX, and two byte exchanges pair them up so
# that each plane receives both bytes with one 16-bit store.
.macro LOOK_UP acc
    lodsb
    movl vuex_plane_spread(,%eax,4), \acc
    lodsb
    orl vuex_plane_spread + TABLE_SIZE(,%eax,4), \acc
    lodsb
    orl vuex_plane_spread + 2 * TABLE_SIZE(,%eax,4), \acc
    lodsb
    orl vuex_plane_spread + 3 * TABLE_SIZE(,%eax,4), \acc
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

    .globl vuex_row_to_planes
vuex_row_to_planes:
    pushl %esi
    pushl %edi
    pushl %ebx
    movl 16(%esp), %esi          # row, past 3 longs and the return
    movl 20(%esp), %edi          # planes
    movzwl 24(%esp), %ecx        # nb
    incw %cx
    shrw $1, %cx                 # pairs of groups
    jz 9f
    xorl %eax, %eax
    # Four pairs a pass.  The first pass starts at slot (-pairs) mod 4,
    # with DI moved back so that the slot it starts at stores plane byte 0.
    movw %cx, %bx
    negw %bx
    andw $3, %bx
    subw %bx, %di
    subw %bx, %di
    addw $3, %cx
    shrw $2, %cx                 # passes
    addw %bx, %bx
    jmp *slots(%bx)
1:
    PAIR 0
s1: PAIR 1
s2: PAIR 2
s3: PAIR 3
    addw $8, %di
    decw %cx
    jnz 1b
9:
    popl %ebx
    popl %edi
    popl %esi
    retl

    .p2align 1
slots: .word 1b, s1, s2, s3
