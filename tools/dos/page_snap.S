# Resident helpers of `TESTDRV pagesnap K CODE...`: a capture (INT 05h) at
# each wait of a later program for a key, and the next key of the list K
# ticks after it, so that a viewer paging through pictures has each one
# captured.  A wait is a console poll (INT 21h function 06h, DL = FFh)
# with the BIOS keyboard buffer empty that comes at least 3 ticks after
# the last poll that found a key there: the poll for the second byte of an
# extended key, which comes at once, is no wait.
    .code16
    .text
    .globl page_int21, page_old21, page_int1c, page_old1c
    .globl page_key_ticks, page_codes, page_count
page_int21:
    cmpb $0x06, %ah
    jne 9f
    cmpb $0xFF, %dl
    jne 9f
    pushw %ax
    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    movw 0x1A, %ax                 # keyboard buffer head ...
    cmpw 0x1C, %ax                 # ... and tail
    popw %ds
    je 1f
    movb $3, %cs:page_quiet        # a key is there: no wait for a while
    jmp 8f
1:  cmpb $0, %cs:page_quiet
    jne 8f
    cmpb $0, %cs:page_waiting
    jne 8f
    movw %cs:page_next, %ax
    cmpw %cs:page_count, %ax
    jae 8f
    movb $1, %cs:page_waiting
    movw %cs:page_key_ticks, %ax
    movw %ax, %cs:page_ticks_left
    int $0x05
8:  popw %ax
9:  ljmpw *%cs:page_old21

# On the user timer tick: the quiet count down, and the next key typed
# when its count runs out.
page_int1c:
    pushfw
    lcallw *%cs:page_old1c
    pushw %ax
    pushw %bx
    pushw %cx
    cmpb $0, %cs:page_quiet
    je 1f
    decb %cs:page_quiet
1:  cmpb $0, %cs:page_waiting
    je 2f
    decw %cs:page_ticks_left
    jnz 2f
    movw %cs:page_next, %bx
    shlw $1, %bx
    movw %cs:page_codes(%bx), %cx
    movb $0x05, %ah
    int $0x16
    incw %cs:page_next
    movb $0, %cs:page_waiting
    movb $3, %cs:page_quiet
2:  popw %cx
    popw %bx
    popw %ax
    iretw

page_old21: .word 0, 0
page_old1c: .word 0, 0
page_key_ticks: .word 0
page_ticks_left: .word 0
page_count: .word 0
page_next: .word 0
page_codes: .fill 16, 2, 0
page_quiet: .byte 0
page_waiting: .byte 0
