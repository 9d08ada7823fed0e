# Resident handler on the user timer tick (INT 1Ch) that reports the PC
# speaker to the host through the debug console (port E9h): "[tone" when
# both speaker bits of port 61h are found set, one "+" for each tick that
# finds them set, and "]" and a line end at the first tick that finds them
# clear again.  A tone of n ticks reads "[tone" followed by n "+".
    .code16
    .text
    .globl tones_int1c, tones_old1c
tones_int1c:
    pushfw
    lcallw *%cs:tones_old1c
    pushw %ax
    inb $0x61, %al
    andb $0x03, %al
    cmpb $0x03, %al
    jne 2f
    cmpb $0, %cs:tones_on
    jne 1f
    movb $1, %cs:tones_on
    movb $'[', %al
    outb %al, $0xE9
    movb $'t', %al
    outb %al, $0xE9
    movb $'o', %al
    outb %al, $0xE9
    movb $'n', %al
    outb %al, $0xE9
    movb $'e', %al
    outb %al, $0xE9
1:  movb $'+', %al
    outb %al, $0xE9
    jmp 3f
2:  cmpb $0, %cs:tones_on
    je 3f
    movb $0, %cs:tones_on
    movb $']', %al
    outb %al, $0xE9
    movb $0x0A, %al
    outb %al, $0xE9
3:  popw %ax
    iretw
tones_old1c: .word 0, 0
tones_on: .byte 0
