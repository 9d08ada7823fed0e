/* VSNAP.EXE: an MZ header, then one segment (CS = DS = SS = PSP + 10h)
   that begins with the resident image.  The image is the stub, then the
   resident capture code and its constants, then resident_end; foreground
   code and data follow it and are never part of an installed copy. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
SECTIONS {
  .mzhdr 0 : AT(0) {
    SHORT(0x5A4D)
    SHORT(__file_size % 512)
    SHORT((__file_size + 511) / 512)
    SHORT(0)                              /* no relocations */
    SHORT(2)                              /* header paragraphs */
    SHORT(__alloc_paragraphs)             /* min and max extra memory */
    SHORT(__alloc_paragraphs)
    SHORT(0) SHORT(__stack_top)           /* SS:SP relative to the image */
    SHORT(0)
    SHORT(_start) SHORT(0)                /* CS:IP relative to the image */
    SHORT(0x1C) SHORT(0)
    LONG(0)
  }
  .resident 0 : AT(32) {
    KEEP(*(.stub))
    /* stub.S and resident_end.S lie in capture/resident/ too: only their
       own sections, above and below, place them */
    EXCLUDE_FILE(*/stub.S.o */resident_end.S.o) */obj/capture/resident/*.o(.text .text.* .rodata .rodata.*)
    KEEP(*(.resident_end))
  }
  .text : {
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
  . += 0x1000;                            /* foreground stack */
  __stack_top = .;
  __file_size = 32 + __load_end;
  __alloc_paragraphs = (__stack_top - __load_end + 15) / 16;
  ASSERT(resident_data_block == 0x8E, "the resident data block must start at 08Eh")
  ASSERT(__stack_top <= 0x10000, "the program must fit one segment")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
