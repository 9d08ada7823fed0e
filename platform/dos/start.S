# Program start-up.  DOS loads the image at PSP + 10h and enters here with
# DS = ES = PSP and SS:SP from the EXE header, which points SS at the code
# segment too: one 64 KiB segment holds code, data and stack.
    .code16gcc
    .section .text.start, "ax"
    .globl _start
_start:
    movw %ds, %cs:pc_psp_segment
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp             # GCC's code addresses the stack through ESP
    cld
    movw $__bss_start, %di       # static storage starts zeroed
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll program_start          # does not return

    .section .data
    .globl pc_psp_segment
pc_psp_segment:
    .word 0
