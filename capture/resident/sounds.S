# The capture's tones, by hand for size (real mode): the speaker gated
# on timer 2 (port 61h bits 0 and 1, the other bits kept), timed by bit 0
# of the BIOS tick count at 0040:006Ch.  Interrupts are enabled first, so
# that the ticks advance.  Called from C++ (calll); both keep EBX, ESI,
# EDI, EBP and the segment registers but FS.
#
# void beep_success(): one tone of 8 to 10 ticks (on, five times a tick
#   bit 1 then 0, off)
# void beep_failure(): four tones of one tick, one tick apart (bit 1,
#   then four times: bit 0, on, bit 1, off)
    .code16
    .section .text.sounds, "ax"

    .globl _ZN5vsnap12beep_successEv
_ZN5vsnap12beep_successEv:
    sti
    call speaker_on
    movb $5, %cl
1:  call wait_tick_one
    call wait_tick_zero
    decb %cl
    jnz 1b
    call speaker_off
    retl

    .globl _ZN5vsnap12beep_failureEv
_ZN5vsnap12beep_failureEv:
    sti
    call wait_tick_one
    movb $4, %cl
1:  call wait_tick_zero
    call speaker_on
    call wait_tick_one
    call speaker_off
    decb %cl
    jnz 1b
    retl

speaker_on:
    inb $0x61, %al
    orb $0x03, %al
    outb %al, $0x61
    ret

speaker_off:
    inb $0x61, %al
    andb $0xFC, %al
    outb %al, $0x61
    ret

# Waits until bit 0 of the tick count equals AH (1 or 0).
wait_tick_one:
    movb $1, %ah
    jmp 1f
wait_tick_zero:
    movb $0, %ah
1:  movw $0x40, %dx
    movw %dx, %fs
2:  movb %fs:0x6C, %al
    andb $1, %al
    cmpb %ah, %al
    jne 2b
    ret
