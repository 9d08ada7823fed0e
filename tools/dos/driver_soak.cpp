// TESTDRV readuntil: sector reads through the BIOS (INT 13h AH=02h) in a
// loop, for a capture requested while the program is inside the disk BIOS.
//   readuntil             mark "reading", then read until a key is in the
//                         BIOS buffer (exit 3 when none came in a minute of
//                         timer ticks), in turns a sector of the boot floppy
//                         (drive 00h, track 0, sectors 1..18: the floppy
//                         BIOS waits for its IRQ with interrupts on) and the
//                         hard disk's first 8 sectors (drive 80h); prints
//                         "reads N differ D failed F": reads that came back
//                         unlike the first of the same sectors, and those
//                         the BIOS failed three times
// Nothing writes these sectors while it runs, so every read of them must
// come back the same.
#include "platform/console.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"
#include "tools/dos/driver_bench.h"

namespace testdrv {

namespace {

constexpr uint8_t floppy_sectors = 18;
constexpr uint8_t disk_sectors = 8;
constexpr uint16_t sector_bytes = 512;
// Paragraphs: two sectors for the floppy (one of their halves crosses no
// 64 KB line, which the floppy's DMA cannot), then the hard disk's eight.
constexpr uint16_t floppy_paragraphs = 2 * sector_bytes / 16;
constexpr uint16_t block_paragraphs = floppy_paragraphs + disk_sectors * sector_bytes / 16;
constexpr uint8_t tries = 3;

struct Reference {
    bool known;
    uint32_t sum;
};
PC_PROGRAM_BUFFER(Reference, references, floppy_sectors + 1)

// One read of `count` sectors from cylinder 0, head 0, `sector` of `drive`
// into seg:0, reset and tried again on an error; false when all tries failed.
bool read_sectors(uint8_t drive, uint8_t sector, uint8_t count, uint16_t seg) {
    for (uint8_t t = 0; t < tries; ++t) {
        uint16_t ax = static_cast<uint16_t>(0x0200 | count);
        uint8_t failed;
        asm volatile(
            "pushw %%es\n\tmovw %w[seg], %%es\n\t"
            "int $0x13\n\t"
            "popw %%es\n\t"
            "setc %[failed]"
            : "+a"(ax), [failed] "=qm"(failed)
            : "b"(0), "c"(sector), "d"(drive), [seg] "r"(seg)
            : "memory", "cc");
        if (!failed && pc::hi(ax) == 0) return true;
        uint16_t reset = 0x0000;
        asm volatile("int $0x13" : "+a"(reset) : "d"(drive) : "memory", "cc");
    }
    return false;
}

uint32_t checksum(uint16_t seg, uint16_t bytes) {
    uint32_t sum = 0;
    for (uint16_t off = 0; off < bytes; off = static_cast<uint16_t>(off + 2))
        sum = ((sum << 1) | (sum >> 31)) + pc::peek16(seg, off);
    return sum;
}

}  // namespace

int read_until_key(int, char**) {
    static_assert(block_paragraphs * 16 <= buffer_bytes, "the floppy's and the disk's sectors fit the block");
    uint16_t block = allocate_buffer();
    if (!block) return 2;
    // The floppy's sector goes where its 512 bytes cross no 64 KB line.
    uint16_t floppy = block;
    if ((static_cast<uint16_t>(block << 4)) > 0x10000 - sector_bytes) floppy = static_cast<uint16_t>(block + 0x20);
    uint16_t disk = static_cast<uint16_t>(block + floppy_paragraphs);
    for (uint8_t i = 0; i <= floppy_sectors; ++i) references()[i].known = false;
    pc::interrupts_on();
    debug_text("reading\n");
    unsigned long reads = 0, differ = 0, failed = 0;
    TickBound bound(minute_of_ticks);
    bool stopped = false;
    for (uint8_t turn = 0; !bound.passed(); turn = static_cast<uint8_t>((turn + 1) % (floppy_sectors + 1))) {
        bool on_disk = turn == floppy_sectors;
        uint16_t seg = on_disk ? disk : floppy;
        uint16_t bytes = on_disk ? disk_sectors * sector_bytes : sector_bytes;
        ++reads;
        if (!read_sectors(on_disk ? 0x80 : 0x00, on_disk ? 1 : static_cast<uint8_t>(turn + 1),
                          on_disk ? disk_sectors : 1, seg)) {
            ++failed;
        } else {
            Reference& ref = references()[turn];
            uint32_t sum = checksum(seg, bytes);
            if (!ref.known) ref = Reference{true, sum};
            else if (ref.sum != sum) ++differ;
        }
        if (reads % io_burst == 0) wait_next_tick();
        if (take_key()) {
            stopped = true;
            break;
        }
    }
    free_buffer(block);
    pc::console_printf("reads %lu differ %lu failed %lu\n", reads, differ, failed);
    return stopped ? 0 : 3;
}

}  // namespace testdrv
