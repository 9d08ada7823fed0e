# Resident INT 21h filter of `TESTDRV pollsnap`: at the first console poll
# (function 06h, DL = FFh) of a later program, as a viewer makes once its
# picture is drawn, it raises INT 05h and starts the key count of the same
# copy's timer helper (key_timer.S), so that the key comes that many ticks
# after the capture was asked for; then it only passes calls on.
    .code16
    .text
    .globl snap_int21, snap_old21, snap_key_ticks
snap_int21:
    cmpb $0, %cs:snap_done
    jne 1f
    cmpb $0x06, %ah
    jne 1f
    cmpb $0xFF, %dl
    jne 1f
    movb $1, %cs:snap_done
    pushw %ax
    movw %cs:snap_key_ticks, %ax
    movw %ax, %cs:later_key_ticks
    popw %ax
    int $0x05
1:  ljmpw *%cs:snap_old21
snap_old21: .word 0, 0
snap_key_ticks: .word 0
snap_done: .byte 0
