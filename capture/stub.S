# Resident stub: the part of the resident image that stays in DOS memory
# when expanded memory holds the rest.  Offset 0 of the image is here.
#   0x000  16 zero bytes
#   0x010  capture_dispatcher
#   0x08E  the resident data block (capture/data_block.h)
#          timer_tick_handler, dos_idle_handler, print_screen_handler
#   stub_end
    .code16
    .section .stub, "ax"
    .globl resident_start
resident_start:
    .fill 16, 1, 0

    .globl capture_dispatcher
capture_dispatcher:
    ret

    .org 0x8E
    .globl resident_data_block
resident_data_block:
signature:          .ascii "Torvanelworks VSNAP Ver 0.6"
                    .fill 3, 1, 0
output_path:        .ascii "VSNAP00.BMP"
                    .fill 80 - 11, 1, 0
file_number:        .word 0
option_flags:       .word 0
line_buffer_size:   .word 1600
ems_handle:         .word 0
digit_index:        .word 0
saved_int28:        .word 0, 0
saved_int08:        .word 0, 0
saved_int05:        .word 0, 0
line_buffer:        .word scratch_buffer, 0     # segment set at start-up
private_stack:      .word 0, 0
indos_flag_ptr:     .word 0, 0
capture_entry_ptr:  .word capture_entry, 0     # segment set at start-up

    .globl timer_tick_handler
timer_tick_handler:
    iret

    .globl dos_idle_handler
dos_idle_handler:
    iret

    .globl print_screen_handler
print_screen_handler:
    iret

    .globl stub_end
stub_end:
