# Program start-up.  DOS loads the image at PSP + 10h and enters here with
# DS = ES = PSP and SS:SP from the EXE header, which points SS at the code
# segment too: one 64 KiB segment holds code, data and stack.
#
# The processor is tested first, in 8086 code: bits 12-15 of FLAGS read
# back as all ones on an 8086, 8088 or 80186 and as all zeros on an 80286
# in real mode, whatever was written; an 80386 or later keeps bits 12-14
# (IOPL and NT) as written.  On an older processor the program prints its
# own message (pc_cpu_refusal, NUL-terminated, each program's data) and
# ends with its own code (pc_cpu_refusal_exit).  Nothing before
# pc_cpu_checked may need more than an 8086 (tools/check_startup.py).
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    pushf                        # the flags as they were
    pushf
    popw %ax
    andw $0x0FFF, %ax
    orw $0x7000, %ax             # IOPL 3, NT 1
    pushw %ax
    popf
    pushf
    .globl pc_cpu_flags_read
pc_cpu_flags_read:               # FLAGS as this processor keeps them, on the stack
    popw %ax
    popf
    andw $0xF000, %ax
    cmpw $0x7000, %ax
    je pc_cpu_checked
    movw %cs, %ax                # the message lies in the program's segment
    movw %ax, %ds
    movw %ax, %es
    movw $pc_cpu_refusal, %di
    movw $0xFFFF, %cx
    xorb %al, %al
    cld
    repne scasb
    notw %cx
    decw %cx                     # its length, without the NUL
    movw $pc_cpu_refusal, %dx
    movw $1, %bx                 # standard output
    movb $0x40, %ah
    int $0x21
    movb pc_cpu_refusal_exit, %al
    movb $0x4C, %ah
    int $0x21
    .globl pc_cpu_checked
pc_cpu_checked:
    .code16gcc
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
