# Resident INT 21h filter that tells the host (port E9h) when a program
# first polls the console with function 06h, DL = FFh, as a viewer does
# once its picture is drawn: it writes "keypoll" and a line end once, then
# only passes calls on.
    .code16
    .text
    .globl poll_int21, poll_old21
poll_int21:
    cmpb $0, %cs:poll_done
    jne 2f
    cmpb $0x06, %ah
    jne 2f
    cmpb $0xFF, %dl
    jne 2f
    movb $1, %cs:poll_done
    pushw %ax
    pushw %si
    movw $poll_text, %si
1:  movb %cs:(%si), %al
    testb %al, %al
    jz 3f
    outb %al, $0xE9
    incw %si
    jmp 1b
3:  popw %si
    popw %ax
2:  ljmpw *%cs:poll_old21
poll_old21: .word 0, 0
poll_done: .byte 0
poll_text: .asciz "keypoll\n"
