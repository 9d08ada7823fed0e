/*
 * Answers the INT 21h calls for version, drive, directory, console output and program end, and
 * lays out the memory a program starts in. A call it does not answer returns false and stays open
 * for another device, and one that ends the program throws ProgramExit instead of returning.
 * boot() comes first, since it sets up the machine and its devices; load_program then writes the
 * chain of memory blocks and passes the PSP and environment segments to start_program, which fills
 * both and resets the program state.
 */
#include "platform/sim/dos.h"

#include "platform/hw/dos_structs.h"
#include "platform/sim/bios.h"

#include <cstring>

namespace sim {

bool Dos::interrupt(uint8_t number, pc::Regs& r) {
    if (number != 0x21) return false;
    Machine& m = machine();
    switch (pc::hi(r.ax)) {
    case 0x19:
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | current_drive);
        return true;
    case 0x30:
        // The major number goes in AL and the minor in AH, so version 5.0 gives AX = 0005h.
        r.ax = static_cast<uint16_t>(minor << 8 | major);
        return true;
    case 0x33:
        if (pc::lo(r.ax) != 0x06) return false;
        if (!true_version_call) {
            r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | 0xFF);
            return true;
        }
        r.bx = static_cast<uint16_t>(minor << 8 | major);
        clear_carry(r);
        return true;
    case 0x47: {
        // DL counts from 1 for A:, one more than current_drive does, and 0 means the current
        // drive: DL = 3 gives 2, drive C:. The directory of another drive is not kept, so asking
        // for one fails.
        uint8_t drive = pc::lo(r.dx) ? static_cast<uint8_t>(pc::lo(r.dx) - 1) : current_drive;
        if (directory_unreadable || drive != current_drive) {
            set_carry(r, 0x0F);
            return true;
        }
        // The extra byte is the closing zero, so an empty string, the root, still writes one zero
        // at DS:SI.
        m.write_bytes(r.ds, r.si, current_directory.c_str(), current_directory.size() + 1);
        clear_carry(r);
        return true;
    }
    case 0x40:
        if (r.bx == 1 || r.bx == 2) {
            // The offset is cut to 16 bits, so a buffer that runs past DS:FFFFh goes on at
            // DS:0000h.
            for (uint16_t i = 0; i < r.cx; ++i) m.console += static_cast<char>(m.read8(r.ds, static_cast<uint16_t>(r.dx + i)));
            r.ax = r.cx;
            clear_carry(r);
            return true;
        }
        return false;
    case 0x4C:
        throw ProgramExit{pc::lo(r.ax), false, 0};
    case 0x31:
        throw ProgramExit{pc::lo(r.ax), true, r.dx};
    default:
        return false;
    }
}

void write_mcb(uint16_t header, char type, uint16_t owner, uint16_t size, const char* name) {
    Machine& m = machine();
    m.at(header, dos::mcb::type) = static_cast<uint8_t>(type);
    m.write16(header, dos::mcb::owner, owner);
    m.write16(header, dos::mcb::size, size);
    // The field is cleared first because the copy below leaves out the closing zero; a shorter
    // name is thus padded with zeros and a longer one cut.
    for (uint16_t i = 0; i < dos::mcb::name_size; ++i) m.at(header, static_cast<uint16_t>(dos::mcb::name + i)) = 0;
    if (name) {
        size_t n = std::strlen(name);
        std::memcpy(&m.at(header, dos::mcb::name), name, n < dos::mcb::name_size ? n : dos::mcb::name_size);
    }
}

void start_program(uint16_t psp, uint16_t env, const ProgramSetup& s) {
    Machine& m = machine();
    m.forget_program_buffers();
    m.console.clear();
    m.interrupts_enabled = true;

    // A program starts from what its EXE holds and zeroed static storage:
    // nothing of an earlier run stays in its segment (the program block,
    // up to 64 KiB of it past the PSP's 100h bytes).
    uint16_t code_seg = static_cast<uint16_t>(psp + dos::psp::paragraphs);
    uint32_t image = linear(code_seg, 0);
    uint32_t block_end = linear(static_cast<uint16_t>(psp + s.paragraphs), 0);
    uint32_t segment_end = image + 0x10000;
    // With the PSP at 1000h and 1000h paragraphs, this clears 10100h up to 20000h, the end of the
    // block, which comes before the 64 KiB limit at 20100h. A block no longer than its PSP clears
    // nothing.
    if (block_end > image) std::memset(&m.memory[image], 0, (block_end < segment_end ? block_end : segment_end) - image);

    // Environment: one variable, the end, the string count and the path.
    const char env_text[] = "PATH=C:\\\0\0\1\0C:\\VSNAP.EXE";
    m.write_bytes(env, 0, env_text, sizeof env_text);

    // Program segment prefix: INT 20h, the block's end, the environment
    // and the command tail.
    std::memset(&m.at(psp, 0), 0, dos::psp::bytes);
    m.at(psp, 0) = 0xCD;
    m.at(psp, 1) = 0x20;
    m.write16(psp, dos::psp::memory_top, static_cast<uint16_t>(psp + s.paragraphs));
    m.write16(psp, dos::psp::environment, env);
    size_t n = s.tail.size() < 127 ? s.tail.size() : 127;
    m.at(psp, dos::psp::tail_length) = static_cast<uint8_t>(n);
    std::memcpy(&m.at(psp, dos::psp::tail), s.tail.data(), n);
    // The carriage return is not counted in the length byte: a tail of three characters stores 3
    // and has 0Dh as its fourth.
    m.at(psp, static_cast<uint16_t>(dos::psp::tail + n)) = '\r';

    m.psp = psp;
    m.cs = m.ds = code_seg;
}

void load_program(const ProgramSetup& s) {
    Machine& m = machine();
    // DOS's block, then the environment, then the program, then free memory.
    uint16_t env_header = static_cast<uint16_t>(s.psp - 0x11);
    // A header takes the paragraph before its block. For a PSP at 1000h the environment's header
    // is 0FEFh and its 0Fh paragraphs end at 0FFEh, so the program's header follows at 0FFFh. The
    // sizes must meet this way because a walk finds the next header at header + size + 1.
    uint16_t program_header = static_cast<uint16_t>(s.psp - 1);
    write_mcb(first_mcb, 'M', 0x0008, static_cast<uint16_t>(env_header - first_mcb - 1), "SC");
    write_mcb(env_header, 'M', s.psp, 0x0F, nullptr);
    std::string name = s.file_name.substr(0, 8);
    write_mcb(program_header, 'M', s.psp, s.paragraphs, name.c_str());
    uint16_t free_header = static_cast<uint16_t>(s.psp + s.paragraphs);
    write_mcb(free_header, 'Z', 0, static_cast<uint16_t>(conventional_top - free_header - 1), nullptr);
    // DosMemory::blocks starts its walk from this word.
    m.write16(list_of_lists_seg, static_cast<uint16_t>(list_of_lists_off - 2), first_mcb);
    start_program(s.psp, static_cast<uint16_t>(env_header + 1), s);
}

Dos& boot() {
    Machine& m = reset();
    install_rom(m);
    Dos& dos = m.add<Dos>();
    m.add<Bios>(m);   // a PC's timer always ticks: programs that wait for it go on
    return dos;
}

}  // namespace sim
