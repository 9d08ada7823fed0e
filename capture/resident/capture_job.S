# One capture job, by hand for size (real mode): the next numbered file
# VSNAPnn.BMP in the output path of the running image's data block,
# written by the screen reader, with a tone for the outcome.
#
# uint16_t run_capture_job()
#  1. n = file_number, or 0 when it lies outside 0 to 99; its two digits
#     at digit_index in output_path; file_number = n + 1 (a number is used
#     up whatever the outcome)
#  2. read_screen_geometry: a refused screen is known before the file is
#     created, so that an older file of the same name keeps its bytes
#  3. the file created (DOS 3Ch), write_screen_image, the file closed
#     (3Eh) and, when a write failed or was short (a full disk), deleted
#     (41h): no partial file stays
#  4. beep_success, or beep_failure; 0 when the file was written, 1 else
#
# void vsnap::write_file_number_digits(int16_t n): the two digits of n
#   (0 to 99) at digit_index in output_path
#
# Called from C++ (calll, arguments in 32-bit slots); both keep EBX, ESI,
# EDI, EBP, DS and ES, run_capture_job every register but EAX.
#include "shared_constants.h"
    .code16
    .section .text.capture_job, "ax"

    .globl _ZN5vsnap24write_file_number_digitsEs
_ZN5vsnap24write_file_number_digitsEs:
    movw 4(%esp), %ax
    movb $10, %dl
    divb %dl                     # tens in AL, units in AH
    addw $0x3030, %ax
    pushw %bx
    movw %cs:BLOCK_DIGIT_INDEX, %bx
    movw %ax, %cs:BLOCK_OUTPUT_PATH(%bx)
    popw %bx
    retl

# DOS function AH on the file that output_path names (DS:DX).
path_call:
    pushw %ds
    pushw %cs
    popw %ds
    movw $BLOCK_OUTPUT_PATH, %dx
    int $0x21
    popw %ds
    ret

    .globl run_capture_job
run_capture_job:
    pushal                       # the reader keeps only some of them
    movw %cs:BLOCK_FILE_NUMBER, %ax
    cmpw $99, %ax                # (a negative number is above 99 here)
    jbe 1f
    xorw %ax, %ax
1:  pushl %eax
    calll _ZN5vsnap24write_file_number_digitsEs
    popl %eax
    incw %ax
    movw %ax, %cs:BLOCK_FILE_NUMBER
    calll read_screen_geometry
    movw $1, %si
    testw %ax, %ax
    jnz 3f
    xorw %cx, %cx                # a normal file
    movb $0x3C, %ah
    call path_call
    jc 3f
    movw %ax, %bx                # the handle (the high half of its slot unread)
    pushl %ebx
    calll write_screen_image
    popl %ebx
    movw %ax, %si
    movb $0x3E, %ah
    int $0x21
    testw %si, %si
    jz 2f
    movb $0x41, %ah
    call path_call
3:  calll _ZN5vsnap12beep_failureEv
    jmp 4f
2:  calll _ZN5vsnap12beep_successEv
4:  movw %si, 28(%esp)           # the result, into the saved EAX
    popal
    retl
