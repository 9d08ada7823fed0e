# Handlers of a small resident program that hooks INT 05h, 08h and 28h
# after an installed copy and passes every interrupt straight on.
    .code16
    .text
    .globl chain_int05, chain_int08, chain_int28
    .globl chain_old05, chain_old08, chain_old28
chain_int05:
    ljmpw *%cs:chain_old05
chain_int08:
    ljmpw *%cs:chain_old08
chain_int28:
    ljmpw *%cs:chain_old28
chain_old05: .word 0, 0
chain_old08: .word 0, 0
chain_old28: .word 0, 0
