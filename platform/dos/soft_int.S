# Software interrupts through a register record:
#   void pc_intNN(Regs* r), Regs = ax bx cx dx si di bp ds es flags (words).
# All record fields are loaded, the interrupt is raised, and every field
# but ds is stored back.  The caller's DS, ES, EBP and the callee-saved
# 32-bit registers survive the call.
#include "shared_constants.h"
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
    movw REGS_AX(%bx), %ax
    movw REGS_CX(%bx), %cx
    movw REGS_DX(%bx), %dx
    movw REGS_SI(%bx), %si
    movw REGS_DI(%bx), %di
    pushw REGS_BX(%bx)
    pushw REGS_BP(%bx)
    pushw REGS_DS(%bx)
    movw REGS_ES(%bx), %es
    popw %ds
    popw %bp
    popw %bx
    int $\number
    pushfw
    pushw %bx
    pushw %bp
    movw %sp, %bp
    movw 6(%bp), %bx             # r, addressed through SS
    movw %ax, %ss:REGS_AX(%bx)
    movw %cx, %ss:REGS_CX(%bx)
    movw %dx, %ss:REGS_DX(%bx)
    movw %si, %ss:REGS_SI(%bx)
    movw %di, %ss:REGS_DI(%bx)
    movw %es, %ss:REGS_ES(%bx)
    popw %ax
    movw %ax, %ss:REGS_BP(%bx)
    popw %ax
    movw %ax, %ss:REGS_BX(%bx)
    popw %ax
    movw %ax, %ss:REGS_FLAGS(%bx)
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
