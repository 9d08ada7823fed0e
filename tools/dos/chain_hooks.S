# Handlers of a small resident program that hooks INT 05h, 08h, 10h, 13h
# and 28h after an installed copy and passes every interrupt straight on.
    .code16
    .text
    .globl chain_int05, chain_int08, chain_int10, chain_int13, chain_int28
    .globl chain_old05, chain_old08, chain_old10, chain_old13, chain_old28
chain_int05:
    ljmpw *%cs:chain_old05
chain_int08:
    ljmpw *%cs:chain_old08
chain_int10:
    ljmpw *%cs:chain_old10
chain_int13:
    ljmpw *%cs:chain_old13
chain_int28:
    ljmpw *%cs:chain_old28
chain_old05: .word 0, 0
chain_old08: .word 0, 0
chain_old10: .word 0, 0
chain_old13: .word 0, 0
chain_old28: .word 0, 0
