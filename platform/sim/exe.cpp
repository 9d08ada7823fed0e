/*
 * Turns the bytes of an MZ file into a running program. The program block must be laid out first,
 * by load_program or load_next_program, because start_exe copies to machine().psp + 10h without
 * checking the block's size. The loaders here therefore raise the requested size to exe_paragraphs
 * beforehand. Loading failures print a message and abort, while a normal end arrives in run_exe as
 * a ProgramExit exception and becomes a RunResult.
 */
#include "platform/sim/exe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/sim/dos_memory.h"

namespace sim {

namespace {

// Little-endian and without a bounds check: the caller must know that at + 1 is inside the file.
uint16_t word(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// module_start and relocation_table are byte offsets in the file, min_alloc is in paragraphs, and
// ss and cs are relative to the load segment.
struct MzHeader {
    uint32_t module_start, module_size;
    uint16_t relocations, relocation_table, min_alloc;
    uint16_t ss, sp, ip, cs;
};

MzHeader header_of(const std::vector<uint8_t>& exe) {
    // 1Ch bytes cover the furthest header word read below, at 18h.
    if (exe.size() < 0x1C || word(exe, 0) != 0x5A4D) {
        std::fprintf(stderr, "sim: not an MZ executable\n");
        std::abort();
    }
    MzHeader h{};
    uint32_t pages = word(exe, 4), last = word(exe, 2);
    // `last` counts the bytes used in the final 512-byte page, 0 meaning a full one: 3 pages with
    // last = 256 give 1280 bytes, with last = 0 they give 1536.
    uint32_t file_size = last ? (pages - 1) * 512 + last : pages * 512;
    h.module_start = uint32_t(word(exe, 8)) * 16;
    h.module_size = file_size - h.module_start;
    h.relocations = word(exe, 6), h.relocation_table = word(exe, 0x18), h.min_alloc = word(exe, 0x0A);
    h.ss = word(exe, 0x0E), h.sp = word(exe, 0x10), h.ip = word(exe, 0x14), h.cs = word(exe, 0x16);
    // Also catches a module_size that wrapped in the subtraction above, before start_exe uses it
    // as a copy length.
    if (file_size > exe.size() || h.module_start > file_size) {
        std::fprintf(stderr, "sim: MZ header does not fit the file\n");
        std::abort();
    }
    return h;
}

}  // namespace

const std::vector<uint8_t>& exe_file(const std::string& path) {
    static std::map<std::string, std::vector<uint8_t>> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sim: cannot read %s (build the DOS programs first)\n", path.c_str());
        std::abort();
    }
    // Map entries do not move, so returned references stay valid as more files are added. A file
    // changed on disk is not read again.
    return cache[path] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint16_t exe_paragraphs(const std::vector<uint8_t>& exe) {
    MzHeader h = header_of(exe);
    // A module of 1000 bytes rounds up to 63 paragraphs; with the PSP's 16 and a min_alloc of 16
    // the block needs 95.
    return static_cast<uint16_t>(0x10 + (h.module_size + 15) / 16 + h.min_alloc);
}

void start_exe(const std::vector<uint8_t>& exe) {
    Machine& m = machine();
    MzHeader h = header_of(exe);
    uint16_t load_seg = static_cast<uint16_t>(m.psp + 0x10);
    std::memcpy(&m.memory[linear(load_seg, 0)], &exe[h.module_start], h.module_size);
    // Must follow the copy, as it patches words in memory. Each entry is an offset, then a
    // segment: with load_seg 1000h, entry 0010h:0005h adds 1000h to the word at 1010h:0005h.
    for (uint16_t i = 0; i < h.relocations; ++i) {
        size_t entry = h.relocation_table + 4u * i;
        uint16_t seg = static_cast<uint16_t>(word(exe, entry + 2) + load_seg);
        uint16_t off = word(exe, entry);
        m.write16(seg, off, static_cast<uint16_t>(m.read16(seg, off) + load_seg));
    }
    CpuRegs r;
    r.cs = static_cast<uint16_t>(h.cs + load_seg), r.eip = h.ip;
    r.ss = static_cast<uint16_t>(h.ss + load_seg), r.esp = h.sp;
    r.ds = r.es = m.psp;
    // Interrupts on and, since DOS does not promise it clear, the
    // direction flag set: a start-up that relies on it fails here.
    r.eflags = 0x0602;
    m.cpu().set_regs(r);
}

void load_exe_next(const std::vector<uint8_t>& exe, ProgramSetup setup) {
    DosMemory* memory = machine().find<DosMemory>();
    if (!memory) {
        std::fprintf(stderr, "sim: load_exe_next needs the DOS memory device\n");
        std::abort();
    }
    // A larger request by the caller stands.
    if (setup.paragraphs < exe_paragraphs(exe)) setup.paragraphs = exe_paragraphs(exe);
    if (!memory->load_next_program(setup)) {
        std::fprintf(stderr, "sim: no room for the next program\n");
        std::abort();
    }
    start_exe(exe);
}

void load_code_next(const std::vector<uint8_t>& code, const std::string& name) {
    ProgramSetup setup;
    setup.file_name = name;
    // 10h paragraphs for the PSP and 1000h for a full 64 KiB segment, so that SP = FFFEh lies
    // inside the block.
    setup.paragraphs = 0x1010;
    DosMemory* memory = machine().find<DosMemory>();
    if (!memory || !memory->load_next_program(setup)) {
        std::fprintf(stderr, "sim: no room for the next program\n");
        std::abort();
    }
    Machine& m = machine();
    uint16_t seg = static_cast<uint16_t>(m.psp + 0x10);
    m.write_bytes(seg, 0, code.data(), code.size());
    CpuRegs r;
    r.cs = r.ss = seg, r.eip = 0, r.esp = 0xFFFE;
    r.ds = r.es = m.psp;
    r.eflags = 0x0202;
    m.cpu().set_regs(r);
}

RunResult run_exe(uint64_t step_limit) {
    Machine& m = machine();
    // The console text accumulates over runs, so only what follows this point belongs to the
    // result.
    size_t start = m.console.size();
    try {
        m.cpu().run(step_limit);
    } catch (const ProgramExit& e) {
        return RunResult{e.code, e.resident, e.paragraphs, m.console.substr(start)};
    }
    std::fprintf(stderr, "sim: the program ran on without ending\n");
    std::abort();
}

RunResult run_exe_file(const std::string& path, ProgramSetup setup) {
    const std::vector<uint8_t>& exe = exe_file(path);
    if (setup.paragraphs < exe_paragraphs(exe)) setup.paragraphs = exe_paragraphs(exe);
    load_program(setup);
    start_exe(exe);
    return run_exe();
}

}  // namespace sim
