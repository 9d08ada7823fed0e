# One row of packed 4-bit pixels to the four plane buffers, for the real-mode
# build (the simulated PC uses the C++ loop in planes.cpp; both give the same
# bytes).
#
#   void vuex_row_to_planes(const uint8_t* row, uint8_t* planes, uint16_t nb)
#
# Converts the 4 * nb bytes at row into bytes 0 to nb - 1 of the plane
# buffers at planes, planes + 100, planes + 200 and planes + 300; nb is 0 to
# 100.  Each packed byte k of a group of 8 pixels is looked up in its own
# 256-entry table of vuex_plane_spread, which holds the byte's two pixels
# already shifted into place in all four plane bytes at once; the four
# look-ups are ORed and the four bytes of the sum stored, one per plane.
# Eight groups are unrolled; a row whose nb is not a multiple of 8 enters
# the first pass part-way.  Every instruction counts here, so the source is
# read with lodsb into AL over a zero upper EAX, which is then the table
# index as it stands.
    .code16
    .text

    .set PLANE_SIZE, 100
    .set TABLE_SIZE, 1024

.macro GROUP slot
    lodsb
    movl vuex_plane_spread(,%eax,4), %edx
    lodsb
    orl vuex_plane_spread + TABLE_SIZE(,%eax,4), %edx
    lodsb
    orl vuex_plane_spread + 2 * TABLE_SIZE(,%eax,4), %edx
    lodsb
    orl vuex_plane_spread + 3 * TABLE_SIZE(,%eax,4), %edx
    movb %dl, \slot(%di)
    movb %dh, PLANE_SIZE + \slot(%di)
    shrl $16, %edx
    movb %dl, 2 * PLANE_SIZE + \slot(%di)
    movb %dh, 3 * PLANE_SIZE + \slot(%di)
.endm

    .globl vuex_row_to_planes
vuex_row_to_planes:
    pushl %esi
    pushl %edi
    pushl %ebx
    movl 16(%esp), %esi          # row, past 3 longs and the return
    movl 20(%esp), %edi          # planes
    movzwl 24(%esp), %ecx        # nb
    testw %cx, %cx
    jz 9f
    xorl %eax, %eax
    # The first pass starts at slot (-nb) mod 8, with DI moved back by as
    # many bytes so that slot s of that pass stores plane byte 0.
    movw %cx, %bx
    negw %bx
    andw $7, %bx
    subw %bx, %di
    addw $7, %cx
    shrw $3, %cx                 # passes
    addw %bx, %bx
    jmp *slots(%bx)
1:
    GROUP 0
s1: GROUP 1
s2: GROUP 2
s3: GROUP 3
s4: GROUP 4
s5: GROUP 5
s6: GROUP 6
s7: GROUP 7
    addw $8, %di
    decw %cx
    jnz 1b
9:
    popl %ebx
    popl %edi
    popl %esi
    retl

    .p2align 1
slots: .word 1b, s1, s2, s3, s4, s5, s6, s7
