# Resident stub: the part of the resident image that stays in DOS memory
# when expanded memory holds the rest.  Offset 0 of the image is here.
#   0x000  capture_dispatcher, then zero bytes
#   0x08E  the resident data block (capture/data_block.h)
#          timer_tick_handler, dos_idle_handler, print_screen_handler,
#          disk_bios_handler, video_bios_handler
#   stub_end
#
# The handlers run inside whatever program was interrupted, which may be a
# 386 program: they keep every 32-bit register, DS, ES, FS, GS and the high
# half of ESP as they found them.  The resident code changes only the high
# byte of the option flags word.
#include "shared_constants.h"
    .code16
    .set SUSPEND, OPT_SUSPEND               # option flags word bits
    .set CAPTURE_IN_CRITICAL_ERROR, OPT_CAPTURE_IN_CRITICAL_ERROR
    .set CAPTURE_BUSY, OPT_CAPTURE_BUSY
    .set CAPTURE_REQUEST, OPT_CAPTURE_REQUEST

    .section .stub, "ax"
    .globl resident_start
resident_start:

# Near routine, called from a handler's register frame with interrupts
# disabled, the direction flag clear and ES:BX at the InDOS byte.  Runs
# one capture on the private stack unless the interrupted program is
# inside a BIOS disk or video call, DOS is in a critical error or a
# capture is running.
    .globl capture_dispatcher
capture_dispatcher:
    pushw %cs
    popw %ds
    testb $(CAPTURE_IN_CRITICAL_ERROR >> 8), option_flags + 1
    jnz 1f
    cmpb $0, %es:-1(%bx)            # the critical-error byte before InDOS
    jne 9f                          # the request stays; try again later
1:  cmpw $0, bios_busy
    jne 9f
    cli
    testb $(CAPTURE_BUSY >> 8), option_flags + 1
    jnz 9f
    andb $~(CAPTURE_REQUEST >> 8), option_flags + 1
    orb $(CAPTURE_BUSY >> 8), option_flags + 1
    sti

    movw ems_handle, %dx
    testw %dx, %dx
    jz 2f
    movw $0x4700, %ax               # save the interrupted program's page map
    int $0x67
    # Our logical pages, the last first, each into the physical page of
    # its number (the frame's pages lie at 16 KiB steps from frame:0000).
    # The manager changes only AX in 47h and 44h: DX keeps the handle.
    movw ems_last_page, %bx
5:  movw %bx, %ax
    movb $0x44, %ah
    int $0x67
    testb %ah, %ah
    jnz 3f                          # the frame does not hold the whole copy
    decw %bx
    jns 5b

    # Onto the private stack.  SS and SP are loaded by two adjacent
    # instructions (no interrupt is taken after a load of SS); the high
    # half of ESP is zero for the capture code and kept on the private
    # stack for the way back.
2:  movw %ss, %ax
    movl %esp, %ecx
    movw private_stack + 2, %ss
    movw private_stack, %sp
    movzwl %sp, %esp
    movw %ax, private_stack + 2
    movw %cx, private_stack
    pushl %ecx
    lcallw *capture_entry_ptr       # (DS comes back as it went)
    popl %ecx
    movw %ss, %ax
    movw %sp, %dx
    movw private_stack + 2, %ss
    movl %ecx, %esp
    movw %ax, private_stack + 2
    movw %dx, private_stack

3:  movw ems_handle, %dx
    testw %dx, %dx
    jz 4f
    movw $0x4800, %ax               # the interrupted program's pages again
    int $0x67
4:  andb $~((CAPTURE_BUSY | CAPTURE_REQUEST) >> 8), option_flags + 1
9:  ret

# The data block: each field at its offset from capture/data_block.h (an
# .org that would move backwards stops the assembly), the texts and sizes
# from their C++ definitions.  The build check finds its end at BLOCK_END.
    .org BLOCK_BASE, 0
    .globl resident_data_block
resident_data_block:
    .org BLOCK_SIGNATURE, 0
signature:          .ascii SIGNATURE_TEXT
    .org BLOCK_OUTPUT_PATH, 0
output_path:        .ascii DEFAULT_OUTPUT_PATH
    .org BLOCK_FILE_NUMBER, 0
file_number:        .word 0
    .org BLOCK_OPTION_FLAGS, 0
option_flags:       .word 0
    .org BLOCK_LINE_BUFFER_SIZE, 0
line_buffer_size:   .word SCRATCH_BUFFER_SIZE
    .org BLOCK_EMS_HANDLE, 0
ems_handle:         .word 0
    .org BLOCK_DIGIT_INDEX, 0
digit_index:        .word 0
    .org BLOCK_SAVED_INT28, 0
saved_int28:        .word 0, 0
    .org BLOCK_SAVED_INT08, 0
saved_int08:        .word 0, 0
    .org BLOCK_SAVED_INT05, 0
saved_int05:        .word 0, 0
    .org BLOCK_LINE_BUFFER, 0
line_buffer:        .word scratch_buffer, 0     # segment set at start-up
    .org BLOCK_PRIVATE_STACK, 0
private_stack:      .word 0, 0
    .org BLOCK_INDOS_FLAG_PTR, 0
indos_flag_ptr:     .word 0, 0
    .org BLOCK_CAPTURE_ENTRY_PTR, 0
capture_entry_ptr:  .word capture_entry, 0     # segment set at start-up
    .org BLOCK_SAVED_INT10, 0
saved_int10:        .word 0, 0
    .org BLOCK_SAVED_INT13, 0
saved_int13:        .word 0, 0
    .org BLOCK_BIOS_BUSY, 0
bios_busy:          .word 0
    .org BLOCK_EMS_LAST_PAGE, 0
ems_last_page:      .word 0
resident_data_block_end:                       # tools/check_image.py: at BLOCK_END

# INT 08h: the previous handler first, then a capture when one is
# requested and DOS is free (dispatch_in_frame, entered with CF clear:
# the TEST just made clears it).
    .globl timer_tick_handler
timer_tick_handler:
    pushfw
    lcallw *%cs:saved_int08
    testb $(CAPTURE_REQUEST >> 8), %cs:option_flags + 1
    jz 1f
    call dispatch_in_frame
1:  iret

# INT 28h: DOS waits for input, on its own stack, and may be called:
# neither InDOS nor the stack is tested (dispatch_in_frame with CF set).
    .globl dos_idle_handler
dos_idle_handler:
    pushfw
    lcallw *%cs:saved_int28
    testb $(CAPTURE_REQUEST >> 8), %cs:option_flags + 1
    jz 1f
    stc
    call dispatch_in_frame
1:  iret

# The register frame around the dispatcher.  With CF clear (a timer tick,
# which may come anywhere in DOS) DOS must be free: InDOS 0, and not on
# DOS's own stacks, which lie in the segment of the InDOS byte (FreeDOS
# clears InDOS two instructions before it leaves its stack, and runs
# INT 25h/26h there without setting InDOS).
dispatch_in_frame:
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    cld
    lesw %cs:indos_flag_ptr, %bx
    jc 1f
    cmpb $0, %es:(%bx)
    jne 2f
    movw %ss, %ax
    movw %es, %dx
    cmpw %ax, %dx
    je 2f
1:  call capture_dispatcher
2:  popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    ret

# INT 05h: only records the request.  While suspended the previous
# handler takes the press; while a capture runs the press is dropped.
    .globl print_screen_handler
print_screen_handler:
    testb $SUSPEND, %cs:option_flags
    jz 1f
    ljmpw *%cs:saved_int05
1:  testb $(CAPTURE_BUSY >> 8), %cs:option_flags + 1
    jnz 2f
    orb $(CAPTURE_REQUEST >> 8), %cs:option_flags + 1
2:  iret

# INT 13h and INT 10h: the call goes on to the previous handler with
# bios_busy not 0 until it returns, so that no capture starts inside the
# BIOS.  The caller gets back what the BIOS gives: the BIOS finds the
# caller's flags in its frame, and whether it returns them (IRET) or its
# own (RETF 2), RETF 2 hands them on unchanged.  CF, set on the way in
# for INT 13h and clear for INT 10h, only chooses the vector.
# Between its two exchanges bios_busy holds BP (any call nested there puts
# it back as it found it), then the address of the slot that keeps the
# value found, which lies above the frame of the call onward: never 0.
    .globl disk_bios_handler
disk_bios_handler:
    stc
    jmp 1f
    .globl video_bios_handler
video_bios_handler:
    clc
1:  xchgw %bp, %cs:bios_busy
    pushw %bp                       # the value found, for the way back
    movw %sp, %bp
    pushw 6(%bp)                    # the caller's flags
    xchgw %bp, %cs:bios_busy        # BP back; bios_busy: the slot's address
    jc 3f
    lcallw *%cs:saved_int10
2:  popw %cs:bios_busy
    lretw $2
3:  lcallw *%cs:saved_int13
    jmp 2b

    .globl stub_end
stub_end:

