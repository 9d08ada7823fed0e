// The sizes of an installed copy, derived from the link layout of the
// resident image: what each placement copies, allocates and keeps.
#pragma once
#include <stdint.h>


namespace vsnap {

constexpr uint16_t line_buffer_bytes = 1600;
// Room for the deepest capture: its own frames, the DOS calls it makes
// and the interrupts nested on top of them.  The build bounds that use
// from the linked code and fails when it exceeds this (tools/stack_bound.py).
constexpr uint16_t private_stack_bytes = 288;
// The copy in expanded memory takes two logical pages, mapped at every
// capture into physical pages 0 and 1: 32 KiB from frame:0000.  The
// stack's top sits 16 bytes below their end; the line buffer runs from the
// image's end to the stack's bottom, so that nothing a capture puts
// anywhere in its buffer (the pixel table lies at the buffer's end)
// reaches the stack.  With one page free only, the copy takes that one,
// laid out the same way in its 16 KiB.
constexpr uint16_t ems_page_bytes = 0x4000;
constexpr uint16_t ems_copy_pages = 2;
constexpr uint16_t ems_stack_top = 0x7FF0;
// The stack's top in the copy's `pages` (2, or the one a manager had free).
constexpr uint16_t ems_stack_top_of(uint16_t pages) {
    return static_cast<uint16_t>(ems_stack_top - (ems_copy_pages - pages) * ems_page_bytes);
}

struct InstallSizes {
    uint16_t image;            // the resident image, 0 to resident_end
    uint16_t stub;             // the part that stays in DOS memory with EMS
    uint16_t whole_block;      // image, line buffer and stack, in paragraphs' bytes
    uint16_t buffer_block;     // line buffer and stack alone
    // line_buffer_size in the copy's `pages` expanded-memory pages
    uint16_t ems_line_buffer(uint16_t pages) const {
        return static_cast<uint16_t>(ems_stack_top_of(pages) - private_stack_bytes - image);
    }
};

// `image` and `stub` are the link's resident_end and stub_end.
inline InstallSizes install_sizes(uint16_t image, uint16_t stub) {
    return InstallSizes{
        image,
        stub,
        static_cast<uint16_t>((image + line_buffer_bytes + private_stack_bytes + 15) & ~15u),
        static_cast<uint16_t>(line_buffer_bytes + private_stack_bytes),
    };
}

// Paragraphs that DOS 31h keeps, counted from the program segment prefix:
// the prefix's 256 bytes, then `bytes` of the image, a part paragraph whole.
inline uint16_t resident_paragraphs(uint16_t bytes) { return static_cast<uint16_t>((uint32_t(bytes) + 256 + 15) / 16); }

}  // namespace vsnap
