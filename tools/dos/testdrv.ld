/* TESTDRV.EXE, the DOS test driver: an MZ header, then one segment (CS = DS = SS = PSP + 10h). */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
SECTIONS {
  .mzhdr 0 : AT(0) {
    SHORT(0x5A4D)
    SHORT(__file_size % 512)
    SHORT((__file_size + 511) / 512)
    SHORT(0) SHORT(2)
    SHORT(__alloc_paragraphs) SHORT(__alloc_paragraphs)
    SHORT(0) SHORT(__stack_top)
    SHORT(0)
    SHORT(_start) SHORT(0)
    SHORT(0x1C) SHORT(0)
    LONG(0)
  }
  .text 0 : AT(32) {
    *(.text.start)
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(2);
  }
  __load_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  . = ALIGN(16);
  . += 0x1000;
  __stack_top = .;
  __file_size = 32 + __load_end;
  __alloc_paragraphs = (__stack_top - __load_end + 15) / 16;
  ASSERT(__stack_top <= 0x10000, "the program must fit one segment")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
