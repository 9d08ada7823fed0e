# Timing for the capture benchmark.  bench_int21 watches INT 21h and
# stamps the time at the first file creation (3Ch, on entry) and at each
# file close (3Eh, on return), so that a capture's time runs from the
# creation of its file to the close, without its tones.  The time is the
# BIOS tick count and timer channel 0's count, in timer units (1/1193182 s).
# bench_rows is the baseline's inner loop: the same plane selections and
# reads as a capture, the bytes stored as read.
    .code16
    .text

    .globl bench_old21, bench_start, bench_end
bench_old21: .word 0, 0
bench_start: .long 0, 0          # ticks, then 65536 - count
bench_end:   .long 0, 0

# Stamps the time at CS:DI (ticks, elapsed count).
stamp:
    pushw %ax
    pushw %ds
    pushf
    cli
    movw $0x40, %ax
    movw %ax, %ds
    xorb %al, %al
    outb %al, $0x43              # latch channel 0
    inb $0x40, %al
    movb %al, %ah
    inb $0x40, %al
    xchgb %al, %ah               # AX = count, falling from 65536
    negw %ax
    movw %ax, %cs:4(%di)
    movw $0, %cs:6(%di)
    movw 0x6C, %ax
    movw %ax, %cs:(%di)
    movw 0x6E, %ax
    movw %ax, %cs:2(%di)
    # The counter may have passed zero while interrupts are off: the tick
    # is then still pending in the interrupt controller and not yet counted.
    movb $0x0A, %al
    outb %al, $0x20              # read the request register next
    inb $0x20, %al
    testb $1, %al
    jz 1f
    testb $0x80, %cs:5(%di)      # just after the reload: elapsed count small
    jnz 1f
    addl $1, %cs:(%di)
1:  popf
    popw %ds
    popw %ax
    ret

    .globl bench_int21
bench_int21:
    cmpb $0x3C, %ah
    jne 1f
    cmpw $0, %cs:bench_start+4
    jne 1f
    cmpw $0, %cs:bench_start
    jne 1f
    pushw %di
    movw $bench_start, %di
    call stamp
    popw %di
    ljmp *%cs:bench_old21
1:  cmpb $0x3E, %ah
    je 2f
    ljmp *%cs:bench_old21
2:  pushf
    lcall *%cs:bench_old21
    pushw %di
    movw $bench_end, %di
    call stamp
    popw %di
    lret $2                      # with the flags DOS returned

# void bench_rows(uint16_t offset, FarPtr dst, uint16_t columns)

    .globl bench_rows
bench_rows:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %es
    pushw %gs
    movw 24(%esp), %si
    movw 28(%esp), %di
    movw 30(%esp), %gs
    movw 32(%esp), %bp
    movw $0xA000, %ax
    movw %ax, %es
    movw $0x3CE, %dx
1:  movw $0x0304, %ax
    outw %ax, %dx
    movb %es:(%si), %bl
    movb %bl, %gs:(%di)
    movb $2, %ah
    outw %ax, %dx
    movb %es:(%si), %bl
    movb %bl, %gs:1(%di)
    movb $1, %ah
    outw %ax, %dx
    movb %es:(%si), %bl
    movb %bl, %gs:2(%di)
    movb $0, %ah
    outw %ax, %dx
    movb %es:(%si), %bl
    movb %bl, %gs:3(%di)
    addw $4, %di
    incw %si
    decw %bp
    jnz 1b
    popw %gs
    popw %es
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
