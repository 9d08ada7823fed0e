# 24-bit pixels (blue, green, red bytes) to 32-bit ones (blue, green, red,
# 0): the conversion of a 24-bit image to a 32-bit direct-colour mode.
#
#   void vuex_bgr_to_xrgb(uint16_t src, uint16_t dst, uint16_t pixels, uint16_t segment)
#
# src and dst are offsets in `segment` (VUEX's buffer block).  Pixels go
# four at a time: three double words read hold four pixels, and shifts
# across register pairs (SHRD) cut them apart.  A count that is not a
# multiple of 4 is rounded up: up to 9 bytes after the source row are
# read and up to 3 pixels after the destination row written.
    .code16
    .text

    .globl vuex_bgr_to_xrgb
vuex_bgr_to_xrgb:
    pushl %esi
    pushl %edi
    pushl %ebx
    pushw %ds
    pushw %es
    movw 20(%esp), %si
    movw 24(%esp), %di
    movw 28(%esp), %cx
    movw 32(%esp), %ax
    movw %ax, %ds
    movw %ax, %es
    addw $3, %cx
    shrw $2, %cx
    jz 9f
1:  lodsl                        # B0 G0 R0 B1
    movl %eax, %edx
    andl $0x00FFFFFF, %eax
    stosl
    lodsl                        # G1 R1 B2 G2
    shrdl $24, %eax, %edx        # B1 G1 R1 B2
    andl $0x00FFFFFF, %edx
    movl %edx, (%di)
    movl %eax, %ebx
    lodsl                        # R2 B3 G3 R3
    shrdl $16, %eax, %ebx        # B2 G2 R2 B3
    andl $0x00FFFFFF, %ebx
    movl %ebx, 4(%di)
    shrl $8, %eax                # B3 G3 R3 0
    movl %eax, 8(%di)
    addw $12, %di
    loop 1b
9:  popw %es
    popw %ds
    popl %ebx
    popl %edi
    popl %esi
    retl
