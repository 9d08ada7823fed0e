# End marker of the resident image: its address is the image length and
# the offset at which a line buffer may follow the image.
    .code16
    .section .resident_end, "ax"
    .globl resident_end
resident_end:
