# A "386 program" for the resident tests: it holds known values in the high
# halves of EAX..EBP and ESP and in FS and GS, raises INT 05h and waits
# `ticks` timer ticks (so that a capture runs inside its wait), then
# reports which of them changed.
#   uint16_t probe_registers(uint16_t ticks)   bit set = register changed:
#   0 EAX 1 EBX 2 ECX 3 EDX 4 ESI 5 EDI 6 EBP 7 ESP 8 FS 9 GS
    .code16gcc
    .text
    .globl probe_registers
probe_registers:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %fs
    pushw %gs
    movl 16+4+4(%esp), %ecx          # ticks, past 4 longs, 2 words and the return
    movw %cx, %cs:ticks_left
    movl %esp, %cs:saved_esp

    movw $0x1234, %ax
    movw %ax, %fs
    movw $0x5678, %ax
    movw %ax, %gs
    movl $0xA1A10000, %eax
    movl $0xB2B20000, %ebx
    movl $0xC3C30000, %ecx
    movl $0xD4D40000, %edx
    movl $0xE5E50000, %esi
    movl $0xF6F60000, %edi
    movl $0x97970000, %ebp
    andl $0x0000FFFF, %esp
    orl $0x5A5A0000, %esp           # real mode pushes and pops use SP alone
    sti
    int $0x05

    # Wait with only the low halves in use: AX holds the last tick seen.
    pushw %ds
    movw $0x40, %si
    movw %si, %ds
    movw 0x6C, %ax
1:  cmpw 0x6C, %ax
    je 1b
    movw 0x6C, %ax
    decw %cs:ticks_left
    jnz 1b
    popw %ds

    # Compare: the mask is built in DI's low half.
    xorw %di, %di
    shrl $16, %eax
    cmpw $0xA1A1, %ax
    je 2f
    orw $0x001, %di
2:  shrl $16, %ebx
    cmpw $0xB2B2, %bx
    je 2f
    orw $0x002, %di
2:  shrl $16, %ecx
    cmpw $0xC3C3, %cx
    je 2f
    orw $0x004, %di
2:  shrl $16, %edx
    cmpw $0xD4D4, %dx
    je 2f
    orw $0x008, %di
2:  shrl $16, %esi
    cmpw $0xE5E5, %si
    je 2f
    orw $0x010, %di
2:  movl %edi, %eax
    shrl $16, %eax
    cmpw $0xF6F6, %ax
    je 2f
    orw $0x020, %di
2:  shrl $16, %ebp
    cmpw $0x9797, %bp
    je 2f
    orw $0x040, %di
2:  movl %esp, %eax
    shrl $16, %eax
    cmpw $0x5A5A, %ax
    je 2f
    orw $0x080, %di
2:  movw %fs, %ax
    cmpw $0x1234, %ax
    je 2f
    orw $0x100, %di
2:  movw %gs, %ax
    cmpw $0x5678, %ax
    je 2f
    orw $0x200, %di
2:  movzwl %di, %eax
    movl %cs:saved_esp, %esp
    popw %gs
    popw %fs
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

saved_esp:  .long 0
ticks_left: .word 0
