// The simulated DOS's memory services: the memory block chain with an
// upper-memory region that 5803h links to it, allocation strategy (5800h,
// 5801h), allocate, free and resize (48h, 49h, 4Ah), the list of lists
// (52h), the InDOS and critical-error bytes (34h), and what the end of a
// program does to its blocks (4Ch frees them, 31h cuts the program block).
// It answers before the Dos device, so that 4Ch and 31h change memory
// before the run ends.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/sim/dos.h"

namespace sim {

// Where DOS keeps its InDOS byte; the critical-error byte is the one before.
constexpr uint16_t indos_seg = 0x00B2;
constexpr uint16_t indos_off = 0x0001;

// The system block at 9FFFh that joins conventional to upper memory.
constexpr uint16_t upper_link_header = 0x9FFF;

struct Block {
    uint16_t header;    // segment of the block header
    char type;          // 'M' or 'Z'
    uint16_t owner;     // 0 when free
    uint16_t size;      // paragraphs, not counting the header
    std::string name;   // the 8 bytes of the name field
    uint16_t segment() const { return static_cast<uint16_t>(header + 1); }
    bool upper() const { return header >= dos::upper_memory; }
};

class DosMemory : public Device {
public:
    // upper_first..upper_end: the paragraphs of the upper-memory region,
    // upper_first = 0 for none.  DOSBox's region with EMS is D000h-DFFFh.
    explicit DosMemory(uint16_t upper_first = 0xD000, uint16_t upper_end = 0xE000);

    uint16_t strategy = 0;      // 5800h / 5801h
    bool linked = false;        // 5802h / 5803h
    // Number of 48h calls answered and the strategy and link each one saw.
    struct Allocation {
        uint16_t paragraphs;
        uint16_t strategy;
        bool linked;
        uint16_t segment;       // 0 when refused
    };
    std::vector<Allocation> allocations;

    // Joins the upper-memory region to the chain that load_program laid
    // out (which ends at A000h): the last conventional block gives up its
    // last paragraph for the link header at 9FFFh, and the region becomes
    // one free block.  Call after sim::load_program.
    void lay_out_upper_memory();

    // Loads the next program the way DOS 4Bh does, into the existing
    // chain: the environment first (first fit), then the program block at
    // the start of the largest free conventional block.  Earlier resident
    // programs stay where they are.  False when memory is short.
    bool load_next_program(const ProgramSetup& setup);

    // Carves a block out of the one that holds [segment-1, segment+size):
    // the pieces before and after keep the old block's owner.  For tests
    // that need holes or occupied places.
    void carve(uint16_t segment, uint16_t size, uint16_t owner, const char* name);

    // Every block: the conventional chain from the list of lists, then the
    // upper-memory chain, whatever the link state.
    std::vector<Block> blocks() const;
    uint16_t free_paragraphs(bool upper) const;
    uint16_t largest_free(bool upper) const;

    static uint8_t indos();
    static uint8_t critical_error();
    static void set_indos(uint8_t v);
    static void set_critical_error(uint8_t v);

    bool interrupt(uint8_t number, pc::Regs& r) override;

private:
    uint16_t upper_first_, upper_end_;
    bool has_upper() const { return upper_first_ != 0; }
    bool version5() const;
    void set_link(bool on);
    void merge_free();
    uint16_t allocate(uint16_t paragraphs, uint16_t owner, uint16_t& largest);
    bool free_block(uint16_t segment);
    bool resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
    void end_program(bool resident, uint16_t keep);
};

}  // namespace sim
