# Handler of a small resident helper on the user timer tick (INT 1Ch): it
# counts ticks, raises INT 05h when the first count runs out and puts a
# key into the BIOS keyboard buffer (INT 16h AH = 05h) when the second
# does.  A count of 0 means "never".
    .code16
    .text
    .globl later_int1c, later_old1c
    .globl later_print_screen_ticks, later_key_ticks, later_key_code
later_int1c:
    pushfw
    lcallw *%cs:later_old1c
    pushw %ax
    pushw %cx
    cmpw $0, %cs:later_print_screen_ticks
    je 1f
    decw %cs:later_print_screen_ticks
    jnz 1f
    int $0x05
1:  cmpw $0, %cs:later_key_ticks
    je 2f
    decw %cs:later_key_ticks
    jnz 2f
    movb $0x05, %ah
    movw %cs:later_key_code, %cx
    int $0x16
2:  popw %cx
    popw %ax
    iretw
later_old1c: .word 0, 0
later_print_screen_ticks: .word 0
later_key_ticks: .word 0
later_key_code: .word 0
