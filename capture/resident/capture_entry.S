# Far entry of a capture, called by the dispatcher on the private stack.
    .code16gcc
    .section .text.capture_entry, "ax"
    .globl capture_entry
capture_entry:
    lretw
