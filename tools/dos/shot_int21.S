# Resident INT 21h filter of `TESTDRV shots`: while armed (by `TESTDRV
# shot`), the first console poll (function 06h, DL = FFh, as a viewer
# makes once its picture is drawn) disarms it and calls testdrv_take_shot
# on a stack of its own, with DS = ES = SS = this program's segment; the
# poll then goes on to DOS.  Every register the interrupted program had
# is kept, the 32-bit ones and FS/GS included.
    .code16
    .text
    .globl shot_int21, shot_old21, shot_armed
shot_int21:
    cmpb $0, %cs:shot_armed
    je 2f
    cmpb $0x06, %ah
    jne 2f
    cmpb $0xFF, %dl
    jne 2f
    movb $0, %cs:shot_armed
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %ss, %cs:saved_ss
    movw %sp, %cs:saved_sp
    movw %cs, %ax
    movw %ax, %ss
    movl $shot_stack_top, %esp
    movw %ax, %ds
    movw %ax, %es
    cld
    calll testdrv_take_shot
    movw %cs:saved_ss, %ss
    movw %cs:saved_sp, %sp
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
2:  ljmpw *%cs:shot_old21
shot_old21: .word 0, 0
shot_armed: .byte 0
saved_ss: .word 0
saved_sp: .word 0

    .bss
    .p2align 2
shot_stack: .skip 2048
shot_stack_top:
