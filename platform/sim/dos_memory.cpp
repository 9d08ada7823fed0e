/*
 * Keeps the chain of DOS memory blocks and answers the INT 21h calls that allocate, free and
 * resize them or set the strategy and the upper-memory link. The chain itself lives in simulated
 * memory: blocks() walks the headers and returns copies, and a change is made by writing headers
 * back, after which a list taken earlier may be stale. A header must stand at the header before it
 * plus that block's size plus 1, and splits and joins have to keep this. Owner 0 marks a free
 * block. lay_out_upper_memory needs a chain that already exists, such as load_program writes.
 */
#include "platform/sim/dos_memory.h"

#include <cstring>

namespace sim {

namespace {

// Writes type, owner and size; the name field keeps what lay there, as
// DOS leaves it when it splits or hands out a block.
void write_header(uint16_t header, char type, uint16_t owner, uint16_t size) {
    Machine& m = machine();
    m.at(header, dos::mcb::type) = static_cast<uint8_t>(type);
    m.write16(header, dos::mcb::owner, owner);
    m.write16(header, dos::mcb::size, size);
}

Block read_block(uint16_t header) {
    const Machine& m = machine();
    Block b{header, static_cast<char>(m.read8(header, dos::mcb::type)), m.read16(header, dos::mcb::owner),
            m.read16(header, dos::mcb::size), {}};
    for (uint16_t i = 0; i < dos::mcb::name_size; ++i) b.name += static_cast<char>(m.read8(header, static_cast<uint16_t>(dos::mcb::name + i)));
    return b;
}

// The segment just past the block, where the next header stands. It is kept in 32 bits so that a
// block reaching the top gives 10000h instead of wrapping to 0.
uint32_t block_end(const Block& b) { return uint32_t(b.header) + b.size + 1; }

}  // namespace

DosMemory::DosMemory(uint16_t upper_first, uint16_t upper_end) : upper_first_(upper_first), upper_end_(upper_end) {}

bool DosMemory::version5() const {
    Dos* dos = machine().find<Dos>();
    // With no DOS device present, version 5 behaviour is assumed.
    return !dos || dos->major >= 5;
}

uint8_t DosMemory::indos() { return machine().read8(indos_seg, indos_off); }
// This flag is the byte just before the InDOS flag, so a program finds it at BX - 1 from the
// address that call 34h returns.
uint8_t DosMemory::critical_error() { return machine().read8(indos_seg, indos_off - 1); }
void DosMemory::set_indos(uint8_t v) { machine().at(indos_seg, indos_off) = v; }
void DosMemory::set_critical_error(uint8_t v) { machine().at(indos_seg, indos_off - 1) = v; }

std::vector<Block> DosMemory::blocks() const {
    std::vector<Block> out;
    uint16_t header = machine().read16(list_of_lists_seg, list_of_lists_off - 2);
    for (int guard = 0; guard < 4096; ++guard) {
        Block b = read_block(header);
        // A header of neither type ends the walk, so a damaged chain still yields the blocks
        // before the damage.
        if (b.type != dos::mcb::middle && b.type != dos::mcb::last) break;
        out.push_back(b);
        uint32_t next = block_end(b);
        // Unlinked, the last conventional block is the "Z" before 9FFFh.
        bool link = has_upper() && next == upper_link_header;
        // The "Z" before the link header does not stop the walk, so upper blocks are listed even
        // while unlinked; callers tell them apart with upper(). `next` is tested before it is
        // narrowed, so it cannot wrap to a low segment.
        if ((b.type == 'Z' && !link) || next >= 0xFFFF) break;
        header = static_cast<uint16_t>(next);
    }
    return out;
}

uint16_t DosMemory::free_paragraphs(bool upper) const {
    uint32_t sum = 0;
    for (const Block& b : blocks())
        if (b.owner == 0 && b.upper() == upper) sum += b.size;
    return static_cast<uint16_t>(sum);
}

uint16_t DosMemory::largest_free(bool upper) const {
    uint16_t best = 0;
    for (const Block& b : blocks())
        if (b.owner == 0 && b.upper() == upper && b.size > best) best = b.size;
    return best;
}

// As DOS does it: the link block at 9FFFh stays "M", and unlinking makes
// the conventional block before it the last one ("Z").
void DosMemory::set_link(bool on) {
    // Stored even when there is no upper memory, which is why allocate checks has_upper() as well.
    linked = on;
    if (!has_upper()) return;
    for (const Block& b : blocks()) {
        if (block_end(b) == upper_link_header) {
            machine().at(b.header, dos::mcb::type) = on ? dos::mcb::middle : dos::mcb::last;
            break;
        }
    }
}

void DosMemory::lay_out_upper_memory() {
    if (!has_upper()) return;
    std::vector<Block> chain = blocks();
    for (const Block& b : chain) {
        if (b.header < upper_link_header && block_end(b) == conventional_top) {
            // The last conventional block gives up its top paragraph to the link header. A block
            // at 2000h of size 7FFFh ends at A000h; with 7FFEh it ends at 9FFFh. On a second call
            // no block ends at A000h any more, so nothing shrinks again.
            write_header(b.header, 'M', b.owner, static_cast<uint16_t>(b.size - 1));
            break;
        }
    }
    // The link block covers the whole gap up to the first upper block. If that stands at C800h,
    // the size is C800h - 9FFFh - 1 = 2800h.
    write_mcb(upper_link_header, 'M', 0x0008, static_cast<uint16_t>(upper_first_ - upper_link_header - 1), "SC");
    write_mcb(upper_first_, 'Z', 0, static_cast<uint16_t>(upper_end_ - upper_first_ - 1), nullptr);
    // The block before the link was written as "M" above; this makes it "Z" again when the link is
    // off.
    set_link(linked);
}

// Joins neighbouring free blocks; the link block is never free, so the
// two regions stay apart.
void DosMemory::merge_free() {
    std::vector<Block> chain = blocks();
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        Block& a = chain[i];
        const Block& b = chain[i + 1];
        if (a.owner == 0 && b.owner == 0 && block_end(a) == b.header) {
            // The neighbour's header becomes usable memory too, so 10h and 20h join to 31h. Taking
            // over the neighbour's type keeps a "Z" at the end of its region.
            a.size = static_cast<uint16_t>(a.size + b.size + 1);
            a.type = b.type;
            write_header(a.header, a.type, 0, a.size);
            chain.erase(chain.begin() + static_cast<long>(i) + 1);
            // Stepping back compares the joined block with its new neighbour, so three free blocks
            // in a row become one. At 0 the index wraps and the loop's ++i brings it back to 0.
            --i;
        }
    }
}

// Returns the segment of the new block, or 0 when none fits. `largest` is complete only on
// failure, since first fit stops looking once it has a match.
uint16_t DosMemory::allocate(uint16_t paragraphs, uint16_t owner, uint16_t& largest) {
    merge_free();
    std::vector<Block> chain = blocks();
    uint8_t fit = strategy & 0x03;
    bool use_upper = linked && has_upper();
    // With the link on, 80h tries upper memory first and 40h only upper
    // memory; otherwise the chain is searched as DOS walks it.
    struct Pass {
        bool low, high;
    };
    // A pass with both fields false skips every block, so the second entry does nothing unless 80h
    // fills it.
    Pass passes[2] = {{true, use_upper}, {false, false}};
    if (use_upper && (strategy & 0x80)) passes[0] = {false, true}, passes[1] = {true, false};
    else if (use_upper && (strategy & 0x40)) passes[0] = {false, true};

    largest = 0;
    for (const Pass& pass : passes) {
        const Block* chosen = nullptr;
        for (const Block& b : chain) {
            if (b.owner != 0 || (b.upper() ? !pass.high : !pass.low)) continue;
            if (b.size > largest) largest = b.size;
            if (b.size < paragraphs) continue;
            // Best fit replaces its choice only with a smaller block, so the lowest of equals
            // stays; last fit replaces it each time and ends with the highest. For free blocks of
            // 20h, 10h and 30h and a request of 8, first fit takes 20h, best 10h and last 30h.
            if (!chosen || fit == 2 || (fit == 1 && b.size < chosen->size)) chosen = &b;
            if (fit == 0) break;
        }
        if (!chosen) continue;
        Block b = *chosen;
        if (b.size == paragraphs) {
            write_header(b.header, b.type, owner, paragraphs);
            return b.segment();
        }
        // A split spends one paragraph on the second header, so 10h taken from 11h leaves a free
        // block of size 0.
        uint16_t rest = static_cast<uint16_t>(b.size - paragraphs - 1);
        if (fit == 2) {  // last fit: the new block at the top
            // For a block at 2000h of size 100h and a request of 10h, rest is EFh and the new
            // header 20F0h. The new block ends at 2101h, just where the old one did.
            uint16_t header = static_cast<uint16_t>(b.header + rest + 1);
            write_header(b.header, 'M', 0, rest);
            write_header(header, b.type, owner, paragraphs);
            return static_cast<uint16_t>(header + 1);
        }
        write_header(b.header, 'M', owner, paragraphs);
        // The upper piece inherits the type, so the end mark stays on the last block.
        write_header(static_cast<uint16_t>(b.header + paragraphs + 1), b.type, 0, rest);
        return b.segment();
    }
    return 0;
}

bool DosMemory::free_block(uint16_t segment) {
    for (const Block& b : blocks()) {
        // Only the exact start of a block matches. The owner is not compared, so one program can
        // free another's block.
        if (b.segment() == segment) {
            write_header(b.header, b.type, 0, b.size);
            merge_free();
            return true;
        }
    }
    return false;
}

bool DosMemory::resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
    std::vector<Block> chain = blocks();
    for (size_t i = 0; i < chain.size(); ++i) {
        Block b = chain[i];
        if (b.segment() != segment) continue;
        // The size the block can reach without moving: its own, plus a free block directly after
        // it and that block's header. 100h followed by a free 50h gives 151h.
        uint32_t room = b.size;
        if (i + 1 < chain.size() && chain[i + 1].owner == 0 && block_end(b) == chain[i + 1].header)
            room += chain[i + 1].size + 1u;
        if (paragraphs > room) {
            // A refused request leaves the block as it was and reports the size that would have
            // worked.
            largest = static_cast<uint16_t>(room);
            return false;
        }
        char type = b.type;
        if (room > b.size) type = chain[i + 1].type;  // the free neighbour is absorbed
        if (paragraphs == room) {
            write_header(b.header, type, b.owner, paragraphs);
        } else {
            // Shrinking comes through here too: 1000h cut to 200h, with no free neighbour, leaves
            // a free block of DFFh.
            write_header(b.header, 'M', b.owner, paragraphs);
            write_header(static_cast<uint16_t>(b.header + paragraphs + 1), type, 0,
                         static_cast<uint16_t>(room - paragraphs - 1));
        }
        merge_free();
        return true;
    }
    largest = 0;
    return false;
}

void DosMemory::end_program(bool resident, uint16_t keep) {
    uint16_t psp = machine().psp;
    if (resident) {
        uint16_t largest;
        // `largest` is not used afterwards; when `keep` exceeds the room, the block simply keeps
        // its size.
        resize(psp, keep, largest);
        return;
    }
    // The list dates from before the first free, yet stays usable: merging joins free blocks only,
    // so the headers of blocks still owned do not move.
    for (const Block& b : blocks())
        if (b.owner == psp) free_block(b.segment());
}

// Cuts a block out of the one that contains it, and changes nothing when none does. In a block at
// 2000h of size FFFh, carving 100h at 2401h leaves 3FFh below and a header at 2501h with AFEh
// above, both with the old owner.
void DosMemory::carve(uint16_t segment, uint16_t size, uint16_t owner, const char* name) {
    uint16_t header = static_cast<uint16_t>(segment - 1);
    for (const Block& b : blocks()) {
        if (!(b.header <= header && uint32_t(segment) + size <= block_end(b))) continue;
        uint32_t after = block_end(b) - (uint32_t(segment) + size);
        if (b.header < header) write_header(b.header, 'M', b.owner, static_cast<uint16_t>(header - b.header - 1));
        write_mcb(header, after ? 'M' : b.type, owner, size, name);
        if (after) write_header(static_cast<uint16_t>(segment + size), b.type, b.owner, static_cast<uint16_t>(after - 1));
        return;
    }
}

bool DosMemory::load_next_program(const ProgramSetup& s) {
    merge_free();
    // The environment goes first, then the program takes the largest block.
    uint16_t largest;
    // The PSP is not known yet, so FFFFh stands in as owner; being nonzero, it keeps the block
    // from being taken as free below.
    uint16_t env = allocate(0x0F, 0xFFFF, largest);
    if (!env) return false;
    const Block* home = nullptr;
    // Read after the environment is allocated, so the search sees what that left. `home` points
    // into this list, which must therefore outlive it.
    std::vector<Block> chain = blocks();
    for (const Block& b : chain)
        if (b.owner == 0 && !b.upper() && b.size >= s.paragraphs && (!home || b.size > home->size)) home = &b;
    if (!home) {
        free_block(env);
        return false;
    }
    uint16_t psp = home->segment();
    carve(psp, s.paragraphs, psp, s.file_name.substr(0, 8).c_str());
    uint16_t env_header = static_cast<uint16_t>(env - 1);
    // The type is read back because the environment may be the last block of the chain, and its
    // "Z" must stay.
    write_header(env_header, static_cast<char>(machine().read8(env_header, dos::mcb::type)), psp, 0x0F);

    start_program(psp, env, s);
    return true;
}

bool DosMemory::interrupt(uint8_t number, pc::Regs& r) {
    if (number != 0x21) return false;
    Machine& m = machine();
    uint16_t largest = 0;
    switch (pc::hi(r.ax)) {
    case 0x34:
        r.es = indos_seg;
        r.bx = indos_off;
        return true;
    case 0x48: {
        uint16_t seg = allocate(r.bx, m.psp, largest);
        // Failed requests are recorded too, with segment 0.
        allocations.push_back({r.bx, strategy, linked, seg});
        if (!seg) {
            set_carry(r, 8);
            r.bx = largest;
        } else {
            r.ax = seg;
            clear_carry(r);
        }
        return true;
    }
    case 0x49:
        if (free_block(r.es)) clear_carry(r);
        else set_carry(r, 9);
        return true;
    case 0x4A:
        if (resize(r.es, r.bx, largest)) {
            clear_carry(r);
        } else {
            set_carry(r, 8);
            r.bx = largest;
        }
        return true;
    case 0x52:
        r.es = list_of_lists_seg;
        r.bx = list_of_lists_off;
        return true;
    case 0x58:
        switch (pc::lo(r.ax)) {
        case 0x00:
            r.ax = strategy;
            clear_carry(r);
            return true;
        case 0x01: {
            uint8_t fit = r.bx & 0x3F;
            uint16_t high = r.bx & 0xFFC0;
            // BX = 81h splits into fit 1 and high 80h and is accepted from version 5 on; 43h fails
            // for its fit of 3, and C0h for setting both high bits.
            if (fit > 2 || (high && (!version5() || (high != 0x40 && high != 0x80)))) {
                set_carry(r, 1);
                return true;
            }
            strategy = r.bx;
            clear_carry(r);
            return true;
        }
        case 0x02:
            if (!version5()) {
                set_carry(r, 1);
                return true;
            }
            r.ax = linked ? 1 : 0;
            clear_carry(r);
            return true;
        case 0x03:
            if (!version5() || !has_upper() || r.bx > 1) {
                set_carry(r, 1);
                return true;
            }
            set_link(r.bx == 1);
            clear_carry(r);
            return true;
        default:
            set_carry(r, 1);
            return true;
        }
    case 0x4C:
        // The Dos device throws on this call, so this device has to be asked first for the blocks
        // to be freed.
        end_program(false, 0);
        return false;  // the Dos device ends the run
    case 0x31:
        end_program(true, r.dx);
        return false;
    default:
        return false;
    }
}

}  // namespace sim
