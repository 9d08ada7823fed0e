# Resident handler on the user timer tick (INT 1Ch) that answers DOS's
# critical-error prompt ("Abort, Retry, Fail?") with a key: once DOS's
# critical-error byte has been found set at ANSWER_TICKS ticks in a row,
# DOS's INT 24h handler has emptied the keyboard buffer and waits, so the
# handler puts the key into the BIOS keyboard buffer (INT 16h AH = 05h)
# and writes "answered" and a line end to the host (port E9h), then, in a
# text mode, the prompt as the screen shows it: the cursor's row and the
# one above it, each as 80 characters and a line end.  It then counts
# afresh, so that each prompt of a run gets its key.
    .code16
    .text
    .globl answer_int1c, answer_old1c, answer_flag, answer_key

ANSWER_TICKS = 9

answer_int1c:
    pushfw
    lcallw *%cs:answer_old1c
    pushw %ax
    pushw %cx
    pushw %si
    pushw %ds
    pushw %bx
    pushw %es
    ldsw %cs:answer_flag, %si
    cmpb $0, (%si)
    jne 1f
    movb $0, %cs:answer_count
    jmp 3f
1:  incb %cs:answer_count
    cmpb $ANSWER_TICKS, %cs:answer_count
    jb 3f
    movb $0, %cs:answer_count
    movb $0x05, %ah
    movw %cs:answer_key, %cx
    int $0x16
    movw $answer_text, %si
2:  movb %cs:(%si), %al
    testb %al, %al
    jz 4f
    outb %al, $0xE9
    incw %si
    jmp 2b
4:  movw $0x40, %ax              # the BIOS data area: mode, cursor row
    movw %ax, %ds
    cmpb $3, 0x49
    ja 3f
    movb 0x51, %al
    subb $1, %al
    adcb $0, %al                 # the row above, or row 0
    movb $160, %ah
    mulb %ah
    movw %ax, %si
    movw $0xB800, %ax
    movw %ax, %ds
    movb $2, %bh
5:  movb $80, %bl
6:  lodsw
    outb %al, $0xE9
    decb %bl
    jnz 6b
    movb $0x0A, %al
    outb %al, $0xE9
    decb %bh
    jnz 5b
3:  popw %es
    popw %bx
    popw %ds
    popw %si
    popw %cx
    popw %ax
    iretw

answer_old1c: .word 0, 0
answer_flag: .word 0, 0         # far address of DOS's critical-error byte
answer_key: .word 0
answer_count: .byte 0
answer_text: .asciz "answered\n"
