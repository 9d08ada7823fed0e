# Software interrupts through a register record:
#   void pc_intNN(Regs* r), Regs = ax bx cx dx si di bp ds es flags (words).
# All record fields are loaded, the interrupt is raised, and every field
# but ds is stored back.  The caller's DS, ES, EBP and the callee-saved
# 32-bit registers survive the call.
    .code16gcc
    .text

.macro SOFT_INT name, number
    .globl \name
\name:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    movl 24(%esp), %ebx          # r, past 4 longs, 2 words and the return
    pushw %bx                    # keep r for the way back
    movw 0(%bx), %ax
    movw 4(%bx), %cx
    movw 6(%bx), %dx
    movw 8(%bx), %si
    movw 10(%bx), %di
    pushw 2(%bx)                 # bx
    pushw 12(%bx)                # bp
    pushw 14(%bx)                # ds
    movw 16(%bx), %es
    popw %ds
    popw %bp
    popw %bx
    int $\number
    pushfw
    pushw %bx
    pushw %bp
    movw %sp, %bp
    movw 6(%bp), %bx             # r, addressed through SS
    movw %ax, %ss:0(%bx)
    movw %cx, %ss:4(%bx)
    movw %dx, %ss:6(%bx)
    movw %si, %ss:8(%bx)
    movw %di, %ss:10(%bx)
    movw %es, %ss:16(%bx)
    popw %ax
    movw %ax, %ss:12(%bx)        # bp
    popw %ax
    movw %ax, %ss:2(%bx)         # bx
    popw %ax
    movw %ax, %ss:18(%bx)        # flags
    popw %bx
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
.endm

    SOFT_INT pc_int21, 0x21
    SOFT_INT pc_int10, 0x10
    SOFT_INT pc_int67, 0x67
